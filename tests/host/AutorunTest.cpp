// The autostart value: the Run keys of both roots and the desktop's autostart entries that stand
// for them, set, moved and cleared as the autostart mode says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <ctime>

#include "foundation/UniversalProcedures.h"
#include "foundation/core/Guard.h"
#include "foundation/core/MiniReg.h"
#include "host/Autorun.h"
#include "host/FrameInclude.h"
#include "host/IncludeModules.h"
#include "platform/Executable.h"
#include "platform/FileSystem.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace kestrune;
using platform::RegistryRoot;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The Exec value read back as a launcher reads it: the string escapes first, then the line is
// split into arguments by the quoting rules, then "%%" becomes "%" in each argument.
std::vector<std::string> ParseExec(const std::string& value) {
    // The first pass undoes the desktop entry's string escapes: \s, \n, \t and \r give their
    // characters, any other escaped character stands for itself, and a backslash at the very end
    // is kept as it is.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const char next = value[++i];
        // An escape other than the four named ones gives the next character alone. So the entry
        // text \\" first becomes \", and the quoting pass below then makes a plain quote of it.
        unescaped += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    // The second pass splits the unescaped line into arguments at unquoted spaces, tabs and
    // newlines. Inside quotes a backslash takes the next character literally.
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false, inArgument = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (inQuotes) {
            if (c == '"') inQuotes = false;
            else if (c == '\\' && i + 1 < unescaped.size()) current += unescaped[++i];
            else current += c;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            // Only an argument that was begun is pushed, so a run of several separators never
            // yields empty arguments.
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            // An opening quote begins an argument even when nothing follows it. So "" gives one
            // empty argument, and a"b c"d stays one argument, ab cd.
            inQuotes = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // An unterminated quote fails the test, but the parse still returns what it gathered, so the
    // caller's comparison shows the damage.
    EXPECT_FALSE(inQuotes) << "unterminated quote in " << value;
    if (inArgument) arguments.push_back(current);
    // The last pass turns each "%%" into one "%" and leaves a lone "%" alone. For example, 100%%
    // becomes 100% and 50% stays 50%.
    for (std::string& argument : arguments) {
        std::string expanded;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            expanded += argument[i];
            if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
        }
        argument = expanded;
    }
    return arguments;
}

// Returns the value of the Exec key, or an empty string when there is none. The search needs a
// newline before "Exec=", so a key on the very first line is not found. The offset 6 skips the six
// characters of "\nExec=". When no newline follows, end is npos and substr takes the rest of the
// text.
std::string ExecLine(const std::string& entry) {
    const auto start = entry.find("\nExec=");
    if (start == std::string::npos) return {};
    const auto end = entry.find('\n', start + 1);
    return entry.substr(start + 6, end - start - 6);
}

// Each test starts with mode 0 and a program path that holds spaces, double quotes and $HOME, so
// the Exec quoting is always exercised. Error codes are collected instead of going to the previous
// handler, which TearDown puts back.
class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        previousHandler_ = SetErrorHandler([this](const std::string& code) { codes_.push_back(code); });
        program_ = home_.root() + "/My \"Apps\" $HOME/KV.Kestrune";
        platform::SetExecutablePathForTesting(program_);
        AutorunMode = 0;
    }
    void TearDown() override {
        platform::SetExecutablePathForTesting("");
        AutorunMode = 0;
        SetErrorHandler(std::move(previousHandler_));
    }
    // The four places the tests inspect, all inside the isolated home: each root's entry file and
    // each root's registry store file.
    std::string userEntry() const { return home_.appData() + "/autostart/KV.Kestrune.desktop"; }
    std::string machineEntry() const { return home_.systemConfig() + "/autostart/KV.Kestrune.desktop"; }
    std::string userStore() const { return home_.registry() + "/HKEY_CURRENT_USER.reg"; }
    std::string machineStore() const { return home_.registry() + "/HKEY_LOCAL_MACHINE.reg"; }
    static bool ValueExists(RegistryRoot root) { return RegValueExists(root, kAutorunValuePath); }

    testsupport::IsolatedHome home_;
    testsupport::ScopedEnv env_;
    MessageBoxRecorder boxes_;
    std::string program_;
    std::vector<std::string> codes_;
    ErrorHandler previousHandler_;
};

// A store that holds the Run key and no values: a header line, then one section for each level of
// the key's path. Clearing a value leaves this text behind, sections included.
constexpr const char* kStoreHeader =
    "KV.Kestrune registry 1\n"
    "[SOFTWARE]\n"
    "[SOFTWARE\\Microsoft]\n"
    "[SOFTWARE\\Microsoft\\Windows]\n"
    "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
    "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n";

// Mode 2 writes into the current user's root and entry, and mode 0 clears them. Both files are
// compared byte for byte.
TEST_F(Autostart, ThisUserValueAndEntryAreSetAndClearedByteExactly) {
    AutorunMode = 2;
    ApplyAutorunMode();

    EXPECT_EQ(ReadFile(userStore()), std::string(kStoreHeader) + "KV.Kestrune=1:" + program_ + "%00\n");
    EXPECT_EQ(ReadFile(userEntry()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=KV.Kestrune\n"
              "Exec=\"" +
                  home_.root() +
                  "/My \\\\\"Apps\\\\\" \\\\$HOME/KV.Kestrune\"\n"
                  "Terminal=false\n");
    EXPECT_EQ(ParseExec(ExecLine(ReadFile(userEntry()))), std::vector<std::string>{program_});
    // Mode 2 leaves the other root untouched, and a successful write keeps the mode as it was set.
    EXPECT_FALSE(ValueExists(RegistryRoot::LocalMachine));
    EXPECT_FALSE(FileExists(machineEntry()));
    EXPECT_EQ(AutorunMode, 2);

    AutorunMode = 0;
    ApplyAutorunMode();

    // Clearing takes the value line out but keeps the key sections, and the entry file is deleted.
    EXPECT_EQ(ReadFile(userStore()), kStoreHeader);
    EXPECT_FALSE(FileExists(userEntry()));
    EXPECT_TRUE(boxes_.calls().empty());
    EXPECT_TRUE(codes_.empty());
}

// The paths cover spaces, both kinds of quotes, backslashes, shell metacharacters, percent signs,
// a tab and a newline, and non-ASCII text.
TEST_F(Autostart, ExecArgumentKeepsAnyPathOneArgument) {
    const std::vector<std::string> paths{
        "/opt/KV.Kestrune/KV.Kestrune",
        "/home/a b/My \"quoted\" 'single' dir/KV.Kestrune",
        "/x/back\\slash/\\\\two/KV.Kestrune",
        "/x/$HOME `id` 50% 100%%/KV.Kestrune",
        "/x/tab\there/line\nfeed/KV.Kestrune",
        "/x/;|&<>*?#()~=[]/KV.Kestrune",
        "/x/Программы/KV.Kestrune",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto value = DesktopExecArgument(path);
        ASSERT_TRUE(value.has_value());
        // Control characters must reach the line only as escapes, never raw, or the entry's line
        // structure would break.
        EXPECT_EQ(value->find_first_of("\n\t\r"), std::string::npos);
        // The argument alone, and the Exec line of the whole entry text, must each parse back to
        // exactly the one original path.
        EXPECT_EQ(ParseExec(*value), std::vector<std::string>{path});
        EXPECT_EQ(ParseExec(ExecLine(*AutostartEntryText(path))), std::vector<std::string>{path});
    }
    // Bytes that a desktop entry cannot carry make no entry at all.
    for (const std::string& path :
         {std::string("/x/bell\a/KV"), std::string("/x/\x7f/KV"), std::string("/x/\xff\xfe/KV")}) {
        EXPECT_FALSE(DesktopExecArgument(path).has_value());
        EXPECT_FALSE(AutostartEntryText(path).has_value());
    }
}

// Going from mode 2 to mode 1 writes the value and entry into the machine root and removes them
// from the user root.
TEST_F(Autostart, AllUsersValueMovesTheOldThisUserValueAway) {
    AutorunMode = 2;
    ApplyAutorunMode();
    ASSERT_TRUE(FileExists(userEntry()));

    AutorunMode = 1;
    ApplyAutorunMode();

    EXPECT_EQ(ReadFile(machineStore()), std::string(kStoreHeader) + "KV.Kestrune=1:" + program_ + "%00\n");
    // The machine's entry is the same text that AutostartEntryText makes for the program path.
    EXPECT_EQ(ReadFile(machineEntry()), *AutostartEntryText(program_));
    EXPECT_FALSE(ValueExists(RegistryRoot::CurrentUser));
    EXPECT_FALSE(FileExists(userEntry()));
    EXPECT_EQ(AutorunMode, 1);

    // And back: this user's value takes the place of the old all-users one.
    AutorunMode = 2;
    ApplyAutorunMode();
    EXPECT_TRUE(ValueExists(RegistryRoot::CurrentUser));
    EXPECT_TRUE(FileExists(userEntry()));
    EXPECT_FALSE(ValueExists(RegistryRoot::LocalMachine));
    EXPECT_FALSE(FileExists(machineEntry()));
    EXPECT_TRUE(boxes_.calls().empty());
    EXPECT_TRUE(codes_.empty());
}

// A start applies the mode more than once: a value and an entry that stand as they should are
// not written again; one that differs is.
TEST_F(Autostart, AValueAndEntryThatStandAlreadyAreNotWrittenAgain) {
    // Mode 1 is checked against the machine store and entry, and mode 2 against the user's.
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const RegistryRoot root = mode == 1 ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
        const std::string store = root == RegistryRoot::LocalMachine ? machineStore() : userStore();
        const std::string entry = root == RegistryRoot::LocalMachine ? machineEntry() : userEntry();
        AutorunMode = mode;
        ApplyAutorunMode();
        // The files' identities are taken before and after a second apply. Equal identities read
        // as "not written again".
        const auto storeBefore = platform::RegularFileIdentity(store);
        const auto entryBefore = platform::RegularFileIdentity(entry);
        ASSERT_TRUE(storeBefore && entryBefore);
        ApplyAutorunMode();
        EXPECT_EQ(platform::RegularFileIdentity(store), storeBefore) << "the value was written again";
        EXPECT_EQ(platform::RegularFileIdentity(entry), entryBefore) << "the entry was written again";

        // An entry with other content, or a value that names another program, is rewritten to the
        // expected text on the next apply.
        WriteFile(entry, "changed");
        ApplyAutorunMode();
        EXPECT_EQ(ReadFile(entry), *AutostartEntryText(program_));
        ASSERT_TRUE(RegWriteString(root, kAutorunValuePath, "/other/KV.Kestrune"));
        ApplyAutorunMode();
        std::string value;
        EXPECT_TRUE(RegReadString(root, kAutorunValuePath, value));
        EXPECT_EQ(value, program_);
        EXPECT_EQ(AutorunMode, mode);
        // Clearing ends each pass, so the next mode starts with nothing in place.
        AutorunMode = 0;
        ApplyAutorunMode();
    }
    EXPECT_TRUE(codes_.empty());
    EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(Autostart, RefusedAllUsersWriteFallsBackToThisUserWithAWarning) {
    // Writes into the named root are refused, so mode 1 cannot write into the machine root.
    env_.Set("KESTRUNE_REGISTRY_DENY_WRITE", "HKEY_LOCAL_MACHINE");
    AutorunMode = 1;
    ApplyAutorunMode();

    // The fallback changes AutorunMode itself to 2 and writes the value and entry for this user.
    EXPECT_EQ(AutorunMode, 2);
    EXPECT_TRUE(ValueExists(RegistryRoot::CurrentUser));
    EXPECT_EQ(ReadFile(userEntry()), *AutostartEntryText(program_));
    EXPECT_FALSE(ValueExists(RegistryRoot::LocalMachine));
    EXPECT_FALSE(FileExists(machineEntry()));
    // Exactly one warning box appears, with the built-in caption and text compared literally.
    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].caption, "Предупреждение...");
    EXPECT_EQ(boxes_.calls()[0].text,
              "Вам запрещен доступ к общим разделам реестра, автозагрузка при старте "
              "включена только для этого пользователя.");
    // Only the system-modal bit is tested, so other flags may be set too.
    EXPECT_EQ(boxes_.calls()[0].flags & kMbSystemModal, kMbSystemModal);
    EXPECT_TRUE(codes_.empty());
}

// The warning's texts are the carrier frame's Label1 as the language made it.
TEST_F(Autostart, FallbackWarningTakesTheCarrierFramesTranslatedTexts) {
    // With the panel installed as IncludePanel, the warning takes its caption from Label1's text
    // and its body from Label1's tooltip.
    TUFrameIncludePanel panel;
    IncludePanel = &panel;
    auto* label = panel.findChild<QWidget*>("FrameUProcedures1")->findChild<QLabel*>("Label1");
    ASSERT_NE(label, nullptr);
    label->setText("Warning...");
    label->setToolTip("Autostart is switched on for this user only.");
    // The short root name HKLM is accepted here, as well as the full name in the test above.
    env_.Set("KESTRUNE_REGISTRY_DENY_WRITE", "HKLM");
    AutorunMode = 1;
    ApplyAutorunMode();
    // IncludePanel is reset before the panel is destroyed at the end of the test.
    IncludePanel = nullptr;

    ASSERT_EQ(boxes_.calls().size(), 1u);
    EXPECT_EQ(boxes_.calls()[0].caption, "Warning...");
    EXPECT_EQ(boxes_.calls()[0].text, "Autostart is switched on for this user only.");
    EXPECT_EQ(AutorunMode, 2);
}

// An all-users entry that cannot be written takes its registry value back and falls back too.
TEST_F(Autostart, AllUsersEntryThatCannotBeWrittenLeavesNoValueBehind) {
    // A plain file where the autostart folder belongs makes the machine entry impossible to
    // create.
    WriteFile(home_.systemConfig() + "/autostart", "a file where the folder should be");
    AutorunMode = 1;
    ApplyAutorunMode();

    EXPECT_FALSE(ValueExists(RegistryRoot::LocalMachine));
    EXPECT_TRUE(ValueExists(RegistryRoot::CurrentUser));
    EXPECT_TRUE(FileExists(userEntry()));
    EXPECT_EQ(AutorunMode, 2);
    // The fallback warns once, as it does for a refused registry write.
    EXPECT_EQ(boxes_.calls().size(), 1u);
}

// No box may claim that autostart is on for this user when that write failed as well.
TEST_F(Autostart, FallbackThatFailsTooIsReportedAndShowsNoBox) {
    // Both roots are refused, so the fallback fails as well.
    env_.Set("KESTRUNE_REGISTRY_DENY_WRITE", "HKLM,HKCU");
    AutorunMode = 1;
    ApplyAutorunMode();

    EXPECT_EQ(codes_, std::vector<std::string>{"UIF.015-02"});
    EXPECT_TRUE(boxes_.calls().empty());
    // The mode stays at 1, not 2, and no entry is left in either place.
    EXPECT_EQ(AutorunMode, 1);
    EXPECT_FALSE(FileExists(userEntry()));
    EXPECT_FALSE(FileExists(machineEntry()));
}

TEST_F(Autostart, ClearingRemovesValuesAndEntriesOfBothRoots) {
    // Stale values in both roots and stale entries in both places, all pointing elsewhere, are
    // cleared by mode 0 regardless of their content.
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        ASSERT_TRUE(RegWriteString(root, kAutorunValuePath, "/old/KV.Kestrune"));
    }
    WriteFile(userEntry(), "old");
    WriteFile(machineEntry(), "old");
    // An entry left without its value goes too.
    AutorunMode = 0;
    ApplyAutorunMode();
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) EXPECT_FALSE(ValueExists(root));
    EXPECT_FALSE(FileExists(userEntry()));
    EXPECT_FALSE(FileExists(machineEntry()));

    // A second clear, with no value left in either root, still deletes an entry file that is
    // present.
    WriteFile(userEntry(), "stale");
    ApplyAutorunMode();
    EXPECT_FALSE(FileExists(userEntry()));
    EXPECT_TRUE(codes_.empty());
}

// Modes 5, -1 and 3 fall outside 0 to 2: the store keeps its bytes, no entry appears and the mode
// is not corrected.
TEST_F(Autostart, UnknownModeChangesNothing) {
    ASSERT_TRUE(RegWriteString(RegistryRoot::CurrentUser, kAutorunValuePath, "/old/KV.Kestrune"));
    const std::string before = ReadFile(userStore());
    for (int mode : {5, -1, 3}) {
        AutorunMode = mode;
        ApplyAutorunMode();
        EXPECT_EQ(AutorunMode, mode);
    }
    EXPECT_EQ(ReadFile(userStore()), before);
    EXPECT_FALSE(FileExists(userEntry()));
    EXPECT_FALSE(FileExists(machineEntry()));
}

// Every start takes the value out of both Run keys, with its entries and the autostart settings.
TEST(AutostartAtStart, AStartRemovesOldValuesEntriesAndSettings) {
    // The program is started whole with mode 0 ("0" first on the command line), after stale
    // values, entries and a settings file have been planted.
    hosttest::ScratchProgram program;
    const auto& home = program.home();
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
        ASSERT_TRUE(RegWriteString(root, kAutorunValuePath, "/old/KV.Kestrune"));
    WriteFile(home.appData() + "/autostart/KV.Kestrune.desktop", "old");
    WriteFile(home.systemConfig() + "/autostart/KV.Kestrune.desktop", "old");
    // Only the program's own entry is removed; another program's entry in the same folder keeps
    // its content.
    WriteFile(home.appData() + "/autostart/Other.desktop", "kept");
    WriteFile(program.app() + "/Settings/UARSettings.ini", "[Settings]\r\n");

    EXPECT_EQ(program.Start({"0", "Prog", "2.0", "English"}), 0);

    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
        EXPECT_FALSE(RegValueExists(root, kAutorunValuePath));
    EXPECT_FALSE(FileExists(home.appData() + "/autostart/KV.Kestrune.desktop"));
    EXPECT_FALSE(FileExists(home.systemConfig() + "/autostart/KV.Kestrune.desktop"));
    EXPECT_EQ(ReadFile(home.appData() + "/autostart/Other.desktop"), "kept");
    EXPECT_FALSE(FileExists(program.app() + "/Settings/UARSettings.ini"));
    EXPECT_TRUE(program.boxes().empty());
}

// The stores are read and parsed once each for the whole start, however often the start asks
// them (the special folders, the autostart value before and after its removal): those an earlier
// run left, and those changed a moment before the start.
TEST(AutostartAtStart, AStartReadsEachStoreOnce) {
    // One pass backdates both stores' modification time by an hour, and the other leaves them just
    // written.
    for (const bool changedJustNow : {false, true}) {
        SCOPED_TRACE(changedJustNow ? "stores changed just now" : "stores an earlier run left");
        hosttest::ScratchProgram program;
        for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
            ASSERT_TRUE(RegWriteString(root, kAutorunValuePath, "/old/KV.Kestrune"));
            // A large unrelated value must come through the start's changes whole, as checked
            // after the start.
            ASSERT_TRUE(RegWriteString(root, "Software\\Other\\Value", std::string(100000, 'x')));
            const std::string store = platform::RegistryStoreFile(root);
            // UTIME_OMIT leaves the access time as it is, and the modification time is set to an
            // hour before now.
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
            if (!changedJustNow) {
                ASSERT_EQ(utimensat(AT_FDCWD, store.c_str(), times, 0), 0);
            }
        }
        EXPECT_EQ(program.Start({"0", "Prog", "2.0", "English"}), 0);
        // Two reads mean one for each root's store over the whole start.
        EXPECT_EQ(platform::RegistryRunCountsForTesting().storeReads, 2);
        for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
            EXPECT_FALSE(RegValueExists(root, kAutorunValuePath));
            std::string kept;
            EXPECT_TRUE(RegReadString(root, "Software\\Other\\Value", kept));
            EXPECT_EQ(kept.size(), 100000u);
        }
        // The registry notice handler is cleared before the next pass starts a new program.
        platform::SetRegistryNoticeHandler({});
    }
}

// Another program holds both stores' locks for good. The start waits for them once in all (the
// first change of the autostart value), every later change fails at once, and the settings
// window the caller asked for comes up after that one wait; the values stay as they were.
TEST(AutostartAtStart, HeldStoreLocksHoldTheSettingsWindowBackByOneBoundedWaitAtMost) {
    hosttest::ScratchProgram program;
    std::vector<int> holders;
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        ASSERT_TRUE(RegWriteString(root, kAutorunValuePath, "/old/KV.Kestrune"));
        const std::string lock = platform::RegistryStoreFile(root) + ".lock";
        holders.push_back(open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_GE(holders.back(), 0);
        ASSERT_EQ(flock(holders.back(), LOCK_EX | LOCK_NB), 0);
    }
    // The lock wait is set to 300 while the hook is in scope, which keeps the one wait bounded.
    const testsupport::ScopedHook<int> wait(platform::SetRegistryLockWaitForTesting, 300);
    int waitsAtTheWindow = -1;
    // When the settings window goes modal, the count of lock waits so far is recorded, then Cancel
    // is clicked.
    program.WhenModal("FormSettings", [&](QWidget* window) {
        waitsAtTheWindow = platform::RegistryRunCountsForTesting().lockWaits;
        // Cancel reloads the settings and applies the autostart mode once more.
        auto* cancel = window->findChild<QPushButton*>("ButtonCancel");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    // Mode 1 with a URL makes the start show the settings window.
    EXPECT_EQ(program.Start({"1", "Prog", "2.0", "English", "", "http://127.0.0.1:9/"}), 0);
    EXPECT_EQ(waitsAtTheWindow, 1) << "the window came up after " << waitsAtTheWindow << " waits";
    // Cancel's reapplying of the mode adds no second wait.
    EXPECT_EQ(platform::RegistryRunCountsForTesting().lockWaits, 1);
    // Closing the descriptors releases the locks. Both old values are still present, since no
    // write got through.
    for (const int holder : holders) close(holder);
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
        EXPECT_TRUE(RegValueExists(root, kAutorunValuePath));
    platform::SetRegistryNoticeHandler({});
}

}  // namespace
