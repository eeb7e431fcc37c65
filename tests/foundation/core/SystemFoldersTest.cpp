/*
 * Tests how numbered special folders are resolved: TEMP from an injected environment block, the
 * Linux folders for the other indexes, values written to the registry store that win over them,
 * and the fallbacks when there is no usable home. TEMP is cached per run in TempDirCache, so each
 * test clears that cache before it asks, and TempDirFromEnvironment gives the uncached reading.
 * The fixture keeps the registry store and the home folder in a scratch folder. Each test replaces
 * the environment block and the account home through the platform's testing hooks, and the fixture
 * puts both back afterwards. Where a TEMP or fallback folder could be reached by others, the tests
 * check that a private 0700 folder of this user is made or that a path under /dev/null, which can
 * never be created, is given.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include "foundation/core/Guard.h"
#include "foundation/core/MiniReg.h"
#include "foundation/core/SystemFolders.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"
#include "tests/support/TestSupport.h"

namespace {

using kestrune::RegistryRoot;
// The trailing backslash lets a value name be appended straight on, as in kShellFolders +
// "Personal".
const std::string kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

using ReportRecorder = kestrune::ErrorCodeRecorder;

// Every test starts with an empty TEMP cache and ends with the real environment block.
class SpecialFolders : public ::testing::Test {
protected:
    // GetSpecialFolder keeps the first TEMP it finds for the rest of the run, so without this a
    // TEMP from an earlier test would be answered here.
    SpecialFolders() { kestrune::TempDirCache.clear(); }
    // Passing nullopt drops the overrides, so later tests read the real environment and the real
    // account home again.
    ~SpecialFolders() override {
        platform::SetEnvironmentBlockForTesting(std::nullopt);
        platform::SetAccountHomeForTesting(std::nullopt);
        kestrune::TempDirCache.clear();
    }
    // An environment block of the given entries, after the entries that keep the registry store
    // and the home folder in the scratch folder.
    void UseBlock(const std::vector<std::string>& entries) {
        // These two entries come first so that every block keeps the registry store and HOME
        // inside the scratch folder; the row's own entries follow them.
        std::vector<std::string> block = {"KESTRUNE_REGISTRY=" + home.registry(), "HOME=" + home.home()};
        block.insert(block.end(), entries.begin(), entries.end());
        platform::SetEnvironmentBlockForTesting(block);
    }

    // Gives the scratch paths the expectations are built from: root, home, registry, temp and
    // appData.
    testsupport::IsolatedHome home;
    // Collects the error codes that are reported; most tests expect it to stay empty.
    ReportRecorder reports;
};

// Rows check that the name is matched without regard to case and that the last match wins. The
// value is everything after the first '='. TEMPDIR and TMP do not count as TEMP, and an empty TEMP
// falls through to TMPDIR. A relative TMPDIR gives /tmp, while a relative TEMP is taken as it
// stands.
TEST_F(SpecialFolders, TempComesFromTheEnvironmentBlock) {
    const struct {
        const char* label;
        std::vector<std::string> entries;
        std::string expected;
    } rows[] = {
        {"TEMP", {"TEMP=/scratch/temp", "PATH=/bin"}, "/scratch/temp"},
        {"mixed case", {"Temp=D:\\Tmp"}, "D:\\Tmp"},
        {"lower case", {"temp=/lower"}, "/lower"},
        {"the very last entry", {"PATH=/bin", "LANG=C", "TEMP=/last"}, "/last"},
        {"a value holding =", {"TEMP=/a=b"}, "/a=b"},
        {"the last of two", {"TEMP=/first", "Temp=/second"}, "/second"},
        {"TEMPDIR is not TEMP", {"TEMPDIR=/wrong", "TMPDIR=/scratch/tmpdir"}, "/scratch/tmpdir"},
        {"TMP is not TEMP", {"TMP=/wrong"}, "/tmp"},
        {"an empty TEMP", {"TEMP=", "TMPDIR=/scratch/tmpdir"}, "/scratch/tmpdir"},
        {"none", {"PATH=/bin"}, "/tmp"},
        {"a relative TMPDIR", {"TMPDIR=relative"}, "/tmp"},
        {"a TEMP as it stands", {"TEMP=relative/temp", "TMPDIR=/scratch/tmpdir"}, "relative/temp"},
    };
    for (const auto& row : rows) {
        UseBlock(row.entries);
        // Cleared for every row, or the first row's cached TEMP would answer all the later rows
        // through GetSpecialFolder.
        kestrune::TempDirCache.clear();
        EXPECT_EQ(kestrune::TempDirFromEnvironment(), row.expected) << row.label;
        // The real /tmp is shared: the program's TEMP is then a folder of this user in it, which
        // a test does not make there (the table below covers shared folders in a scratch folder).
        if (row.expected != "/tmp") {
            // Index 1 is TEMP and must agree with the uncached reading whenever that is not the
            // shared /tmp.
            EXPECT_EQ(kestrune::GetSpecialFolder(1), row.expected) << row.label;
        }
    }
    EXPECT_TRUE(reports.codes.empty());
}

// A TEMP that someone else may write to, or that is someone else's, is never where the program's
// fixed names are looked for: those would be anyone's. The program's TEMP is then a folder of this
// user alone, made 0700, and the same folder for the agent, which is given it as its TEMP.
TEST_F(SpecialFolders, ATempOthersMayWriteToGivesAFolderOfThisUserAlone) {
    // Handing a folder to another user needs chown, so the rows that do it run only as root.
    const bool root = geteuid() == 0;
    const std::string uid = std::to_string(geteuid());
    // The private folder's name, for example "kestrune-1000" for uid 1000. It is looked for inside
    // TEMP and inside the cache folder.
    const std::string own = "kestrune-" + uid;
    // Temp: the given TEMP itself. OwnInTemp: the private folder inside TEMP. OwnInCache: the
    // private folder inside XDG_CACHE_HOME. Nowhere: a path under /dev/null, which cannot be
    // created.
    enum class Answer { Temp, OwnInTemp, OwnInCache, Nowhere };
    // chown runs only for a foreign owner, so the rows owned by this user also work without root.
    auto folder = [](const std::string& path, mode_t mode, uid_t owner) {
        ASSERT_TRUE(platform::CreateDirectories(path));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        if (owner != geteuid()) {
            ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
        }
    };
    const struct {
        const char* label;
        bool needsRoot;  // another user's folder can only be made as root
        std::function<void(const std::string& temp, const std::string& cache)> prepare;
        Answer answer;
    } rows[] = {
        {"a folder of this user closed to writers", false,
         [&](const std::string& t, const std::string&) { folder(t, 0755, geteuid()); }, Answer::Temp},
        {"no folder at all", false, [](const std::string&, const std::string&) {}, Answer::Temp},
        // Whoever may make it later in the run would own what the program takes for its own.
        {"no folder yet, in a folder others may write to", false,
         [](const std::string& t, const std::string&) {
             // The substring up to the last '/' is TEMP's parent, the scratch folder. Making it
             // 01777 means anyone could create TEMP there later.
             ASSERT_EQ(chmod(t.substr(0, t.rfind('/')).c_str(), 01777), 0);
         },
         Answer::OwnInCache},
        {"no folder yet, in another user's folder", true,
         [](const std::string& t, const std::string&) {
             // 65534 is simply a uid that differs from this user's; the parent folder then belongs
             // to someone else.
             ASSERT_EQ(chown(t.substr(0, t.rfind('/')).c_str(), 65534, 65534), 0);
         },
         Answer::OwnInCache},
        {"a file of this user's in a folder others may write to", false,
         [](const std::string& t, const std::string&) {
             ASSERT_EQ(chmod(t.substr(0, t.rfind('/')).c_str(), 01777), 0);
             testsupport::WriteFile(t, "");
         },
         Answer::OwnInCache},
        {"sticky and open to all, as /tmp", false,
         [&](const std::string& t, const std::string&) { folder(t, 01777, geteuid()); }, Answer::OwnInTemp},
        {"open to all without the sticky bit", false,
         [&](const std::string& t, const std::string&) { folder(t, 0777, geteuid()); }, Answer::OwnInCache},
        {"writable by its group", false, [&](const std::string& t, const std::string&) { folder(t, 0775, geteuid()); },
         Answer::OwnInCache},
        {"another user's, closed to writers", true,
         [&](const std::string& t, const std::string&) { folder(t, 0755, 65534); }, Answer::OwnInCache},
        {"another user's, sticky and open to all", true,
         [&](const std::string& t, const std::string&) { folder(t, 01777, 65534); }, Answer::OwnInCache},
        {"a link planted at the private name", false,
         [&](const std::string& t, const std::string&) {
             // The link at the private name points to a folder open to all, and the expected
             // answer is still the cache folder, so the link is never followed.
             folder(t, 01777, geteuid());
             folder(t + "/elsewhere", 0777, geteuid());
             ASSERT_EQ(symlink((t + "/elsewhere").c_str(), (t + "/" + own).c_str()), 0);
         },
         Answer::OwnInCache},
        {"another user's folder at the private name", true,
         [&](const std::string& t, const std::string&) {
             folder(t, 01777, geteuid());
             folder(t + "/" + own, 0700, 65534);
         },
         Answer::OwnInCache},
        {"an open folder at the private name", false,
         [&](const std::string& t, const std::string&) {
             folder(t, 01777, geteuid());
             folder(t + "/" + own, 0777, geteuid());
         },
         Answer::OwnInCache},
        {"a file at the private name", false,
         [&](const std::string& t, const std::string&) {
             folder(t, 01777, geteuid());
             testsupport::WriteFile(t + "/" + own, "");
         },
         Answer::OwnInCache},
        {"the private name taken in TEMP and in the cache", false,
         [&](const std::string& t, const std::string& c) {
             // With the private name taken by a file in both places, no folder is made at all and
             // the answer is the Nowhere path.
             folder(t, 01777, geteuid());
             testsupport::WriteFile(t + "/" + own, "");
             testsupport::WriteFile(c + "/" + own, "");
         },
         Answer::Nowhere},
    };
    for (const auto& row : rows) {
        if (row.needsRoot && !root) continue;
        SCOPED_TRACE(row.label);
        // A new scratch folder for each row, so no row sees the folders that an earlier row made.
        testsupport::ScratchFolder scratch;
        const std::string temp = scratch / "temp";
        const std::string cache = scratch / "home/.cache";
        ASSERT_TRUE(platform::CreateDirectories(cache));
        row.prepare(temp, cache);
        const std::string expected = row.answer == Answer::Temp        ? temp
                                     : row.answer == Answer::OwnInTemp ? temp + "/" + own
                                     : row.answer == Answer::Nowhere   ? "/dev/null/" + own
                                                                       : cache + "/" + own;
        // TEMP is given both with and without a trailing slash. An Answer::Temp result echoes the
        // form that was given, and every other answer is the same path either way.
        for (const std::string& given : {temp, temp + "/"}) {
            UseBlock({"TEMP=" + given, "XDG_CACHE_HOME=" + cache});
            kestrune::TempDirCache.clear();
            const std::string answer = kestrune::GetSpecialFolder(1);
            EXPECT_EQ(answer, row.answer == Answer::Temp ? given : expected) << "TEMP " << given;
            // The answer, given back as TEMP (as the program gives it to the agent), stays.
            EXPECT_EQ(platform::PrivateTempFolder(answer), answer);
        }
        if (row.answer == Answer::OwnInTemp || row.answer == Answer::OwnInCache) {
            struct stat st {};
            // lstat rather than stat, so a link at the private name would show as a link instead
            // of the folder it points to. The folder must be a directory, mode exactly 0700, owned
            // by this user.
            ASSERT_EQ(lstat(expected.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, geteuid());
        }
    }
    EXPECT_TRUE(reports.codes.empty());
}

TEST_F(SpecialFolders, TempIsLookedUpOncePerRun) {
    UseBlock({"TEMP=/first"});
    EXPECT_EQ(kestrune::GetSpecialFolder(1), "/first");
    // Changing the block after the first call is not seen: the cached "/first" stays.
    UseBlock({"TEMP=/second"});
    EXPECT_EQ(kestrune::GetSpecialFolder(1), "/first");
    // Indexes 10 and 42 also answer TEMP, and they read the same cache.
    EXPECT_EQ(kestrune::GetSpecialFolder(42), "/first");
    EXPECT_EQ(kestrune::TempDirFromEnvironment(), "/second");  // the agent's uncached reading
    kestrune::TempDirCache.clear();                            // as the start-up does
    EXPECT_EQ(kestrune::GetSpecialFolder(10), "/second");
}

// XDG_CONFIG_HOME is used for index 0 only when it is absolute and not empty; a relative or empty
// value falls back to HOME/.config.
TEST_F(SpecialFolders, IndexesAnswerTheirLinuxFolders) {
    const std::string h = home.home();
    const std::string data = home.root() + "/home/.local/share";
    // XDG_CONFIG_HOME set, unset, relative; the other folders stay as the isolated home sets them.
    const struct {
        const char* label;
        std::optional<std::string> configHome;
        std::string appData;
    } settings[] = {
        {"XDG_CONFIG_HOME set", home.root() + "/elsewhere/config", home.root() + "/elsewhere/config"},
        {"XDG_CONFIG_HOME unset", std::nullopt, h + "/.config"},
        {"XDG_CONFIG_HOME relative", "relative/config", h + "/.config"},
        {"XDG_CONFIG_HOME empty", "", h + "/.config"},
    };
    for (const auto& setting : settings) {
        testsupport::ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", setting.configHome);
        // Every index from 0 to 10 is covered. 10, and an unknown index such as 42, both give
        // TEMP; -1 gives an empty text.
        const std::map<int, std::string> expected = {
            {0, setting.appData},
            {1, home.temp()},
            {2, "/usr/share/applications"},
            {3, "/etc/skel/Desktop"},
            {4, h + "/Desktop"},
            {5, data + "/applications"},
            {6, "/var/lib"},
            {7, data},
            {8, "/opt"},
            {9, h + "/Documents"},
            {10, home.temp()},
            {42, home.temp()},
            {-1, ""},
        };
        for (const auto& [index, folder] : expected)
            EXPECT_EQ(kestrune::GetSpecialFolder(index), folder) << setting.label << ", index " << index;
    }
    EXPECT_TRUE(reports.codes.empty());
}

TEST_F(SpecialFolders, UserDirsNameTheDesktopAndTheDocuments) {
    // The file sits in the application-data folder. $HOME is expanded and the trailing slash of
    // "/srv/docs/" is dropped, and entries such as the download folder are not asked for by any
    // index here.
    testsupport::WriteFile(home.appData() + "/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\n"
                           "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                           "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
                           "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    EXPECT_EQ(kestrune::GetSpecialFolder(4), home.home() + "/Schreibtisch");
    EXPECT_EQ(kestrune::GetSpecialFolder(9), "/srv/docs");
}

TEST_F(SpecialFolders, WrittenShellFolderValuesWinOverTheLinuxFolders) {
    // A CurrentUser value answers index 9 and a LocalMachine value answers index 3; both win over
    // the Linux folders.
    ASSERT_TRUE(kestrune::RegWriteString(RegistryRoot::CurrentUser, kShellFolders + "Personal", "D:\\Docs"));
    ASSERT_TRUE(kestrune::RegWriteString(RegistryRoot::LocalMachine, kShellFolders + "common desktop", "/desk/"));
    EXPECT_EQ(kestrune::GetSpecialFolder(9), "D:\\Docs");
    EXPECT_EQ(kestrune::GetSpecialFolder(3), "/desk/");  // exactly as stored
    // Once the value is deleted, index 9 falls back to the Linux Documents folder.
    EXPECT_TRUE(kestrune::RegDeleteValue(RegistryRoot::CurrentUser, kShellFolders + "Personal"));
    EXPECT_EQ(kestrune::GetSpecialFolder(9), home.home() + "/Documents");
}

// A ProgramFilesDir under Shell Folders is ignored; index 8 reads the one directly under
// CurrentVersion.
TEST_F(SpecialFolders, ProgramFilesLiesUnderCurrentVersionNotUnderShellFolders) {
    ASSERT_TRUE(kestrune::RegWriteString(RegistryRoot::LocalMachine, kShellFolders + "ProgramFilesDir", "/wrong"));
    ASSERT_TRUE(kestrune::RegWriteString(RegistryRoot::LocalMachine,
                                         "Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", "/right"));
    EXPECT_EQ(kestrune::GetSpecialFolder(8), "/right");
}

TEST_F(SpecialFolders, MissingOrForeignValuesAnswerEmptyWithoutAReport) {
    // The value is 7 bytes, "%HOME%" with its terminating zero, stored as REG_EXPAND_SZ. Index 4
    // then answers empty rather than the Linux Desktop or an expanded HOME.
    ASSERT_TRUE(kestrune::RegWriteValue(RegistryRoot::CurrentUser, kShellFolders + "Desktop", kestrune::REG_EXPAND_SZ,
                                        "%HOME%\0", 7));
    EXPECT_EQ(kestrune::GetSpecialFolder(4), "");
    EXPECT_EQ(kestrune::ReadShellFolderValue(RegistryRoot::CurrentUser, "Missing Folder", 0), "");
    // A name holding a key path is read from that key: empty while nothing is stored there, and
    // "/own" once a string is written.
    EXPECT_EQ(kestrune::ReadShellFolderValue(RegistryRoot::CurrentUser, "Software\\Own\\Folder", 2), "");
    ASSERT_TRUE(kestrune::RegWriteString(RegistryRoot::CurrentUser, "Software\\Own\\Folder", "/own"));
    EXPECT_EQ(kestrune::ReadShellFolderValue(RegistryRoot::CurrentUser, "Software\\Own\\Folder", 7), "/own");
    EXPECT_TRUE(reports.codes.empty());
}

// Index 0 never gives an empty or non-string stored value. It falls back to the isolated home's
// application-data folder.
TEST_F(SpecialFolders, ApplicationDataIsNeverEmpty) {
    // A stored empty or foreign value would put every settings path at the file-system root.
    ASSERT_TRUE(kestrune::RegWriteString(RegistryRoot::CurrentUser, kShellFolders + "AppData", ""));
    EXPECT_EQ(kestrune::GetSpecialFolder(0), home.appData());
    // 3 is a value type other than a string here; the answer is the fallback, as for the empty
    // string.
    ASSERT_TRUE(kestrune::RegWriteValue(RegistryRoot::CurrentUser, kShellFolders + "AppData", 3, "x", 1));
    EXPECT_EQ(kestrune::GetSpecialFolder(0), home.appData());
    EXPECT_TRUE(reports.codes.empty());
}

// A relative or unset HOME gives the account's home from the system; the trailing slash of
// "/home/account/" is not doubled. When the account has no usable home either, a private folder in
// TMPDIR stands in.
TEST_F(SpecialFolders, WithoutAHomeTheAccountsHomeAndThenAPrivateFolderStandIn) {
    const std::string uid = std::to_string(geteuid());
    const std::string tmpdir = home.root() + "/tmpdir";
    ASSERT_TRUE(platform::CreateDirectories(tmpdir));
    const struct {
        const char* label;
        std::vector<std::string> entries;
        std::optional<std::string> account;
        std::string expected;
    } rows[] = {
        {"HOME relative", {"HOME=relative"}, "/home/account", "/home/account/.config"},
        {"HOME unset", {}, "/home/account/", "/home/account/.config"},
        {"no home at all", {"TMPDIR=" + tmpdir}, "", tmpdir + "/kestrune-" + uid + "/.config"},
        {"a relative account home", {"TMPDIR=" + tmpdir}, "relative", tmpdir + "/kestrune-" + uid + "/.config"},
    };
    for (const auto& row : rows) {
        // Unlike UseBlock, there is no HOME entry unless the row supplies one.
        std::vector<std::string> block = {"KESTRUNE_REGISTRY=" + home.registry()};
        block.insert(block.end(), row.entries.begin(), row.entries.end());
        platform::SetEnvironmentBlockForTesting(block);
        platform::SetAccountHomeForTesting(row.account);
        EXPECT_EQ(kestrune::GetSpecialFolder(0), row.expected) << row.label;
    }
    struct stat st {};
    ASSERT_EQ(lstat((tmpdir + "/kestrune-" + uid).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SpecialFolders, AFallbackFolderThatOthersCouldReachIsNotUsed) {
    const std::string uid = std::to_string(geteuid());
    const struct {
        const char* label;
        std::function<void(const std::string& folder)> prepare;
    } rows[] = {
        {"open to everyone",
         [](const std::string& folder) {
             // chmod after mkdir, because the umask may have cleared bits of the mode given to
             // mkdir.
             mkdir(folder.c_str(), 0777);
             chmod(folder.c_str(), 0777);
         }},
        {"a symbolic link",
         [this](const std::string& folder) { ASSERT_EQ(symlink(home.root().c_str(), folder.c_str()), 0); }},
        {"a file", [](const std::string& folder) { testsupport::WriteFile(folder, ""); }},
    };
    for (const auto& row : rows) {
        testsupport::ScratchFolder tmpdir;
        row.prepare(tmpdir / ("kestrune-" + uid));
        platform::SetEnvironmentBlockForTesting(
            std::vector<std::string>{"KESTRUNE_REGISTRY=" + home.registry(), "TMPDIR=" + tmpdir.path()});
        platform::SetAccountHomeForTesting("");
        const std::string appData = kestrune::GetSpecialFolder(0);
        // Each prepared folder is refused, and the answer lies under /dev/null.
        EXPECT_EQ(appData, "/dev/null/kestrune-" + uid + "/.config") << row.label;
        // Nothing can be created under /dev/null, since it is not a directory, so no settings can
        // end up in a place others could reach.
        EXPECT_FALSE(platform::CreateDirectories(appData + "/KV.Kestrune")) << row.label;
    }
}

}  // namespace
