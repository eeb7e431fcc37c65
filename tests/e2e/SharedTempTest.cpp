// Two users of one machine whose TEMP is one sticky folder, as /tmp is where TEMP is not set: the
// check's flags have fixed names there, so each user's program and agent keep theirs in a folder
// of that user alone, and nothing the other user left or planted decides this user's check. The
// test, as root, is the other user; the program runs as an unprivileged one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "tests/agent/LoopbackServer.h"
#include "tests/support/TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 65534;
[[maybe_unused]] const char* kNewer = "2.0\r\n01.02.2026\r\nhttp://127.0.0.1:1/download\r\n1536\r\nChanges\r\n";

class SharedTemp : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef KESTRUNE_MODAL_DRIVER
        GTEST_SKIP() << "no window driver in this build";
#else
        if (geteuid() != 0) GTEST_SKIP() << "another user's files can only be made as root";
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to run as another user";
        ASSERT_FALSE(AppDir().empty());
        CopyTree(AppDir(), app());
        // That user may not enter the build tree: it runs a copy of the driver beside its home.
        driver_ = home_.root() + "/driver/" + fs::path(KESTRUNE_MODAL_DRIVER).filename().string();
        fs::create_directories(home_.root() + "/driver");
        fs::copy_file(KESTRUNE_MODAL_DRIVER, driver_);
        for (const auto& entry : fs::recursive_directory_iterator(home_.root()))
            ASSERT_EQ(lchown(entry.path().c_str(), kUser, kUser), 0);
        ASSERT_EQ(chown(home_.root().c_str(), kUser, kUser), 0);
        // The server, its files and the shared folder are root's.
        server_ = std::make_unique<agenttest::LoopbackServer>(home_.root() + "/www", home_.root() + "/log");
        WriteFile(home_.root() + "/www/Prog_1.0.txt", kNewer);
        WriteFile(home_.root() + "/www/Prog_1.0Eng.txt", kNewer);
#endif
    }
    std::string app() const { return home_.root() + "/app"; }
    std::string shared() const { return home_.root() + "/shared"; }
    std::string report() const { return home_.root() + "/driver-report"; }
    std::string ownName() const { return "kestrune-" + std::to_string(kUser); }

    std::map<std::string, std::string> CheckEnv() const {
        return {{"TEMP", shared()},         {"QT_QPA_PLATFORM", "offscreen"},
                {"KESTRUNE_INTERNET", "1"}, {"no_proxy", "*"},
                {"NO_PROXY", "*"},          {"KESTRUNE_AGENT_LIMITS", "connect=2,stall=2,run=8"}};
    }
    // A jobless start of the user's program, its first window answered with "remind later".
    ProcessResult UserStart() {
        std::remove(report().c_str());
        std::map<std::string, std::string> env = CheckEnv();
        env["LD_PRELOAD"] = driver_;
        env["KESTRUNE_DRIVER_REPORT"] = report();
        env["KESTRUNE_DRIVER_ACTION"] = "Button2";
        return RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                           app() + "/KV.Kestrune", "0", "Prog", "1.0", "English", "", server_->Url(), ""},
                          env, kStateDeadlineMs);
    }
    // A run of the same program by root, from a copy of its own with a home of its own, against
    // an address where nothing is published: it leaves the "no new version" flag.
    void OtherUsersRun() {
#ifdef KESTRUNE_MODAL_DRIVER
        const std::string other = home_.root() + "/other";
        CopyTree(AppDir(), other + "/app");
        fs::create_directories(other + "/run");
        fs::permissions(other + "/run", fs::perms::owner_all);
        std::map<std::string, std::string> env = CheckEnv();
        for (const auto& [name, folder] : std::map<std::string, std::string>{{"HOME", "/home"},
                                                                             {"XDG_CONFIG_HOME", "/home/.config"},
                                                                             {"XDG_DATA_HOME", "/home/.local/share"},
                                                                             {"XDG_CACHE_HOME", "/home/.cache"},
                                                                             {"KESTRUNE_REGISTRY", "/registry"},
                                                                             {"XDG_RUNTIME_DIR", "/run"},
                                                                             { "TMPDIR",
                                                                               "/tmp" }}) {
            fs::create_directories(other + folder);
            env[name] = other + folder;
        }
        env["LD_PRELOAD"] = KESTRUNE_MODAL_DRIVER;
        env["KESTRUNE_DRIVER_REPORT"] = other + "/driver-report";
        env["KESTRUNE_DRIVER_ACTION"] = "Esc";
        const ProcessResult result =
            RunProcess({other + "/app/KV.Kestrune", "0", "Prog", "1.0", "English", "", server_->Url("nothing/"), ""},
                       env, kStateDeadlineMs);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(WaitFor("the other user's agent to leave its flags", [&] {
            return FileExists(shared() + "/Prog_1.0_CheckReady") ||
                   FileExists(shared() + "/kestrune-0/Prog_1.0_CheckReady");
        }));
#endif
    }

    std::string driver_;
    IsolatedHome home_;
    std::unique_ptr<agenttest::LoopbackServer> server_;
};

TEST_F(SharedTemp, TheOtherUsersFlagsChangeNothing) {
    const std::string planted = shared() + "/planted";
    auto plantFlags = [](const std::string& folder) {
        for (const char* flag : {"/Prog_1.0_CNVFalse", "/Prog_1.0_CheckReady", "/Prog_1.0_CAC_Ready"})
            WriteFile(folder + flag, "");
    };
    const std::string ownInTemp = shared() + "/" + ownName();
    const std::string ownInCache = home_.root() + "/home/.cache/" + ownName();
    const struct {
        const char* label;
        std::function<void()> prepare;
        std::string expectedTemp;  // where the user's flags go
    } rows[] = {
        {"flags left by the other user's run", [&] { OtherUsersRun(); }, ownInTemp},
        {"flags planted at the fixed names", [&] { plantFlags(shared()); }, ownInTemp},
        {"a link planted at the private name",
         [&] {
             plantFlags(planted);
             ASSERT_EQ(chmod(planted.c_str(), 0777), 0);
             ASSERT_EQ(symlink(planted.c_str(), ownInTemp.c_str()), 0);
         },
         ownInCache},
        {"a folder of the other user at the private name",
         [&] {
             plantFlags(ownInTemp);
             ASSERT_EQ(chmod(ownInTemp.c_str(), 0777), 0);
         },
         ownInCache},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(shared());
        fs::remove_all(ownInCache);
        for (const char* file : {"_LastCheck.ini", "_CNVTrue.txt", "_CNVTrueEng.txt", "_CheckFailed", "_CheckTrue"})
            std::remove((app() + "/Settings/Prog_1.0" + file).c_str());
        fs::create_directories(shared());
        fs::permissions(shared(), fs::perms::all | fs::perms::sticky_bit);
        row.prepare();
        std::map<std::string, std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(shared()))
            before[entry.path().string()] = entry.is_symlink() ? fs::read_symlink(entry.path()).string() : "";

        // The first start checks; the agent's answer waits for the next one.
        ProcessResult result = UserStart();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(WaitFor("the user's agent to leave its ready flag in " + row.expectedTemp,
                            [&] { return FileExists(row.expectedTemp + "/Prog_1.0_CheckReady"); }));
        result = UserStart();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string shown = ReadFile(report());
        EXPECT_EQ(shown.substr(0, shown.find('|')), "UFormNewVerExists") << "the newer version is announced";
        EXPECT_FALSE(FileExists(app() + "/Settings/Prog_1.0_CheckFailed")) << "no false failure marker";

        // The user's folder is the user's alone; what the other user has there stays as it was.
        struct stat st {};
        EXPECT_EQ(lstat(row.expectedTemp.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        for (const auto& [path, link] : before) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
            EXPECT_EQ(fs::is_symlink(path) ? fs::read_symlink(path).string() : "", link) << path;
        }
        for (const auto& entry : fs::recursive_directory_iterator(shared())) {
            const std::string path = entry.path().string();
            EXPECT_TRUE(before.count(path) || path == row.expectedTemp || path.rfind(row.expectedTemp + "/", 0) == 0)
                << "the user wrote " << path << " outside its own folder";
        }
    }
}

}  // namespace
