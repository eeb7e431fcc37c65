// The agent's building blocks, in-process: addresses, names, limits, flag files, result files,
// folders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "agent/AgentFiles.h"
#include "agent/Download.h"
#include "agent/Pellmark.h"
#include "foundation/core/SystemFolders.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(AgentAddress, OnlyHttpAndHttpsInAnyLetterCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.org/x/", "http://example.org/x/"},
        {"HTTP://example.org/x/", "HTTP://example.org/x/"},
        {"https://example.org/x/", "https://example.org/x/"},
        {"HtTpS://example.org/x/", "HtTpS://example.org/x/"},
        {"example.org/x/", "http://example.org/x/"},
        {"example.org/a://b", "http://example.org/a://b"},
        {"ftp://example.org/", ""},
        {"file:///etc/", ""},
        {"gopher+x://host/", ""},
    };
    for (const auto& [url, expected] : cases) {
        // Streaming the input names the failing case, because the loop runs every case under a
        // single test.
        EXPECT_EQ(pellmark::NormaliseUrl(url), expected) << url;
    }
}

// PercentEncode passes letters, digits and "_.-~" unchanged and writes every other byte as %XX in
// upper-case hex. "Про" is six UTF-8 bytes, so it becomes six escapes.
TEST(AgentAddress, PrefixIsPercentEncoded) {
    EXPECT_EQ(pellmark::PercentEncode("Prog_1.2-beta~"), "Prog_1.2-beta~");
    EXPECT_EQ(pellmark::PercentEncode("My Prog?#&%"), "My%20Prog%3F%23%26%25");
    EXPECT_EQ(pellmark::PercentEncode("Про"), "%D0%9F%D1%80%D0%BE");
    // The string is built with an explicit length of 3, since the literal alone would stop at the
    // NUL. That NUL must come out as %00.
    EXPECT_EQ(pellmark::PercentEncode(std::string("a\0b", 3)), "a%00b");
}

// A file prefix takes letters of any script, digits, spaces, '_' and '.', but no separator. A
// product folder may also hold "\\" or "/". Both reject a ".." or "." component, tab, DEL and NUL.
// "a..b" still passes as a product folder, because ".." is refused only as a whole component.
TEST(AgentNames, PrefixesAndProductFolders) {
    struct Case {
        std::string name;
        bool prefix;
        bool product;
    };
    const Case cases[] = {
        {"Prog_1.2", true, true},
        {"My Prog 1.2", true, true},
        {"Программа_1.0", true, true},
        {"KV.Kestrune\\Prog", false, true},
        {"KV.Kestrune/Prog", false, true},
        {"..", false, false},
        {"a..b", false, true},
        {"KV.Kestrune\\..", false, false},
        {"./x", false, false},
        {"a\tb", false, false},
        {"a\x7f", false, false},
        {std::string("a\0b", 3), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pellmark::IsSafeFilePrefix(c.name), c.prefix) << c.name;
        EXPECT_EQ(pellmark::IsSafeProductFolder(c.name), c.product) << c.name;
    }
}

// The empty text gives the defaults: 15, 30 and 120 seconds, and 8u << 20 = 8,388,608 bytes. In
// the second text only connect=3 and size=1000 take effect. "stall=x" is not a number, "run=0" is
// refused, "bogus" is an unknown key and a bare "stall" has no '=', so those keep their defaults.
TEST(AgentLimits, TextOverridesOnlyWhatItNamesWell) {
    const pellmark::Limits defaults = pellmark::LimitsFromText("");
    EXPECT_EQ(defaults.connectSeconds, 15);
    EXPECT_EQ(defaults.stallSeconds, 30);
    EXPECT_EQ(defaults.runSeconds, 120);
    EXPECT_EQ(defaults.maxBodyBytes, 8u << 20);
    const auto limits = pellmark::LimitsFromText("connect=3,stall=x,run=0,size=1000,bogus=5,stall");
    EXPECT_EQ(limits.connectSeconds, 3);
    EXPECT_EQ(limits.stallSeconds, defaults.stallSeconds);
    EXPECT_EQ(limits.runSeconds, defaults.runSeconds);
    EXPECT_EQ(limits.maxBodyBytes, 1000u);
}

// A link planted at the flag's name is replaced by an empty file rather than followed, so the file
// it points to keeps "precious".
TEST(AgentFiles, FlagReplacesWhateverStandsAtItsName) {
    testsupport::ScratchFolder scratch;
    const std::string target = scratch / "target";
    const std::string flag = scratch / "Prog_CheckReady";
    testsupport::WriteFile(target, "precious");
    fs::create_symlink(target, flag);

    ASSERT_TRUE(pellmark::CreateEmptyFlag(flag));
    EXPECT_FALSE(fs::is_symlink(flag));
    EXPECT_EQ(fs::file_size(flag), 0u);
    EXPECT_EQ(testsupport::ReadFile(target), "precious");

    // An existing file with content is truncated to zero bytes.
    testsupport::WriteFile(flag, "stale");
    ASSERT_TRUE(pellmark::CreateEmptyFlag(flag));
    EXPECT_EQ(fs::file_size(flag), 0u);

    // When the folder is missing, the call reports failure instead of creating the folders.
    EXPECT_FALSE(pellmark::CreateEmptyFlag(scratch / "missing/folder/flag"));
}

// The 13-byte body keeps its NUL, and the stored file is the body plus "\r\n". When the folder is
// missing, the call returns false and no file content appears.
TEST(AgentFiles, ResultIsTheBodyAndALineEnd) {
    testsupport::ScratchFolder scratch;
    const std::string body("line\0with NUL", 13);
    ASSERT_TRUE(pellmark::WriteResultFile(scratch / "r.txt", "r", body));
    EXPECT_EQ(testsupport::ReadFile(scratch / "r.txt"), body + "\r\n");
    EXPECT_FALSE(pellmark::WriteResultFile(scratch / "missing/r.txt", "r", body));
    EXPECT_EQ(testsupport::ReadFile(scratch / "missing/r.txt"), "");
    // An empty body is stored as the line end alone.
    ASSERT_TRUE(pellmark::WriteResultFile(scratch / "empty.txt", "empty", ""));
    EXPECT_EQ(testsupport::ReadFile(scratch / "empty.txt"), "\r\n");
}

// The names are sorted so that the tests can compare against fixed lists, whatever order the
// directory listing returns.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Temporary = pellmark::ResultFile::Temporary;

// Both kinds of temporary leave the old target in place until Commit. After a commit, the target
// holds the appended text plus "\r\n" and is the only entry in the folder.
TEST(AgentResultFile, AppearsOnlyWhenCommittedInEitherKindOfTemporary) {
    for (const Temporary kind : {Temporary::UnnamedWherePossible, Temporary::Named}) {
        SCOPED_TRACE(kind == Temporary::Named ? "named" : "unnamed");
        testsupport::ScratchFolder scratch;
        const std::string target = scratch / "Prog_CNVTrue.txt";
        testsupport::WriteFile(target, "old\r\n");

        {
            pellmark::ResultFile file(target, "Prog", kind);
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.Append("first "));
            ASSERT_TRUE(file.Append(std::string(300000, 'x')));
            EXPECT_EQ(testsupport::ReadFile(target), "old\r\n") << "the old file stays while the new one is written";
            // Only the named kind shows a second entry while writing. In sorted order it comes
            // first and starts with the prefix's tag.
            if (kind == Temporary::Named) {
                const auto names = Entries(scratch.path());
                ASSERT_EQ(names.size(), 2u);
                EXPECT_EQ(names[0].rfind(pellmark::TemporaryTag("Prog"), 0), 0u) << names[0];
                // The temporary name is a fixed 18 bytes whatever the prefix, which is what the
                // 255-byte name case below relies on.
                EXPECT_EQ(names[0].size(), 18u);
            }
            ASSERT_TRUE(file.Commit());
        }
        EXPECT_EQ(testsupport::ReadFile(target), "first " + std::string(300000, 'x') + "\r\n");
        EXPECT_EQ(Entries(scratch.path()), std::vector<std::string>{"Prog_CNVTrue.txt"});

        // Discarded, or dropped without a commit: the file stays as it was and nothing is left.
        {
            pellmark::ResultFile file(target, "Prog", kind);
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.Append("discarded"));
            // After Discard, Commit fails. Both this block and the one that drops the file without
            // a commit must leave the committed text and no stray temporary.
            file.Discard();
            EXPECT_FALSE(file.Commit());
        }
        {
            pellmark::ResultFile file(target, "Prog", kind);
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.Append("dropped"));
        }
        EXPECT_EQ(testsupport::ReadFile(target), "first " + std::string(300000, 'x') + "\r\n");
        EXPECT_EQ(Entries(scratch.path()), std::vector<std::string>{"Prog_CNVTrue.txt"});
    }
}

// 240 bytes plus "_CNVTrueEng.txt" (15 bytes) gives 255. A temporary named after the target could
// not fit in that limit.
TEST(AgentResultFile, EveryLegalNameCanBeWritten) {
    // The longest result name a file system takes (255 bytes): the temporary name does not grow
    // with it.
    const std::string prefix(240, 'p');
    for (const Temporary kind : {Temporary::UnnamedWherePossible, Temporary::Named}) {
        testsupport::ScratchFolder scratch;
        const std::string target = scratch / (prefix + "_CNVTrueEng.txt");
        pellmark::ResultFile file(target, prefix, kind);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Append("body"));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(testsupport::ReadFile(target), "body\r\n");
        EXPECT_EQ(Entries(scratch.path()).size(), 1u);
    }
}

// Removal takes only regular files named with this prefix's tag plus exactly six characters, older
// than the 120 given; one hour past passes that test. Fresh files, other tags, 8- or 5-character
// tails, near-miss names and folders all stay.
TEST(AgentResultFile, ARunRemovesOnlyItsOwnPrefixsOldTemporaries) {
    testsupport::ScratchFolder scratch;
    const std::string own = pellmark::TemporaryTag("Prog_1.2");
    const std::string other = pellmark::TemporaryTag("Messages");
    // The tag differs between prefixes and is the same on each call for one prefix, so a run can
    // recognise only its own leftovers.
    ASSERT_NE(own, other);
    ASSERT_EQ(own, pellmark::TemporaryTag("Prog_1.2"));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        std::string name;
        bool aged;
        bool removed;
    };
    const Case cases[] = {
        {own + "aB3dE6", true, true},
        {own + "fresh1", false, false},  // may belong to an agent that is still running
        {other + "aB3dE6", true, false},
        {own + "toolong7", true, false},
        {own + "short", true, false},
        {"Prog_1.2.ini", true, false},
        {"x" + own.substr(1) + "aB3dE6", true, false},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(scratch / c.name, "partial");
        if (c.aged) fs::last_write_time(scratch / c.name, old);
    }
    // "folder" is six characters and the folder is aged, so only its kind keeps it from removal.
    fs::create_directory(scratch / (own + "folder"));
    fs::last_write_time(scratch / (own + "folder"), old);

    pellmark::RemoveStaleTemporaries(scratch.path(), "Prog_1.2", 120);

    for (const Case& c : cases) EXPECT_EQ(fs::exists(scratch / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(scratch / (own + "folder")));
}

// A 10,000-byte first line is returned whole. A file with no line end is returned whole, and a
// missing file gives an empty string.
TEST(AgentFiles, FirstLineOfAFileIsReadPastItsBuffer) {
    testsupport::ScratchFolder scratch;
    const std::string line(10000, 'm');
    testsupport::WriteFile(scratch / "mark", line + "\r\nsecond");
    EXPECT_EQ(pellmark::FirstLineOfFile(scratch / "mark"), line);
    testsupport::WriteFile(scratch / "bare", "bare");
    EXPECT_EQ(pellmark::FirstLineOfFile(scratch / "bare"), "bare");
    EXPECT_EQ(pellmark::FirstLineOfFile(scratch / "missing"), "");
}

// The line ends at the first CR or LF. A text that starts with CRLF therefore gives an empty first
// line.
TEST(AgentFiles, FirstLineEndsAtCrOrLf) {
    EXPECT_EQ(pellmark::FirstLine("a\r\nb"), "a");
    EXPECT_EQ(pellmark::FirstLine("a\rb"), "a");
    EXPECT_EQ(pellmark::FirstLine("a\nb"), "a");
    EXPECT_EQ(pellmark::FirstLine("abc"), "abc");
    EXPECT_EQ(pellmark::FirstLine("\r\nb"), "");
}

// Index 1 is TEMP, read again at each call. Indexes outside the table, such as 10 and -1, give an
// empty string.
TEST(AgentFolders, TempIsReadAnewAndHighIndexesAreEmpty) {
    testsupport::IsolatedHome home;
    testsupport::ScopedEnv env;
    env.Set("TEMP", "/first");
    EXPECT_EQ(pellmark::GetSpecialFolder(1), "/first");
    env.Set("TEMP", "/second");
    EXPECT_EQ(pellmark::GetSpecialFolder(1), "/second");
    EXPECT_EQ(pellmark::GetSpecialFolder(10), "");
    EXPECT_EQ(pellmark::GetSpecialFolder(-1), "");
}

// A TEMP others may write to: the agent takes the folder of this user that the program takes,
// both when it reads TEMP itself and when the program hands that folder over as its TEMP.
TEST(AgentFolders, ASharedTempGivesTheProgramsFolderOfThisUser) {
    testsupport::IsolatedHome home;
    testsupport::ScopedEnv env;
    const std::string shared = home.root() + "/shared";
    std::filesystem::create_directories(shared);
    // Mode 1777, like /tmp, is sticky and writable by anyone, so TEMP itself is refused and the
    // private "kestrune-<euid>" inside it is expected.
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    env.Set("TEMP", shared);
    // The program's cached TEMP answer is cleared before its lookup so that it reads this TEMP. It
    // is cleared again afterwards so that no later test inherits it.
    kestrune::TempDirCache.clear();
    const std::string program = kestrune::GetSpecialFolder(1);
    kestrune::TempDirCache.clear();
    EXPECT_EQ(program, shared + "/kestrune-" + std::to_string(geteuid()));
    EXPECT_EQ(pellmark::GetSpecialFolder(1), program);
    // Handing the program's folder back as TEMP must yield that same folder, not another
    // "kestrune-<uid>" nested inside it.
    env.Set("TEMP", program);
    EXPECT_EQ(pellmark::GetSpecialFolder(1), program);
}

// Folder mode needs an absolute program path with a real parent folder and answers
// "<parent>\\..\\Settings\\" with backslashes. An empty, bare, relative or root-level path is
// refused. The AppData mode answers under Application Data without needing the path.
TEST(AgentFolders, TheResultFolderNeedsTheProgramsOwnPath) {
    testsupport::IsolatedHome home;
    pellmark::Parameters folderMode{"KV.Kestrune", "Prog", "http://127.0.0.1:1/", "-", ""};
    pellmark::Parameters appDataMode = folderMode;
    appDataMode.locationWord = "AppData";
    struct Case {
        const pellmark::Parameters* parameters;
        std::string executable;
        std::string folder;  // empty: refused
    };
    const Case cases[] = {
        {&folderMode, "/opt/kestrune/Resource/Pellmark", "/opt/kestrune/Resource\\..\\Settings\\"},
        {&folderMode, "", ""},
        {&folderMode, "Pellmark", ""},
        {&folderMode, "Resource/Pellmark", ""},
        {&folderMode, "/Pellmark", ""},
        {&appDataMode, "", home.appData() + "\\KV.Kestrune"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pellmark::ResultFolder(*c.parameters, c.executable), c.folder) << c.executable;
    }
}

TEST(AgentFolders, AnUnknownProgramPathIsRefusedBeforeAnyFileIsTouched) {
    testsupport::IsolatedHome home;
    const pellmark::Parameters parameters{"KV.Kestrune", "Prog", "http://127.0.0.1:1/", "AutoComponents", ""};
    // Checked first, so that a regression cannot make this test write to the root's folder.
    ASSERT_EQ(pellmark::ResultFolder(parameters, ""), "");
    // The stale flag is planted before the run. It survives only if RunAgent stops before touching
    // any file.
    testsupport::WriteFile(home.temp() + "/Prog_CAC_Ready", "");

    // The refusal exit code is expected because the empty program path leaves no result folder.
    EXPECT_EQ(pellmark::RunAgent(parameters, ""), pellmark::kExitRefused);
    EXPECT_TRUE(fs::exists(home.temp() + "/Prog_CAC_Ready")) << "the old flag is not even deleted";
}

}  // namespace
