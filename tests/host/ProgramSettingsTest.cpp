// The calling program's settings file "Kestrune.ini" across whole starts that name the program:
// what a start carries on its command line is stored, empty values included, and what it does
// not carry is kept as the file stored it for that program.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <map>

#include "errors/ErrorProcessor.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace kestrune;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The [Settings] values of a Kestrune.ini, unquoted.
std::map<std::string, std::string> StoredValues(const std::string& file) {
    std::map<std::string, std::string> values;
    const std::string text = ReadFile(file);
    for (std::size_t start = text.find("[Settings]"); start < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", start), text.size());
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && line.size() > equals + 1 && line[equals + 1] == '"' && line.back() == '"')
            values[line.substr(0, equals)] = line.substr(equals + 2, line.size() - equals - 3);
        start = end + 2;
    }
    return values;
}

class NamedStarts : public ::testing::Test {
protected:
    void SetUp() override {
        // The feedback and report pages are closed as soon as they are up.
        SetErrorWindowRunnerForTesting([this](QDialog& window) {
            ++pages_;
            window.close();
        });
    }
    void TearDown() override { SetErrorWindowRunnerForTesting({}); }

    std::string File(bool applicationData) const {
        return applicationData ? program_.home().appData() + "/KV.Kestrune/Prog/Kestrune.ini"
                               : program_.app() + "/Settings/Kestrune.ini";
    }

    // The settings window of the next start is left with Cancel.
    void CancelTheSettingsWindow() {
        program_.WhenModal("FormSettings", [](QWidget* window) {
            auto* cancel = window->findChild<QPushButton*>("ButtonCancel");
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        });
    }

    hosttest::ScratchProgram program_;
    int pages_ = 0;
};

// A mode-0 start stores both addresses and the icon; feedback, report and settings-window starts
// and one without P5 keep what they do not carry; what a start carries wins, empty included.
TEST_F(NamedStarts, KeepTheStoredValuesTheyDoNotCarry) {
    const std::string v = "http://127.0.0.1:1/v/", m = "http://127.0.0.1:1/m/";
    struct Row {
        const char* label;
        std::vector<std::string> params;
        std::string urlToFile, urlToMsg, icon;  // stored afterwards (icon: IconPatch and CSIconPatch)
        int pages = 0;
    };
    const Row rows[] = {
        {"mode 0 with everything", {"0", "Prog", "2.0", "English", "/p.ico", v, m}, v, m, "/p.ico"},
        {"mode 2: P6 is a mail address", {"2", "Prog", "2.0", "English", "", "author@example.org"}, v, m, "/p.ico", 1},
        {"mode 3: P7 is the caller's log",
         {"3", "Prog", "2.0", "English", "", "x", "/tmp/caller.log"},
         v,
         m,
         "/p.ico",
         1},
        {"no mode: the settings window", {"", "Prog", "2.0", "English"}, v, m, "/p.ico"},
        {"mode 1 carries the version address only",
         {"1", "Prog", "2.0", "English", "", "http://127.0.0.1:1/v2/", "/tmp/caller.log"},
         "http://127.0.0.1:1/v2/",
         m,
         "/p.ico"},
        {"mode 0 carries both addresses, here empty", {"0", "Prog", "2.0", "English", "/q.ico"}, "", "", "/q.ico"},
    };
    for (const bool applicationData : {false, true}) {
        if (applicationData) WriteFile(program_.home().appData() + "/KV.Kestrune/UAUSettings.ini", "");
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(applicationData ? "Application Data mode, " : "program-folder mode, ") +
                         row.label);
            pages_ = 0;
            if (row.params[0].empty() || row.params[0] == "1") CancelTheSettingsWindow();
            EXPECT_EQ(program_.Start(row.params), 0);
            EXPECT_EQ(pages_, row.pages);
            const auto stored = StoredValues(File(applicationData));
            EXPECT_EQ(stored.at("ProName"), "Prog");
            EXPECT_EQ(stored.at("URLtoFile"), row.urlToFile);
            EXPECT_EQ(stored.at("URLtoMSG"), row.urlToMsg);
            EXPECT_EQ(stored.at("IconPatch"), row.icon);
            EXPECT_EQ(stored.at("CSIconPatch"), row.icon);
        }
    }
    EXPECT_TRUE(program_.boxes().empty()) << program_.boxes()[0].text;
}

// Beside the program one file serves every calling program: what it stored for another program
// is not carried over to the one named. A file there that cannot be read is kept as it was.
TEST_F(NamedStarts, KeepOnlyTheNamedProgramsValuesAndNoFileTheyCannotRead) {
    EXPECT_EQ(program_.Start({"0", "Prog", "2.0", "English", "/p.ico", "http://127.0.0.1:1/v/", "m"}), 0);
    EXPECT_EQ(program_.Start({"2", "Other", "1.0", "English"}), 0);
    const auto stored = StoredValues(File(false));
    EXPECT_EQ(stored.at("ProName"), "Other");
    EXPECT_EQ(stored.at("URLtoFile"), "");
    EXPECT_EQ(stored.at("URLtoMSG"), "");
    EXPECT_EQ(stored.at("IconPatch"), "");

    // Beyond the size a settings file may have: it cannot be read.
    const std::string large = ReadFile(File(false)) + "; " + std::string(2 * 1024 * 1024, 'x') + "\r\n";
    WriteFile(File(false), large);
    EXPECT_EQ(program_.Start({"2", "Other", "1.0", "English"}), 0);
    EXPECT_EQ(ReadFile(File(false)), large);
    EXPECT_EQ(pages_, 1) << "the failed read is reported";
}

}  // namespace
