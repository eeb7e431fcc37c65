/*
 * Routes the clicks of language menu items and copies translated captions into shared program
 * texts. The language frame sends the items of three menu places through one routine, which either
 * switches the language or ticks the current item again. The update-status frame copies its six
 * label captions into a function-local static record. It then passes that record, together with
 * the querying text it held before, to a replaceable handler kept in a second function-local
 * static. The procedures frame copies its captions and tooltips into program-wide message
 * variables.
 */
#include "language/CarrierFrames.h"

#include <QAction>
#include <QLabel>
#include <utility>

#include "foundation/ShellOpen.h"
#include "foundation/UniversalProcedures.h"
#include "foundation/core/Guard.h"
#include "language/ClickMemo.h"
#include "language/LangProcessor.h"
#include "language/LanguageMenus.h"
#include "language/pack/LanguagePack.h"
#include "platform/AsciiText.h"
#include "ui_TUFrameLangComponents.h"
#include "ui_TUFrameTUAU.h"
#include "ui_TUFrameUProcedures.h"

namespace kestrune {

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Captions of several lines keep Qt's line break, which the boxes that show them expect.
std::string MessageText(const QString& text) {
    // Carriage returns are dropped so that only Qt's line feed separates lines: "a\r\nb" becomes
    // "a\nb".
    QString plain = text;
    return Utf8(plain.remove(QLatin1Char('\r')));
}

// The language items of one place were clicked: the items tick themselves (a click on the
// ticked one unticks it), so either a language was chosen or the current one must be ticked
// again without any reload.
void LanguageItemClicked(LanguageItemPlace place, QObject* sender) {
    const QList<QAction*> root = LanguageItems(place);
    bool anyChecked = false;
    // Items tick themselves before this runs. When the click unticked the only ticked item,
    // nothing is checked here, and the routine takes the re-tick path below.
    for (QAction* item : root) anyChecked = anyChecked || item->isChecked();
    if (anyChecked) {
        auto* clicked = qobject_cast<QAction*>(sender);
        if (clicked && clicked->isChecked()) {
            const std::string chosen = ItemLanguage(clicked);
            // Compared ASCII case-insensitively, so "EN" and "en" are the same language: clicking
            // the current language's item returns without a reload.
            if (platform::AsciiLower(chosen) == platform::AsciiLower(CurrentLanguage)) return;
            CurrentLanguage = chosen;
        }
        // A language the user picked is a valid choice: it is stored from now on.
        NeedLanguageChoice = false;
        // Also reached when the sender is not an action, or was left unticked while another item
        // stays ticked. ChangeLanguage then runs with CurrentLanguage unchanged.
        ChangeLanguage();
        return;
    }
    const std::string current = platform::AsciiLower(CurrentLanguage);
    // Every item whose language matches the current one case-insensitively is ticked again. When
    // none matches, all items stay unticked.
    for (QAction* item : root) {
        if (platform::AsciiLower(ItemLanguage(item)) == current) item->setChecked(true);
    }
}

// Function-local statics are built on first use, so the handler and the texts exist before any
// caller sets or reads them, whatever the order of static initialisation.
UpdateStatusTextsHandler& StatusTextsHandler() {
    static UpdateStatusTextsHandler handler;
    return handler;
}

UpdateStatusTexts& CarriedStatusTexts() {
    static UpdateStatusTexts texts;
    return texts;
}

}  // namespace

// ---- TUFrameLangComponents -------------------------------------------------------------------

TUFrameLangComponents::TUFrameLangComponents(QWidget* parent)
    : TUFrame(parent), ui_(std::make_unique<Ui::TUFrameLangComponents>()) {
    ui_->setupUi(this);
    MChoseLan = ui_->MChoseLan;
    MDefaultlan = ui_->MDefaultlan;
    MLanCapt = ui_->MLanCapt;
    MLanProc = ui_->MLanProc;
    // MChoseLan has no handler of its own: the include panel binds its re-translation to it.
    connect(MDefaultlan, &TClickMemo::Clicked, this, &TUFrameLangComponents::MDefaultlanClick);
    connect(MLanCapt, &TClickMemo::Clicked, this, &TUFrameLangComponents::MLanCaptClick);
    connect(MLanProc, &TClickMemo::Clicked, this, &TUFrameLangComponents::MLanProcClick);
}

TUFrameLangComponents::~TUFrameLangComponents() = default;

void TUFrameLangComponents::MLanProcClick(QObject* sender) {
    Guard("ULC.001-01", [&] { LanguageItemClicked(LanguageItemPlace::Grouped, sender); });
}

void TUFrameLangComponents::MLanCaptClick(QObject* sender) {
    Guard("ULC.002-01", [&] { LanguageItemClicked(LanguageItemPlace::Popup, sender); });
}

void TUFrameLangComponents::MDefaultlanClick(QObject* sender) {
    Guard("ULC.003-01", [&] { LanguageItemClicked(LanguageItemPlace::Parent, sender); });
}

// ---- TUFrameTUAU -----------------------------------------------------------------------------

UpdateStatusTextsHandler SetUpdateStatusTextsHandler(UpdateStatusTextsHandler handler) {
    // std::exchange stores the new handler and hands back the old one. An empty function stops the
    // forwarding, because the copy below calls the handler only when it is set.
    return std::exchange(StatusTextsHandler(), std::move(handler));
}

const UpdateStatusTexts& CarriedUpdateStatusTexts() { return CarriedStatusTexts(); }

TUFrameTUAU::TUFrameTUAU(QWidget* parent) : TUFrame(parent), ui_(std::make_unique<Ui::TUFrameTUAU>()) {
    ui_->setupUi(this);
    StatusAU1 = ui_->StatusAU1;
    StatusAU2 = ui_->StatusAU2;
    StatusAU3 = ui_->StatusAU3;
    StatusAU4 = ui_->StatusAU4;
    StatusAU5 = ui_->StatusAU5;
    StatusAU6 = ui_->StatusAU6;
}

TUFrameTUAU::~TUFrameTUAU() = default;

void TUFrameTUAU::StatusAU1Click(QObject*) {
    Guard("AUT.001-01", [&] {
        UpdateStatusTexts& texts = CarriedStatusTexts();
        // Taken before the overwrite below; after it, only the new language's querying text
        // remains.
        const std::string PreviousStatusTextQuerying = texts.querying;
        texts.noChecker = MessageText(StatusAU1->text());
        texts.querying = MessageText(StatusAU2->text());
        texts.newVersion = MessageText(StatusAU3->text());
        texts.unknown = MessageText(StatusAU4->text());
        texts.noNewVersion = MessageText(StatusAU5->text());
        texts.disabled = MessageText(StatusAU6->text());
        // The texts are updated even without a handler, so CarriedUpdateStatusTexts still answers
        // the latest copy.
        if (StatusTextsHandler()) StatusTextsHandler()(texts, PreviousStatusTextQuerying);
    });
}

// ---- TUFrameUProcedures ----------------------------------------------------------------------

TUFrameUProcedures::TUFrameUProcedures(QWidget* parent)
    : TUFrame(parent), ui_(std::make_unique<Ui::TUFrameUProcedures>()) {
    ui_->setupUi(this);
    MsgSettingsError = ui_->MsgSettingsError;
    MsgSErrorCaption = ui_->MsgSErrorCaption;
    Label12 = ui_->Label12;
    Label13 = ui_->Label13;
    Label1 = ui_->Label1;
    AboutProgram = ui_->AboutProgram;
    MsgNoOpener = ui_->MsgNoOpener;
}

TUFrameUProcedures::~TUFrameUProcedures() = default;

void TUFrameUProcedures::MsgSErrorCaptionClick(QObject*) {
    Guard("UPT.001-01", [&] {
        SettingsErrorFormat = MessageText(MsgSettingsError->text());
        SettingsErrorCaption = MessageText(MsgSErrorCaption->text());
        // Label12 supplies two texts: its tooltip is the notice caption and its text the notice
        // body. Label1 and AboutProgram are not copied here.
        AddonsNoticeCaption = MessageText(Label12->toolTip());
        AddonsNoticeText = MessageText(Label12->text());
        AddonsOpenQuestion = MessageText(Label13->text());
        NoOpenerFormat = MessageText(MsgNoOpener->text());
        NoOpenerCaption = MessageText(MsgNoOpener->toolTip());
    });
}

}  // namespace kestrune
