/*
 * Shows the program's message boxes and returns the id of the button pressed. ShowMessageBox and
 * ShowSettingsRepairedMessage build a MessageBoxCall, add the icon bits for its kind, and hand it
 * to RunBox inside Guard. RunBox answers from a handler installed with SetMessageBoxHandler, else
 * from KESTRUNE_MESSAGEBOX_ANSWER, else with a real QMessageBox. MessageBoxRecorder installs a
 * handler that keeps every call and gives one fixed answer, and puts the previous handler back
 * when it is destroyed.
 */
#include "foundation/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <utility>

#include "foundation/ModalWindows.h"
#include "foundation/core/Guard.h"
#include "foundation/core/Placeholders.h"
#include "foundation/core/Product.h"
#include "foundation/core/ProgramValues.h"
#include "platform/AsciiText.h"

namespace kestrune {

// When empty, the settings-repaired message uses the built-in texts below.
std::string SettingsErrorFormat;
std::string SettingsErrorCaption;

// The callback given to ProgramValues empties both texts, which selects the built-in ones.
const ProgramValues boxTexts([] {
    SettingsErrorFormat.clear();
    SettingsErrorCaption.clear();
});

namespace {

// A single handler for the whole run, built on first use; while empty, RunBox goes on to the
// environment or the real box.
MessageBoxHandler& BoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}

// Only the icon bits of the flags count; a value other than the four known ones gives no icon.
QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & 0xF0) {
        case kMbIconError: return QMessageBox::Critical;
        case kMbIconQuestion: return QMessageBox::Question;
        case kMbIconWarning: return QMessageBox::Warning;
        case kMbIconInformation: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

struct BoxButton {
    QMessageBox::StandardButton button;
    int id;
};

// The order of each list matters: the default button is picked by index, and the first entry is
// the last fallback answer.
std::vector<BoxButton> ButtonsOf(unsigned flags) {
    switch (flags & 0xF) {
        case kMbOkCancel: return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
        case kMbAbortRetryIgnore:
            return {{QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry}, {QMessageBox::Ignore, kIdIgnore}};
        case kMbYesNoCancel:
            return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
        case kMbYesNo: return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
        case kMbRetryCancel: return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
        default: return {{QMessageBox::Ok, kIdOk}};
    }
}

int ShowRealBox(const MessageBoxCall& call) {
    // QMessageBox is a widget and needs a QApplication, so a run with only a core application
    // throws here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("a message box needs the application object");
    QMessageBox box(IconOf(call.flags), QString::fromStdString(call.caption), QString::fromStdString(call.text),
                    QMessageBox::NoButton, call.owner);
    box.setTextFormat(Qt::PlainText);
    // A box may name an address or a file the user has to take elsewhere.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!call.extras.details.empty()) box.setInformativeText(QString::fromStdString(call.extras.details));
    const std::vector<BoxButton> buttons = ButtonsOf(call.flags);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* added = box.addButton(buttons[i].button);
        // Custom texts match buttons by position; a missing or empty text keeps Qt's standard
        // label.
        if (i < call.extras.buttonTexts.size() && !call.extras.buttonTexts[i].empty())
            added->setText(QString::fromStdString(call.extras.buttonTexts[i]));
    }
    // DefButton3 takes precedence over DefButton2. The index is clamped to the buttons present,
    // e.g. DefButton3 on an OK-only box gives min(2, 0) = 0.
    const std::size_t defaultIndex = (call.flags & kMbDefButton3) ? 2 : (call.flags & kMbDefButton2) ? 1 : 0;
    box.setDefaultButton(buttons[std::min(defaultIndex, buttons.size() - 1)].button);
    if (call.flags & kMbSystemModal) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    ExecModal(box);
    // A box closed with Escape or the title bar has no clicked standard button, so nothing below
    // matches.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const BoxButton& b : buttons)
        if (b.button == pressed) return b.id;
    // Closed without a button: Cancel where there is one, as the system box answers.
    for (const BoxButton& b : buttons)
        if (b.id == kIdCancel) return kIdCancel;
    // With no Cancel, e.g. on a Yes/No box, the answer is the first button, Yes.
    return buttons.front().id;
}

// A run started with KESTRUNE_MESSAGEBOX_ANSWER shows no box: each one is written to stderr and
// answered with that number (end-to-end tests start the real program this way).
std::optional<int> AnswerFromEnvironment() {
    const char* value = std::getenv("KESTRUNE_MESSAGEBOX_ANSWER");
    // Unset or empty: boxes are shown as usual.
    if (!value || !*value) return std::nullopt;
    char* end = nullptr;
    const long answer = std::strtol(value, &end, 10);
    // Trailing characters such as "6x" reject the value, and the real box is shown.
    if (*end != '\0') return std::nullopt;
    return static_cast<int>(answer);
}

int RunBox(const MessageBoxCall& call) {
    // An installed handler comes before the environment answer and the real box.
    if (BoxHandler()) return BoxHandler()(call);
    if (const std::optional<int> answer = AnswerFromEnvironment()) {
        std::fprintf(stderr, "%s message box [%s] flags 0x%x: %s\n", kProductName, call.caption.c_str(), call.flags,
                     call.text.c_str());
        if (!call.extras.details.empty()) std::fprintf(stderr, "  %s\n", call.extras.details.c_str());
        return *answer;
    }
    return ShowRealBox(call);
}

// The kind is compared case-insensitively; an unknown kind adds no icon bits.
unsigned IconForKind(const std::string& kind) {
    const std::string word = platform::AsciiLower(kind);
    if (word == "warning") return kMbIconWarning;
    if (word == "info") return kMbIconInformation;
    if (word == "quest") return kMbIconQuestion;
    if (word == "error") return kMbIconError;
    return 0;
}

const char* const kBuiltInRepairFormat =
    "Настройки программы %s\n\n"
    "Отсутствовали или содержали неверные значения %d из %d параметров. \n"
    "Ошибки в структуре данных исправлены. Файл восстановлен.";
const char* const kBuiltInRepairCaption = "Предупреждение...";

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // Returns the previous handler so the caller can restore it, as MessageBoxRecorder's
    // destructor does.
    return std::exchange(BoxHandler(), std::move(handler));
}

MessageBoxRecorder::MessageBoxRecorder(int answer) : answer_(answer) {
    previous_ = SetMessageBoxHandler([this](const MessageBoxCall& call) {
        calls_.push_back(call);
        return answer_;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(previous_)); }

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, const std::string& kind,
                   unsigned flags) {
    return ShowMessageBox(owner, text, caption, kind, flags, MessageBoxExtras{});
}

int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, const std::string& kind,
                   unsigned flags, const MessageBoxExtras& extras) {
    // Stays 0 if the guarded body ends before RunBox answers.
    int button = 0;
    Guard("UP.004-01", [&] {
        button = RunBox(MessageBoxCall{owner, text, caption, kind, flags + IconForKind(kind), extras});
        BringToFront(owner);
    });
    return button;
}

// With repairedCount 3 and readCount 40, the placeholders take the product name, "3" and "40", in
// that order.
std::string SettingsRepairedText(const std::string& format, int repairedCount, int readCount) {
    // "%s", "%d", and the indexed forms "%0:s" .. "%2:d"; anything else stays as it is.
    return FillPlaceholders(format.empty() ? kBuiltInRepairFormat : format,
                            {kProductName, std::to_string(repairedCount), std::to_string(readCount)});
}

int ShowSettingsRepairedMessage(WindowHandle owner, int repairedCount, int readCount, unsigned flags) {
    int button = 0;
    Guard("UP.003-01", [&] {
        const std::string text = SettingsRepairedText(SettingsErrorFormat, repairedCount, readCount);
        // An empty caption falls back to the built-in one, just as an empty format does.
        const std::string caption = SettingsErrorCaption.empty() ? kBuiltInRepairCaption : SettingsErrorCaption;
        button = RunBox(MessageBoxCall{owner, text, caption, "warning", flags + kMbIconWarning, {}});
        BringToFront(owner);
    });
    return button;
}

}  // namespace kestrune
