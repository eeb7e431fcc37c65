// Whole starts of the built program with its real agent against the loopback HTTP server: a
// start begins the new-version check, the agent leaves its answer, and the next start announces
// a newer version in the new-version window, in both settings modes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "tests/agent/LoopbackServer.h"
#include "tests/e2e/DrivenStart.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;

namespace {

const char* kNewer = "2.0\r\n01.02.2026\r\nhttp://127.0.0.1:1/download\r\n1536\r\nChanges\r\n";

bool Reads(const std::string& status, const std::string& text) { return status.find(text) != std::string::npos; }

class VersionCheckRun : public DrivenStart, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DrivenStart::SetUp();
        if (IsSkipped()) return;
        server_ = std::make_unique<agenttest::LoopbackServer>(home_.root() + "/www", home_.root() + "/log");
        // The product folder holding the update settings puts the files under Application Data.
        if (GetParam()) WriteFile(home_.appData() + "/KV.Kestrune/UAUSettings.ini", "");
    }
    std::string settings() const { return GetParam() ? home_.appData() + "/KV.Kestrune/Prog/" : app() + "/Settings/"; }
    std::map<std::string, std::string> Env() const {
        return {{"KESTRUNE_INTERNET", "1"},
                {"no_proxy", "*"},
                {"NO_PROXY", "*"},
                {"KESTRUNE_AGENT_LIMITS", "connect=2,stall=2,run=8"}};
    }
    // A jobless start: its first paint begins the check; the agent outlives the program.
    void StartTheCheck(const std::map<std::string, std::string>& env = {}) {
        const ProcessResult result =
            Start({"0", "Prog", "1.0", "English", "", server_->Url(), ""}, "Button2", env.empty() ? Env() : env);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Wait for the agent's ready flag (it ends within its own limits).
        EXPECT_TRUE(testsupport::WaitFor("the agent's ready flag Prog_1.0_CheckReady",
                                         [&] { return FileExists(home_.temp() + "/Prog_1.0_CheckReady"); }));
    }
    void Serve(const std::string& name, const std::string& body) { WriteFile(home_.root() + "/www/" + name, body); }
    void Behave(const std::string& name, const std::string& how) {
        WriteFile(home_.root() + "/www/" + name + ".how", how + "\n");
    }
    // How often the server was asked for the file with GET.
    int Fetched(const std::string& name) const {
        int count = 0;
        for (const std::string& line : server_->Log()) count += line == "GET /" + name;
        return count;
    }
    std::vector<std::string> Params(const char* mode, const char* version = "1.0") const {
        return {mode, "Prog", version, "English", "", server_->Url(), ""};
    }
    // A start that opens the settings window; its OK or Cancel closes it at its first paint (or,
    // for "ButtonOk@Panel2=text", once the status line shows text). Answers the update frame's
    // status line as it stood then.
    std::string SettingsStart(const char* button = "ButtonOk", const char* version = "1.0") {
        std::map<std::string, std::string> env = Env();
        env["KESTRUNE_DRIVER_TEXTS"] = "Panel2";
        const ProcessResult result = Start(Params("1", version), button, env);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(shownWindow(), "FormSettings");
        const std::string report = ReadFile(this->report());
        const std::size_t status = report.find("|Panel2=");
        return status == std::string::npos ? report : report.substr(status + 8);
    }
    // A settings start closed by OK that leaves the check at start on and tells of no new version;
    // then (after afterOk) a later start once the agents have ended. Answers its status line.
    std::string KeptOnThroughOk(const std::function<void()>& afterOk = {}) {
        const std::string status = SettingsStart();
        if (afterOk) afterOk();
        EXPECT_FALSE(Reads(status, "switched off")) << status;
        EXPECT_FALSE(Reads(status, "NEW VERSION")) << status;
        EXPECT_NE(ReadFile(settings() + "UAUSettings.ini").find("UUCheckEnabled=1"), std::string::npos)
            << ReadFile(settings() + "UAUSettings.ini");
        WaitForTheAgentsToEnd();
        return SettingsStart("ButtonCancel");
    }
    // The copies of the agent of this program folder that are running (not yet ended).
    std::vector<pid_t> RunningAgents() const {
        namespace fs = std::filesystem;
        std::vector<pid_t> agents;
        std::error_code error;
        const fs::path agent = fs::canonical(app() + "/Resource/Pellmark", error);
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
            if (exe != agent || error) continue;
            const std::string stat = ReadFile(entry.path().string() + "/stat");
            const std::size_t end = stat.rfind(')');
            if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z') continue;
            agents.push_back(static_cast<pid_t>(std::stol(name)));
        }
        return agents;
    }
    void WaitForTheAgentsToEnd() {
        EXPECT_TRUE(WaitFor("every agent run to end", [&] { return RunningAgents().empty(); }));
    }
    void ForgetTheLastCheck() {
        std::remove((settings() + "Prog_1.0_LastCheck.ini").c_str());
        std::remove((home_.temp() + "/Prog_1.0_CheckReady").c_str());
    }
    // No description, marker or stored update settings of an earlier round.
    void ForgetTheAnswers() {
        std::remove((settings() + "UAUSettings.ini").c_str());
        for (const char* prefix : {"Prog_1.0", "Prog_2.0"}) {
            for (const char* stale :
                 {"_CNVTrue.txt", "_CNVTrueEng.txt", "_CheckTrue", "_CheckFailed", "_LastCheck.ini"})
                std::remove((settings() + prefix + stale).c_str());
        }
    }
    // Nothing served under the name, and no misbehaviour for it.
    void Unserve(const std::string& name) {
        for (const char* part : {"", ".how", ".go"}) std::remove((home_.root() + "/www/" + name + part).c_str());
    }

    std::unique_ptr<agenttest::LoopbackServer> server_;
};

TEST_P(VersionCheckRun, NewerVersionIsAnnouncedAtTheNextStart) {
    Serve("Prog_1.0.txt", kNewer);
    Serve("Prog_1.0Eng.txt", kNewer);
    StartTheCheck();
    ASSERT_TRUE(FileExists(settings() + "Prog_1.0_CNVTrueEng.txt")) << "both sides meet in the settings folder";
    EXPECT_TRUE(FileExists(settings() + "Prog_1.0_LastCheck.ini"));

    // The next start shows the window at its first paint; "do not remind" keeps it from coming again.
    ProcessResult result = Start({"0", "Prog", "1.0", "English", "", server_->Url(), ""}, "Button1", Env());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(shownWindow(), "UFormNewVerExists");
    EXPECT_TRUE(FileExists(settings() + "Prog_1.0_CheckTrue"));

    server_->ClearLog();
    result = Start({"0", "Prog", "1.0", "English", "", server_->Url(), ""}, "Button2", Env());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(shownWindow(), "") << "not announced again";
    EXPECT_TRUE(server_->Log().empty()) << "the agent is not started while a description waits";
}

TEST_P(VersionCheckRun, SameVersionShowsNothing) {
    Serve("Prog_1.0.txt", "1.0\r\n01.02.2026\r\nhttp://127.0.0.1:1/\r\n10\r\n");
    Serve("Prog_1.0Eng.txt", "1.0\r\n01.02.2026\r\nhttp://127.0.0.1:1/\r\n10\r\n");
    StartTheCheck();
    const ProcessResult result = Start({"0", "Prog", "1.0", "English", "", server_->Url(), ""}, "Button2", Env());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(shownWindow(), "");
    EXPECT_FALSE(FileExists(settings() + "Prog_1.0_CNVTrue.txt")) << "a description of this version is removed";
}

// A maker who publishes no English twin: an English reader is not shown the Russian text alone;
// it is removed at the next start, so that the check runs again when due and, once the twin is
// there, announces the new version.
TEST_P(VersionCheckRun, EnglishReaderWithoutTheTwinChecksAgainWhenDue) {
    std::map<std::string, std::string> env = Env();
    env["LC_ALL"] = env["LANG"] = "ru_RU.UTF-8";  // a last-check date this test can write
    Serve("Prog_1.0.txt", kNewer);
    StartTheCheck(env);
    ASSERT_TRUE(FileExists(settings() + "Prog_1.0_CNVTrue.txt"));
    ASSERT_FALSE(FileExists(settings() + "Prog_1.0_CNVTrueEng.txt")) << "the server has no twin";

    server_->ClearLog();
    ProcessResult result = Start({"0", "Prog", "1.0", "English", "", server_->Url(), ""}, "Button2", env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(shownWindow(), "");
    EXPECT_FALSE(FileExists(settings() + "Prog_1.0_CNVTrue.txt")) << "the lone description is removed";
    EXPECT_TRUE(server_->Log().empty()) << "not due yet";

    // Forty days on, the twin published: the check is due and runs.
    const std::time_t then = std::time(nullptr) - 40 * 24 * 3600;
    char date[16];
    std::strftime(date, sizeof date, "%d.%m.%Y", std::localtime(&then));
    WriteFile(settings() + "Prog_1.0_LastCheck.ini", std::string(date) + "\r\n10:00:00\r\n");
    std::remove((home_.temp() + "/Prog_1.0_CheckReady").c_str());
    Serve("Prog_1.0Eng.txt", kNewer);
    StartTheCheck(env);
    EXPECT_FALSE(server_->Log().empty()) << "the check ran again";
    ASSERT_TRUE(FileExists(settings() + "Prog_1.0_CNVTrueEng.txt"));

    result = Start({"0", "Prog", "1.0", "English", "", server_->Url(), ""}, "Button2", env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(shownWindow(), "UFormNewVerExists");
}

const char* kSameVersion = "1.0\r\n01.02.2026\r\nhttp://127.0.0.1:1/\r\n10\r\n";

// A description of the running version, stored by the agent while the settings window opens, or
// standing there already when it opens: the check at start stays on, OK stores it on, and every
// later start reads "no new versions". Repeated, since the agent and the window race.
TEST_P(VersionCheckRun, ASameVersionAnswerNeverSwitchesTheCheckOff) {
    Serve("Prog_1.0.txt", kSameVersion);
    Serve("Prog_1.0Eng.txt", kSameVersion);
    const struct {
        bool storedBefore;  // the description stands in the settings folder before the start
        bool due;           // the check is due, so the start runs the agent
    } rounds[] = {{false, true}, {true, false}, {false, true}, {true, true}, {false, true}, {false, false}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(std::string(round.storedBefore ? "stored before the start" : "served") +
                     (round.due ? ", due" : ", not due"));
        if (round.due) ForgetTheLastCheck();
        if (round.storedBefore) {
            WriteFile(settings() + "Prog_1.0_CNVTrue.txt", std::string(kSameVersion) + "\r\n");
            WriteFile(settings() + "Prog_1.0_CNVTrueEng.txt", std::string(kSameVersion) + "\r\n");
        }
        const std::string later = KeptOnThroughOk();
        EXPECT_TRUE(Reads(later, "Update check: no new versions [ ")) << later;
    }
}

// A server that fails (500, 503) is a check that could not be made, also at a later start that
// is not yet due; never "no new versions".
TEST_P(VersionCheckRun, AServerErrorReadsAsFailedAtLaterStarts) {
    for (const char* how : {"status 500", "status 503"}) {
        SCOPED_TRACE(how);
        ForgetTheLastCheck();
        Serve("Prog_1.0.txt", kNewer);
        Behave("Prog_1.0.txt", how);
        StartTheCheck();
        WaitForTheAgentsToEnd();
        for (int start = 0; start < 2; ++start) {
            const std::string status = SettingsStart("ButtonCancel");
            EXPECT_TRUE(Reads(status, "Update check: the check could not be made [ ")) << status;
        }
        EXPECT_FALSE(FileExists(settings() + "Prog_1.0_CNVTrue.txt"));
    }
}

// A jobless start whose agent is still asking the server: a later start reads the check as under
// way, not as failed; once the agent has been killed, a later start reads it as failed.
TEST_P(VersionCheckRun, AnAgentKilledOnItsWayReadsAsFailed) {
    std::map<std::string, std::string> env = Env();
    env["KESTRUNE_AGENT_LIMITS"] = "connect=2,stall=100,run=100";
    Serve("Prog_1.0.txt", kNewer);
    Behave("Prog_1.0.txt", "stall-head");
    const ProcessResult result = Start(Params("0"), "Button2", env);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_TRUE(WaitFor("the agent to ask the server", [&] { return !server_->Log().empty(); }));
    ASSERT_EQ(RunningAgents().size(), 1u);

    const std::string meanwhile = SettingsStart("ButtonCancel");
    EXPECT_TRUE(Reads(meanwhile, "Update check: querying for new versions...")) << meanwhile;
    EXPECT_EQ(RunningAgents().size(), 1u) << "no second run while the first one goes";

    for (const pid_t agent : RunningAgents()) kill(agent, SIGKILL);
    WaitForTheAgentsToEnd();
    const std::string later = SettingsStart("ButtonCancel");
    EXPECT_TRUE(Reads(later, "Update check: the check could not be made [ ")) << later;
}

// Twenty copies of one caller start at once against a good server, a few rounds: the newer
// version's description is fetched, judged and kept; no copy reads or removes it half-way, and no
// failure marker is left.
TEST_P(VersionCheckRun, TwentySimultaneousStartsLeaveOneWholeAnswer) {
    Serve("Prog_1.0.txt", kNewer);
    Serve("Prog_1.0Eng.txt", kNewer);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::remove((settings() + "UAUSettings.ini").c_str());  // a known new version switches the check off
        for (const char* stale : {"_CNVTrue.txt", "_CNVTrueEng.txt", "_CheckTrue", "_CheckFailed"})
            std::remove((settings() + "Prog_1.0" + stale).c_str());
        ForgetTheLastCheck();
        std::vector<ProcessResult> results(20);
        std::vector<std::thread> copies;
        for (std::size_t i = 0; i < results.size(); ++i) {
            copies.emplace_back([&, i] {
                std::map<std::string, std::string> env = Env();
                env["QT_QPA_PLATFORM"] = "offscreen";
#ifdef KESTRUNE_MODAL_DRIVER
                env["LD_PRELOAD"] = KESTRUNE_MODAL_DRIVER;
#endif
                env["KESTRUNE_DRIVER_REPORT"] = home_.root() + "/report-" + std::to_string(i);
                env["KESTRUNE_DRIVER_ACTION"] = "Button2";  // remind later, when a copy announces it
                std::vector<std::string> argv{app() + "/KV.Kestrune"};
                const std::vector<std::string> params = Params("0");
                argv.insert(argv.end(), params.begin(), params.end());
                results[i] = RunProcess(argv, env, kStateDeadlineMs);
            });
        }
        for (std::thread& copy : copies) copy.join();
        for (const ProcessResult& result : results) {
            EXPECT_FALSE(result.timedOut);
            EXPECT_EQ(result.exitCode, 0) << result.err;
        }
        WaitForTheAgentsToEnd();
        EXPECT_FALSE(FileExists(settings() + "Prog_1.0_CheckFailed")) << "every request got its answer";
        EXPECT_EQ(ReadFile(settings() + "Prog_1.0_CNVTrue.txt"), std::string(kNewer) + "\r\n");
        EXPECT_EQ(ReadFile(settings() + "Prog_1.0_CNVTrueEng.txt"), std::string(kNewer) + "\r\n");
        // The next start announces it.
        const ProcessResult next = Start(Params("0"), "Button2", Env());
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(shownWindow(), "UFormNewVerExists");
    }
}

// A newer description whose English twin the server does not give (not published, 404, 500): an
// English reader is told of no new version, so the settings window, opened while the agent
// answers, leaves the check at start on, OK stores it on, and a later start still checks. The
// agent and the window race, so each round comes twice; a last round finds the lone description
// as a run still going left it (its lock held here), before anything has judged it.
TEST_P(VersionCheckRun, AMissingEnglishTwinNeverSwitchesTheCheckOff) {
    const struct {
        const char* twin;  // what the server does for the twin; nullptr: not published
        bool runGoing;
    } rounds[] = {{nullptr, false},      {"status 404", false}, {"status 500", false}, {nullptr, false},
                  {"status 404", false}, {"status 500", false}, {nullptr, true}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(std::string(round.twin ? round.twin : "no twin") + (round.runGoing ? ", run going" : ""));
        ForgetTheAnswers();
        ForgetTheLastCheck();
        Serve("Prog_1.0.txt", kNewer);
        Unserve("Prog_1.0Eng.txt");
        if (round.twin) {
            Serve("Prog_1.0Eng.txt", kNewer);
            Behave("Prog_1.0Eng.txt", round.twin);
        }
        int otherRun = -1;
        if (round.runGoing) {
            WriteFile(settings() + "Prog_1.0_CNVTrue.txt", std::string(kNewer) + "\r\n");
            otherRun = open((settings() + "Prog_1.0_CheckRun.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(otherRun, 0);
            ASSERT_EQ(flock(otherRun, LOCK_EX), 0);
        }
        const std::string later = KeptOnThroughOk([otherRun] {
            if (otherRun >= 0) close(otherRun);
        });
        EXPECT_FALSE(Reads(later, "switched off")) << later;
    }
}

// A known newer version switches the check at start off for that version only: a start of the
// announced version has it on again, and checks. A check the user switched off stays off.
TEST_P(VersionCheckRun, TheSwitchOffForAKnownVersionEndsWithThatVersion) {
    Serve("Prog_1.0.txt", kNewer);
    Serve("Prog_1.0Eng.txt", kNewer);
    const struct {
        const char* what;
        bool usersOwn;
    } rounds[] = {{"switched off by the program", false}, {"switched off by the user", true}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        ForgetTheAnswers();
        ForgetTheLastCheck();
        if (round.usersOwn) {
            // As OK stores a box the user unticked; the description a check made before left.
            WriteFile(settings() + "UAUSettings.ini",
                      "[Main]\r\nFile=<UAutoUpdate Settings File>\r\nVersion=01.00\r\nDate=01.01.2026\r\n\r\n"
                      "[Settings]\r\nUUCheckEnabled=0\r\nUIntervalAUCheck=2\r\nUCheckInet=1\r\n");
            WriteFile(settings() + "Prog_1.0_CNVTrue.txt", std::string(kNewer) + "\r\n");
            WriteFile(settings() + "Prog_1.0_CNVTrueEng.txt", std::string(kNewer) + "\r\n");
        } else {
            StartTheCheck();
            ASSERT_TRUE(FileExists(settings() + "Prog_1.0_CNVTrueEng.txt"));
        }
        // The next start announces 2.0 ("remind later") and opens the settings window: OK.
        ProcessResult result = Start(Params("1"), "Button2,ButtonOk", Env());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(shownWindow(), "UFormNewVerExists");
        const std::string stored = ReadFile(settings() + "UAUSettings.ini");
        EXPECT_NE(stored.find("UUCheckEnabled=0"), std::string::npos) << stored;
        EXPECT_EQ(stored.find("UUCheckOffForVersion=\"2.0\"") != std::string::npos, !round.usersOwn) << stored;

        // A version still older than 2.0: off.
        EXPECT_TRUE(
            Reads(SettingsStart("ButtonOk@Panel2=Update check: switched off", "1.5"), "Update check: switched off"));
        // 2.0 itself: on again for the program's switch-off, and its check runs; the user's stays.
        server_->ClearLog();
        const std::string status = SettingsStart(round.usersOwn ? "ButtonOk@Panel2=Update check: switched off"
                                                                : "ButtonOk@Panel2=Update check: no new versions [ ",
                                                 "2.0");
        EXPECT_EQ(Reads(status, "Update check: switched off"), round.usersOwn) << status;
        const std::string now = ReadFile(settings() + "UAUSettings.ini");
        EXPECT_NE(now.find(round.usersOwn ? "UUCheckEnabled=0" : "UUCheckEnabled=1"), std::string::npos) << now;
        EXPECT_EQ(now.find("UUCheckOffForVersion"), std::string::npos) << now;
        WaitForTheAgentsToEnd();
        EXPECT_EQ(Fetched("Prog_2.0.txt") > 0, !round.usersOwn) << "the start of 2.0 checks again";
    }
}

// While a jobless start's agent waits for a slow server, a second copy opens its settings window:
// it starts no second run, keeps check-now grey and shows "querying" while the run goes, and ends
// on that run's answer: its status line and, for a newer version, the new-version window.
TEST_P(VersionCheckRun, ASecondCopyShowsTheAnswerOfTheRunGoing) {
    const struct {
        const char* what;
        bool newer;
        const char* status;  // the second copy's status line at the end
    } rounds[] = {
        {"a newer version", true, "Update check: A NEW VERSION OF THE PROGRAM IS OUT !!!"},
        {"no new version", false, "Update check: no new versions [ "},
    };
    std::map<std::string, std::string> first = Env();
    first["KESTRUNE_AGENT_LIMITS"] = "connect=2,stall=100,run=100";
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        ForgetTheAnswers();
        ForgetTheLastCheck();
        Unserve("Prog_1.0.txt");
        Unserve("Prog_1.0Eng.txt");
        if (round.newer) {
            Serve("Prog_1.0.txt", kNewer);
            Serve("Prog_1.0Eng.txt", kNewer);
        }
        Behave("Prog_1.0.txt", "hold");
        server_->ClearLog();
        const ProcessResult started = Start(Params("0"), "Button2", first);
        EXPECT_EQ(started.exitCode, 0) << started.err;
        ASSERT_TRUE(WaitFor("the first copy's agent to ask the server", [&] { return !server_->Log().empty(); }));

        const std::string windows = home_.root() + "/second-windows", report = home_.root() + "/second-report";
        std::remove(windows.c_str());
        std::remove(report.c_str());
        std::map<std::string, std::string> env = Env();
        env["QT_QPA_PLATFORM"] = "offscreen";
#ifdef KESTRUNE_MODAL_DRIVER
        env["LD_PRELOAD"] = KESTRUNE_MODAL_DRIVER;
#endif
        env["KESTRUNE_DRIVER_REPORT"] = report;
        env["KESTRUNE_DRIVER_WINDOWS"] = windows;
        env["KESTRUNE_DRIVER_TEXTS"] = "Panel2,Button2";
        // OK once the status line shows the answer; "remind later" in a new-version window above it.
        env["KESTRUNE_DRIVER_ACTION"] = std::string("ButtonOk@Panel2=") + round.status + ",Button2";
        std::vector<std::string> argv{app() + "/KV.Kestrune"};
        const std::vector<std::string> params = Params("1");
        argv.insert(argv.end(), params.begin(), params.end());
        ProcessResult second;
        std::thread copy([&] { second = RunProcess(argv, env, kStateDeadlineMs); });
        const bool shown = WaitFor("the second copy's settings window",
                                   [&] { return ReadFile(windows).find("FormSettings") != std::string::npos; });
        // The server answers the first copy's agent.
        WriteFile(home_.root() + "/www/Prog_1.0.txt.go", "");
        copy.join();
        ASSERT_TRUE(shown);
        const std::string met = ReadFile(windows);
        EXPECT_NE(met.find("|Panel2= Update check: querying for new versions..."), std::string::npos) << met;
        EXPECT_NE(met.find("|Button2=Check now (disabled)"), std::string::npos) << met;
        EXPECT_FALSE(second.timedOut) << met;
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_NE(ReadFile(report).find(std::string("|Panel2= ") + round.status), std::string::npos)
            << ReadFile(report);
        EXPECT_EQ(met.find("UFormNewVerExists") != std::string::npos, round.newer) << met;
        WaitForTheAgentsToEnd();
        EXPECT_EQ(Fetched("Prog_1.0.txt"), 1) << "one run for both copies";
        EXPECT_FALSE(FileExists(settings() + "Prog_1.0_CheckFailed"));
    }
}

INSTANTIATE_TEST_SUITE_P(SettingsModes, VersionCheckRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AppData" : "ProgramFolder"; });

}  // namespace
