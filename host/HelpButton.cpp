/*
 * Keeps the host's help button frame and its two help menu entries, and wires the help-language
 * menus and the frame's buttons to them. The three watched pointers are filled by
 * InitWindowLanguage, and the lambda given to ProgramValues sets them back to none.
 * BuildHelpLanguageMenu and RefreshHelpButtonMenu work through HelpFrame, so before it is
 * registered they find no frame to act on. Every function runs inside Guard under its own code.
 */
#include "host/IncludeModules.h"

#include <QMenu>

#include "foundation/core/Guard.h"
#include "foundation/core/ProgramValues.h"
#include "host/ServiceHelpers.h"
#include "language/ClickMemo.h"
#include "language/LangProcessor.h"
#include "language/LanguageMenus.h"
#include "language/UFrameHlpBtn.h"

namespace kestrune {

using services::Child;

QPointer<QWidget> HelpFrame;
QPointer<QMenu> HelpMenuItem;
QPointer<QAction> HelpMenuItem2;

const ProgramValues helpButtonValues([] {
    HelpFrame = nullptr;
    HelpMenuItem = nullptr;
    HelpMenuItem2 = nullptr;
});

void BuildHelpLanguageMenu(int mode, QMenu* item, QMenuBar* item2) {
    Guard("UIF.009-01", [&] {
        if (!IncludeModulesReady) return;
        // The items fire the help frame's handler.
        QObject* holder = Child<TClickMemo>(HelpFrame, "NTCProHlp");
        // Any mode other than 0 or 1 adds no items. The items always go under HelpMenuItem,
        // whichever of item or item2 they are made through.
        if (mode == 0) AddHelpLanguageItems(HelpMenuItem, item, holder);
        else if (mode == 1) AddHelpLanguageItems(HelpMenuItem, item2, holder);
    });
}

void RefreshHelpButtonMenu(QObject* item) {
    Guard("UIF.002-01", [&] {
        if (!SeveralHelpLanguages) return;
        // qobject_cast gives null for a missing frame or one of another type, so the popup menu is
        // only rebuilt on a real help-button frame.
        if (auto* frame = qobject_cast<TUFrameHlpBtn*>(HelpFrame)) frame->InitPopUpMenu(item);
    });
}

void SetupHelpButtonFrame(QWidget* frame, QObject* item) {
    Guard("UIF.004-01", [&] {
        // The help button's enabled state is set whether or not several languages exist, while
        // BitBtn1 only shows when several do, and only then is the popup menu built.
        if (auto* button = Child<QWidget>(frame, "HlpBtn")) button->setEnabled(HelpFound);
        if (auto* button = Child<QWidget>(frame, "BitBtn1")) button->setVisible(SeveralHelpLanguages);
        if (!SeveralHelpLanguages) return;
        if (auto* helpFrame = qobject_cast<TUFrameHlpBtn*>(frame)) helpFrame->InitPopUpMenu(item);
    });
}

}  // namespace kestrune
