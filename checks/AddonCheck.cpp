/*
 * Runs the periodic check for add-ons: it reads the check's settings, starts the helper agent when
 * a check is due, polls for the agent's result and accepts a finished list in place of the stored
 * one. The shared timer works in two modes told apart by its interval. At 500 ms it polls for the
 * result of a started run; at any other interval it waits until a connection exists and a check is
 * due. LaunchCheckUAC numbers each agent run, and AgentEnded ignores answers from any run that is
 * no longer the latest.
 */
#include "checks/AddonCheck.h"

#include <QScopeGuard>
#include <QTimer>
#include <stdexcept>

#include "checks/AddonList.h"
#include "checks/AgentRun.h"
#include "checks/NewVersionRunState.h"
#include "checks/UnitAutoUpdate.h"
#include "foundation/DueTest.h"
#include "foundation/URegInA.h"
#include "foundation/UniversalProcedures.h"
#include "foundation/core/Guard.h"
#include "foundation/core/ProgramValues.h"
#include "platform/Executable.h"
#include "platform/FileSystem.h"

namespace kestrune {

std::string AddonListUrl = "http://kestrune.example.org/Components/";
bool AddonHelperPresent = false;
bool AddonCheckEnabled = true;
int AddonIntervalIndex = 2;
bool AddonCheckOnlineOnly = true;
bool AddonWindowShown = false;
QPointer<QTimer> TimerUCAC;
AddonListWindow* ShownAddonWindow = nullptr;

namespace {

// A list larger than this is no list of add-ons.
constexpr std::size_t kAddonListLimit = 1024 * 1024;
constexpr std::size_t kInstalledListLimit = 1024 * 1024;

// Set from outside by SetAddonWindowServices; CheckEndCheckedWF calls its showWindow.
AddonWindowServices Services;
int AddonAgentRun = 0;           // the last agent run started
bool AddonAgentRunning = false;  // that run has not answered yet

// Restores each value above, and the agent-run state, to its start value; the URL and flags match
// their initializers.
const ProgramValues addonValues([] {
    AddonListUrl = "http://kestrune.example.org/Components/";
    AddonHelperPresent = false;
    AddonCheckEnabled = true;
    AddonIntervalIndex = 2;
    AddonCheckOnlineOnly = true;
    AddonWindowShown = false;
    TimerUCAC = nullptr;
    ShownAddonWindow = nullptr;
    AddonAgentRun = 0;
    AddonAgentRunning = false;
});

// Names sit in the folder GetProgramPath(2, "") gives, as kAddonPrefix plus a suffix: NewListPath
// is the list a run leaves, and AcceptedListPath is the copy CheckNewFile keeps.
std::string SettingsFile(const std::string& suffix) { return GetProgramPath(2, "") + kAddonPrefix + suffix; }
std::string NewListPath() { return SettingsFile(".ini"); }
std::string AcceptedListPath() { return SettingsFile("_UAC.ini"); }
std::string ReadyFlagPath() { return GetProgramPath(0, std::string(kAddonPrefix) + "_CAC_Ready"); }

// A run of the agent that ends without its ready flag would leave the timer polling for good.
void AgentEnded(int run, const AgentRunResult& result) {
    Guard("UAC.014-01", [&] {
        // An answer from any run but the latest is dropped, so an earlier run cannot clear
        // AddonAgentRunning for a later one.
        if (run != AddonAgentRun) return;
        AddonAgentRunning = false;
        if (result.ok() || AgentFlagPresent(ReadyFlagPath())) return;
        // Only a timer still polling at 500 ms is stopped; a timer already back at its waiting
        // interval keeps running.
        if (TimerUCAC && TimerUCAC->isActive() && TimerUCAC->interval() == 500) TimerUCAC->stop();
        if (AddonWindowShown && ShownAddonWindow) ShownAddonWindow->CheckEndChecked();
    });
}

}  // namespace

void SetAddonWindowServices(AddonWindowServices services) { Services = std::move(services); }
const AddonWindowServices& CurrentAddonWindowServices() { return Services; }

AgentResultText ReadAcceptedAddonList() { return ReadAgentResult(AcceptedListPath(), kAddonListLimit); }

// Answers an empty string when FileAgeReadable refuses the file or it cannot be read within the 1
// MiB limit; a failed read is thrown into the guard, not to the caller.
std::string InstalledAddonList() {
    std::string text;
    Guard("UAC.006-02", [&] {
        const std::string path = platform::ExecutableFolder() + "\\Resource\\InstallComponents.ini";
        if (!platform::FileAgeReadable(path)) return;
        const auto bytes = platform::ReadRegularFileLimited(path, kInstalledListLimit);
        if (!bytes) throw std::runtime_error("InstallComponents.ini cannot be read.");
        text = *bytes;
    });
    return text;
}

// Example: with the helper present, mode 1 and checkAtStart false give Off, while mode 0 gives
// Checking whatever checkAtStart is.
AddonStatus AddonStatusFor(int mode, bool checkAtStart) {
    if (!AddonHelperPresent) return AddonStatus::NoAgent;
    if (mode == 0) return AddonStatus::Checking;
    return checkAtStart ? AddonStatus::LastCheck : AddonStatus::Off;
}

void LoadParametrsUAC(WindowHandle owner) {
    Guard("UAC.011-01", [&] {
        if (!platform::IsRegularFile(AgentFilePath())) {
            AddonHelperPresent = false;
            return;
        }
        AddonHelperPresent = true;
        // Without a settings file the defaults stand, and the helper still counts as present.
        if (!OpenSettingsFile("UACSettings", "01.00")) {
            AddonCheckEnabled = true;
            AddonIntervalIndex = 2;
            AddonCheckOnlineOnly = true;
            return;
        }
        // Set only after opening succeeds, so every later path closes the file, with the owner
        // passed on.
        const auto close = qScopeGuard([owner] { CloseSettingsFile(owner); });
        AddonCheckEnabled = ReadSettingBool("Settings", "UCCheckEnabled", true);
        AddonIntervalIndex = ReadSettingInteger("Settings", "UIntervalAUCheck", 2, 0, 6);
        AddonCheckOnlineOnly = ReadSettingBool("Settings", "UCheckInet", true);
    });
}

void SaveSettingsUAC() {
    Guard("UAC.012-01", [&] {
        // Set before the file is created, so a throw from creating or writing still closes it.
        const auto close = qScopeGuard([] { CloseSettingsFile(nullptr); });
        CreateSettingsFile("UACSettings", "01.00", "UAutoComponents Settings File");
        WriteSettingBool("Settings", "UCCheckEnabled", AddonCheckEnabled);
        WriteSettingInteger("Settings", "UIntervalAUCheck", AddonIntervalIndex);
        WriteSettingBool("Settings", "UCheckInet", AddonCheckOnlineOnly);
    });
}

void LaunchCheckUAC(bool manual) {
    Guard("UAC.014-01", [&] {
        // A manual check skips the due test; an automatic one that is not due returns with the
        // timer untouched.
        if (!manual && !IsCheckDue(kAddonPrefix, AddonIntervalIndex)) return;
        // Switching to 500 ms before the agent starts puts the timer into polling mode, which
        // TimerUCACTimer tells by the interval.
        if (TimerUCAC) TimerUCAC->setInterval(500);
        // A failed write throws into the guard, so no run is numbered and no agent starts.
        if (!WriteLastCheckFile(kAddonPrefix)) throw std::runtime_error("The last-check file cannot be written.");
        // The starter removes the ready flag of an earlier run first.
        const int run = ++AddonAgentRun;
        // Set before StartAgent, so the timer cannot judge a ready flag until this run's callback
        // has cleared it.
        AddonAgentRunning = true;
        StartAgent({kAddonPrefix, AddonListUrl, kAgentListMode, kAgentTimeLimitMs, "UAC.014-01"},
                   [run](const AgentRunResult& result) { AgentEnded(run, result); });
        if (TimerUCAC) TimerUCAC->start();
    });
}

bool CheckNewFile() {
    bool result = false;
    Guard("UAC.017-01", [&] {
        const std::string newList = NewListPath();
        // With no list yet there is nothing to accept, and the answer stays false.
        if (!platform::FileAgeReadable(newList)) return;
        const AgentResultText list = ReadAgentResult(newList, kAddonListLimit);
        const NewListState state =
            list.read() ? JudgeNewList(list.text, StoredLineCount(list.text)) : NewListState::Unusable;
        // A list still being written stays to be looked at again; one that can never be a list goes.
        if (state == NewListState::Incomplete) return;
        if (state == NewListState::Unusable) {
            RemoveAgentFile(newList);
            return;
        }
        // The old accepted list goes first; the new one is then copied under the accepted name and
        // removed. A failed copy throws and leaves the new list in place.
        RemoveAgentFile(AcceptedListPath());
        if (!CopyFileTo(newList, GetProgramPath(2, ""), std::string(kAddonPrefix) + "_UAC.ini", false))
            throw std::runtime_error("The new add-on list could not be accepted.");
        RemoveAgentFile(newList);
        // With the add-on window open, its tree is rebuilt and only a notice is shown, so the
        // answer stays false.
        if (AddonWindowShown && ShownAddonWindow) {
            ShownAddonWindow->NullText();
            ShownAddonWindow->CreateTreeView();
            ShowMessageBox(ShownAddonWindow->Widget(), AddonsNoticeText, AddonsNoticeCaption, "info", kMbOk);
            return;
        }
        const int answer = ShowMessageBox(nullptr, AddonsNoticeText + "\r\n\r\n" + AddonsOpenQuestion,
                                          AddonsNoticeCaption, "info", kMbYesNo);
        // A yes counts only if the window was not opened while the question was shown.
        result = answer == kIdYes && !AddonWindowShown;
    });
    return result;
}

// Opens the add-on window through the services; with no showWindow set, it does nothing.
void CheckEndCheckedWF() {
    Guard("UAC.018-01", [&] {
        if (Services.showWindow) Services.showWindow();
    });
}

void TimerUCACTimer() {
    if (!TimerUCAC) return;
    // An interval of 500 means a run was started and its result is awaited.
    if (TimerUCAC->interval() == 500) {
        // The new-version window's modal loop is running: the list waits until it closes. The list
        // is judged only once the agent's run has ended, never on its ready flag alone.
        if (NewVersionWindowShown || AddonAgentRunning || !AgentFlagPresent(ReadyFlagPath())) return;
        // Stopped before the list is judged, so one ready flag is handled once.
        TimerUCAC->stop();
        const bool open = CheckNewFile();
        if (AddonWindowShown && ShownAddonWindow) ShownAddonWindow->CheckEndChecked();
        if (open) CheckEndCheckedWF();
        return;
    }
    // A check switched off while it waited for a connection ends there: it starts no agent.
    if (!AddonCheckEnabled) {
        // Left stopped at 500 ms, the timer is ready for the next LaunchCheckUAC to start it.
        TimerUCAC->stop();
        TimerUCAC->setInterval(500);
        return;
    }
    // When offline and the check is online-only, the timer keeps its interval and tries again at
    // the next tick.
    if (!IsInternetConnected() && AddonCheckOnlineOnly) return;
    LaunchCheckUAC(false);
    TimerUCAC->setInterval(500);
}

}  // namespace kestrune
