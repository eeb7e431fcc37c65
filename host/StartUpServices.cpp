/*
 * Sets up the host's shared services when a run starts. InitIncludeModules resets the shared
 * flags, finds the check timers on the include panel, refuses systems below 2000, sets the
 * settings location, checks for another running copy, starts the language processor and at last
 * sets IncludeModulesReady. InitWindowLanguage, which does nothing until that flag is set,
 * registers the host window and help controls and loads the language. FinishIncludeModules clears
 * the flag, hands the new-version check its closing actions and applies the owner-drawn menus and
 * the autostart value. Each function runs inside Guard under its own code.
 */
#include "foundation/core/Product.h"
#include "host/IncludeModules.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>

#include "checks/AddonCheck.h"
#include "checks/UnitAutoUpdate.h"
#include "errors/ErrorProcessor.h"
#include "foundation/Application.h"
#include "foundation/CheckOneCopyLaunch.h"
#include "foundation/HintPauses.h"
#include "foundation/URegInA.h"
#include "foundation/UnitVAR.h"
#include "foundation/core/Guard.h"
#include "foundation/core/ProgramValues.h"
#include "foundation/core/SystemFolders.h"
#include "host/Autorun.h"
#include "host/NotSupportedOS.h"
#include "host/OwnerDrawMenus.h"
#include "host/ServiceHelpers.h"
#include "language/ClickMemo.h"
#include "language/LangProcessor.h"
#include "language/LanguageMenus.h"
#include "language/UFrameHlpBtn.h"
#include "platform/AsciiText.h"
#include "platform/Clock.h"
#include "platform/Executable.h"
#include "platform/FileSystem.h"

namespace kestrune {

using services::Child;

// Set by InitWindowLanguage; ReloadSettings and FinishIncludeModules pass it to the check and the
// menu painter.
QPointer<QWidget> HostForm;
// True from the last set-up step until FinishIncludeModules; InitWindowLanguage and
// BuildHelpLanguageMenu do nothing while it is false.
bool IncludeModulesReady = false;
bool AddonSwitch = false;
std::string MinimumWindowsText;
QPointer<QWidget> IncludePanel;

// The lambda puts each of these values back to its starting state.
const ProgramValues startUpValues([] {
    HostForm = nullptr;
    IncludeModulesReady = false;
    AddonSwitch = false;
    MinimumWindowsText.clear();
    IncludePanel = nullptr;
});

bool InitIncludeModules(bool languageDumpFlag, bool stopIfRunning, QWidget* includePanel, WindowHandle ownerHandle,
                        QWidget* ownerForm, const std::string& locationArgument, bool addonSwitch, bool locationFlag) {
    // True means start-up was cut short: an older system, or another copy running while
    // stopIfRunning.
    bool result = false;
    std::string code = "UIF.007-01";
    // Renames the code string as each numbered stage begins.
    auto step = [&](const char* number) { code = std::string("UIF.007-") + number; };
    Guard(code, [&] {
        step("01");
        result = false;
        AddonSwitch = addonSwitch;
        AddonWindowShown = false;
        LanguageChosen = false;
        ErrorReportingOff = false;
        BusyFlag = false;
        TempDirCache.clear();
        ChecksStarted = false;
        // The default, replaced at step 02 by the build tag: a tag of "XP" is lowered to "xp" and
        // gives "XP", "2k" gives "2000", and any other tag keeps "98".
        MinimumWindowsText = "98";
        IncludePanel = includePanel;
        CallingProgramName = kProductName;
        VersionText = kProgramVersionTag;
        // No recipient is built in: a report reads the maker's address from the mail settings
        // file when it is sent, and a review is given its address by its caller.
        AuthorAddress.clear();
        ExternalErrorLogPath.clear();
        SetAddonWindowServices({ShowAddOnWindow, SetupHelpButtonFrame, RefreshHelpButtonMenu});
        // Before the first language is loaded: the carrier frame hands every translation of the
        // status texts to the new-version check.
        SetUpdateStatusTextsHandler(TakeTranslatedStatusTexts);

        step("02");
        // The timers are looked up under their object names on the include panel.
        TimerUCNV = Child<QTimer>(IncludePanel, "TimerUCNV");
        TimerUCAC = Child<QTimer>(IncludePanel, "TimerUCAC");
        TimerUTZMSG = Child<QTimer>(IncludePanel, "TimerUTZMSG");
        const std::string buildTag = platform::AsciiLower(kBuildTag);
        if (buildTag == "2k") MinimumWindowsText = "2000";
        if (buildTag == "xp") MinimumWindowsText = "XP";

        step("03");
        // Below 2000 the function returns here, so every later step is skipped and
        // IncludeModulesReady stays false, which makes InitWindowLanguage a no-op for this run.
        if (!IsWindowsAtLeast("2k")) {
            ErrorReportingOff = true;
            result = true;
            if (StartMessagesAllowed) {
                // The not-supported window is built inside the lambda handed to ShowFormModal,
                // with its title and texts naming the product, its version and the minimum system.
                ShowFormModal(false, nullptr, [] {
                    auto* window = new TUFormNotSupportedOS();
                    window->setWindowTitle(QStringLiteral("%1 %2...").arg(kProductName, kProgramVersionTag));
                    window->Memo2->setPlainText(QStringLiteral("%1 Version: %2").arg(kProductName, kProgramVersionTag));
                    const QString minimum = QString::fromStdString(MinimumWindowsText);
                    window->Memo3->setPlainText(QString::fromUtf8("Предназначена для Windows ") + minimum +
                                                QString::fromUtf8(" и выше.") + "\n" + "For Windows " + minimum +
                                                " and high.");
                    return static_cast<QWidget*>(window);
                });
                // However the window ended (closed, or never shown at all), the run ends as its
                // Ok ends it: the remaining start-up is skipped, so no job would ever end it.
                TerminateApplication();
            }
            return;
        }

        step("04");
        InitSettingsLocation(locationFlag, locationArgument, ownerForm);

        step("08");
        // Both counter files are removed if present: one in the product folder under the first
        // special folder, one in the program's Resource folder.
        platform::RemoveFileIfPresent(GetSpecialFolder(0) + "/" + kProductName + "/TCounter.ini");
        platform::RemoveFileIfPresent(platform::ExecutableFolder() + "/Resource/TCounter.ini");

        step("09");
        SettingsFrameShown = false;
        // Only with stopIfRunning does another copy stop the start. CheckSingleInstanceSafe
        // answers true when its own check fails, so a failing check never stops it. Without
        // stopIfRunning the check runs silently and its answer is ignored.
        if (stopIfRunning) {
            if (!CheckSingleInstanceSafe(true, ownerHandle, ownerForm)) {
                result = true;
                TerminateApplication();
                QCoreApplication::processEvents();
            }
        } else {
            CheckSingleInstanceSafe(false, ownerHandle, ownerForm);
        }

        step("11");
        StartTickCount = platform::TickCount();

        step("12");
        // The four language memos all come from the FrameLangComponents1 frame on the include
        // panel.
        QWidget* languages = Child<QWidget>(IncludePanel, "FrameLangComponents1");
        InitLanguageProcessor(languageDumpFlag, kProductName, kLanguagePackTag,
                              Child<TClickMemo>(languages, "MChoseLan"), Child<TClickMemo>(languages, "MDefaultlan"),
                              Child<TClickMemo>(languages, "MLanCapt"), Child<TClickMemo>(languages, "MLanProc"));

        step("13");
        IncludeModulesReady = true;
        SetHintPauses(100, -1);
    });
    return result;
}

bool CheckSingleInstanceSafe(bool notify, WindowHandle ownerHandle, QWidget* ownerForm) {
    // Starts true so that a failure caught by Guard reads as "no other copy".
    bool result = true;
    Guard("UIF.006-01", [&] { result = CheckSingleInstance(notify, ownerHandle, ownerForm); });
    return result;
}

void InitWindowLanguage(int mode, QMenu* languageItem, QMenu* helpItem, QAction* helpItem2, QMenu* menu, QMenu* menu2,
                        QWidget* form, QWidget* helpFrame) {
    Guard("UIF.008-01", [&] {
        if (!IncludeModulesReady) return;
        HostForm = form;
        HelpFrame = helpFrame;
        HelpMenuItem = helpItem;
        HelpMenuItem2 = helpItem2;
        // Mode 0 puts the language items under languageItem in menu, mode 1 builds into menu with
        // no item, and mode 2 groups them into menu2. Any other mode builds no menu, but the texts
        // are still captured and the language loaded.
        switch (mode) {
            case 0: BuildLanguageMenu(languageItem, menu); break;
            case 1: BuildLanguageMenu(nullptr, menu); break;
            case 2: BuildLanguageMenuGrouped(languageItem, menu2); break;
            default: break;
        }
        // The design texts are captured before ChangeLanguage, so they are recorded before the
        // loaded language replaces them.
        CaptureFormTexts(1, form);
        CaptureFrameTexts(1, Child<QWidget>(IncludePanel, "FrameTUAU1"));
        CaptureFrameTexts(1, Child<QWidget>(IncludePanel, "FrameUProcedures1"));
        ChangeLanguage();
        ReloadSettings();
    });
}

void FinishIncludeModules(bool withSettingsFrame) {
    Guard("UIF.010-01", [&] {
        // Only the first call after a completed set-up sends the check its actions, because the
        // flag is cleared here. Later calls still owner-draw the menus and apply autostart.
        if (IncludeModulesReady) {
            IncludeModulesReady = false;
            // With a registered settings frame, action 5 gets the host form and action 6 goes
            // through the frame. Without one, action 6 goes straight to AutoUpdateAction.
            if (withSettingsFrame && SettingsFrame) {
                SettingsFrame->ULaunchCheck(5, reinterpret_cast<std::intptr_t>(HostForm.data()), nullptr);
                SettingsFrame->ULaunchCheck(6, 0, nullptr);
            } else {
                AutoUpdateAction(6, 0, nullptr);
            }
        }
        if (HostForm) OwnerDrawFormMenus(HostForm);
        ApplyAutorunMode();
    });
}

void OwnerDrawFormMenus(QWidget* form) {
    Guard("UIF.001-01", [&] {
        if (!form) return;
        // The form's own menus, then those of each frame that lies directly on it (one level).
        auto menusOf = [](QObject* owner) { return owner->findChildren<QMenu*>(Qt::FindDirectChildrenOnly); };
        for (QMenu* menu : menusOf(form)) ApplyOwnerDraw(MenuPainter, menu, nullptr);
        for (QFrame* frame : form->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            // Help-button frames are skipped: their popup menu is built by InitPopUpMenu instead.
            if (qobject_cast<TUFrameHlpBtn*>(frame)) continue;
            for (QMenu* menu : menusOf(frame)) ApplyOwnerDraw(MenuPainter, menu, nullptr);
        }
    });
}

void ReloadSettings() {
    Guard("UIF.014-01", [&] {
        // The host form goes to the check as an integer. The add-on UAC parameters are only loaded
        // when the host allowed the add-on check.
        AutoUpdateAction(5, reinterpret_cast<std::intptr_t>(HostForm.data()), nullptr);
        ResetAutorunSettings();
        ApplyAutorunMode();
        if (AddonSwitch) LoadParametrsUAC(HostForm);
    });
}

}  // namespace kestrune
