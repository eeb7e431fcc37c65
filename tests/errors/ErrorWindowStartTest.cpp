// Whole starts of the program in this process for the feedback page (mode 2) and the report page
// for a calling program (mode 3), each mailing to a real SMTPS server on 127.0.0.1, a start whose
// settings cannot be written at its end, and one that fails before its language is loaded.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <regex>

#include "errors/ErrorProcessor.h"
#include "errors/MailMessage.h"
#include "errors/MailSender.h"
#include "language/LangProcessor.h"
#include "tests/errors/ErrorFixture.h"
#include "tests/errors/MailTestServer.h"
#include "tests/host/HostTestSupport.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using mailtest::ParseMail;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

class ErrorWindowStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetSystemFactsForTesting(errortest::FixedFacts());
        platform::SetTickCountForTesting([] { return std::uint32_t{5000}; });
        platform::SetLocalTimeForTesting(errortest::FixedLocalTime);
        SetMailTimeLimitsForTesting({5000, 10000});
    }
    void TearDown() override {
        SetMailTimeLimitsForTesting({});
        SetErrorWindowRunnerForTesting({});
        platform::SetSystemFactsForTesting(std::nullopt);
        platform::SetTickCountForTesting({});
        platform::SetLocalTimeForTesting({});
    }
    // The maker's address in [Report] unless it is left out.
    void WriteMailSettings(const mailtest::SmtpsServer& server, bool withMakersAddress = true) {
        testsupport::WriteFile(
            program_.app() + "/Resource/Mail.ini",
            "[Account1]\nHost=127.0.0.1\nPort=" + std::to_string(server.port()) +
                "\nUser=first\nPassword=first-pass\nSender=first@sender.example\n[TLS]\nCABundle=" + server.caFile() +
                "\n" + (withMakersAddress ? "[Report]\nAddress=maker@example.org\n" : ""));
    }
    static std::vector<std::string> SystemRows(const std::string& program) {
        std::vector<std::string> rows = {"05/03/2027 [07:04:09]", "Program = " + program};
        for (const std::string& line : errortest::FixedSystemInfoLines()) rows.push_back(line);
        return rows;
    }
    static void ExpectStandardHeaders(const mailtest::ParsedMail& mail) {
        EXPECT_EQ(mail.Header("MIME-Version"), "1.0");
        EXPECT_EQ(mail.Header("Content-Type"), "text/plain; charset=UTF-8");
        EXPECT_EQ(mail.Header("Content-Transfer-Encoding"), "quoted-printable");
        EXPECT_TRUE(
            std::regex_match(mail.Header("Date"), std::regex(R"(\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4})")))
            << mail.Header("Date");
        EXPECT_TRUE(std::regex_match(mail.Header("Message-ID"), std::regex(R"(<[0-9a-f]{32}@sender\.example>)")));
    }

    hosttest::ScratchProgram program_;
};

TEST_F(ErrorWindowStartTest, ModeThreeMailsTheCallersLogReadable) {
    mailtest::SmtpsServer server;
    WriteMailSettings(server);
    const std::string callerLog = program_.home().root() + "/caller.log";
    // "Ошибка в модуле" and "конец" as a calling program on Windows writes them: Windows-1251.
    testsupport::WriteFile(callerLog,
                           "\xCE\xF8\xE8\xE1\xEA\xE0 \xE2 \xEC\xEE\xE4\xF3\xEB\xE5\r\n\xEA\xEE\xED\xE5\xF6\r\n");
    bool iconShown = false;
    program_.WhenModal("UFormError", [&](QWidget* window) {
        const QPixmap icon = window->findChild<QLabel*>("Image1")->pixmap();
        iconShown = !icon.isNull() && icon.toImage().pixelColor(icon.width() / 2, icon.height() / 2).alpha() > 0;
        window->findChild<QLineEdit*>("LabeledEdit1")->setText(QString::fromUtf8("Вася"));
        window->findChild<QLineEdit*>("LabeledEdit2")->setText("vasya@example.org");
        window->findChild<QPlainTextEdit*>("Memo3")->setPlainText(QString::fromUtf8("Нажал кнопку"));
        window->findChild<QPushButton*>("Button5")->click();
    });

    EXPECT_EQ(program_.Start({"3", "Caller", "2.5", "English", "", "x", callerLog}), 0);

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].user, "first");
    EXPECT_EQ(mails[0].from, "first@sender.example");
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"maker@example.org"});  // the maker's, not P6
    const auto mail = ParseMail(mails[0].data);
    EXPECT_EQ(mail.Header("From"), "\"Caller 2.5\" <first@sender.example>");
    EXPECT_EQ(mail.Header("To"), "<maker@example.org>");
    EXPECT_EQ(mail.Header("Subject"), "Error log");
    ExpectStandardHeaders(mail);
    std::vector<std::string> body = {"Ошибка в модуле", "конец", std::string(49, '='), "Error log"};
    for (const std::string& row : SystemRows("Caller 2.5 [English]")) body.push_back(row);
    for (const char* line : {"=================================================", "NickName: Вася",
                             "E-Mail: vasya@example.org", "", "Text: ", "Нажал кнопку"})
        body.emplace_back(line);
    EXPECT_EQ(mailtest::DecodeQuotedPrintable(mail.body), Joined(body));

    EXPECT_TRUE(iconShown) << "the program's icon in the window";
    ASSERT_EQ(program_.boxes().size(), 1u);
    EXPECT_EQ(program_.boxes()[0].text, "The error report has been sent, thank you for your help.");
    EXPECT_EQ(program_.boxes()[0].caption, "Information...");
    EXPECT_EQ(program_.boxes()[0].extras.buttonTexts, std::vector<std::string>{"OK"});
    EXPECT_TRUE(fs::exists(callerLog));
}

TEST_F(ErrorWindowStartTest, ModeTwoMailsTheReview) {
    mailtest::SmtpsServer server;
    WriteMailSettings(server);
    program_.WhenModal("UFormError", [&](QWidget* window) {
        window->findChild<QLineEdit*>("LabeledEdit3")->setText("Nick");
        window->findChild<QLineEdit*>("LabeledEdit4")->setText("nick@example.org");
        window->findChild<QPlainTextEdit*>("Memo4")->setPlainText(QString::fromUtf8("Хорошая\nпрограмма"));
        window->findChild<QPushButton*>("Button6")->click();
    });

    EXPECT_EQ(program_.Start({"2", "Caller", "2.5", "Russian", "", "author@example.org"}), 0);

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"author@example.org"});
    const auto mail = ParseMail(mails[0].data);
    EXPECT_EQ(mail.Header("From"), "\"Caller 2.5\" <first@sender.example>");
    EXPECT_EQ(mail.Header("To"), "<author@example.org>");
    EXPECT_EQ(mail.Header("Subject"), "Review");
    ExpectStandardHeaders(mail);
    std::vector<std::string> body = {std::string(49, '='), "REVIEW"};
    for (const std::string& row : SystemRows("Caller 2.5 [Russian]")) body.push_back(row);
    for (const char* line : {"=================================================", "NickName: Nick",
                             "E-Mail: nick@example.org", "Text: ", "Хорошая", "программа"})
        body.emplace_back(line);
    EXPECT_EQ(mailtest::DecodeQuotedPrintable(mail.body), Joined(body));

    ASSERT_EQ(program_.boxes().size(), 1u);
    EXPECT_EQ(program_.boxes()[0].text, "Отзыв о программе отправлен, спасибо за сотрудничество.");
    EXPECT_EQ(program_.boxes()[0].extras.buttonTexts, std::vector<std::string>{"ОК"});
}

// Without the maker's address in the settings file a report reaches nobody: nothing goes out,
// the user is told why, and the page stays with its text until the user leaves it.
TEST_F(ErrorWindowStartTest, ModeThreeWithoutTheMakersAddressMailsNothingAndSaysWhy) {
    mailtest::SmtpsServer server;
    WriteMailSettings(server, false);
    bool keptAfterSend = false;
    program_.WhenModal("UFormError", [&](QWidget* window) {
        auto* memo = window->findChild<QPlainTextEdit*>("Memo3");
        memo->setPlainText("what I did");
        window->findChild<QPushButton*>("Button5")->click();
        keptAfterSend = window->isVisible() && memo->toPlainText() == "what I did";
        QTest::keyClick(memo, Qt::Key_Escape);
    });

    testing::internal::CaptureStderr();
    const int status = program_.Start({"3", "Caller", "2.5", "English", "", "x"});
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(keptAfterSend);
    ASSERT_EQ(program_.boxes().size(), 1u);
    EXPECT_EQ(program_.boxes()[0].kind, "error");
    EXPECT_EQ(program_.boxes()[0].text, "The error report could not be sent.");
    const std::string missing = "[Report] Address: missing (the maker's address that error reports go to)";
    EXPECT_EQ(program_.boxes()[0].extras.details, missing);
    EXPECT_NE(err.find("KV.Kestrune: mail: " + missing), std::string::npos) << err;
}

// The caller's report page carries the user's and the computer's names: a user who does not want
// it mailed leaves the page with Esc or the window manager's close, at any time, and the run
// ends as after a Send, with nothing mailed.
TEST_F(ErrorWindowStartTest, TheCallersReportPageIsLeftWithoutAMail) {
    mailtest::SmtpsServer server;
    WriteMailSettings(server);
    struct Case {
        const char* name;
        std::function<void(QWidget* window, QWidget* memo)> leave;
    };
    const Case cases[] = {
        {"Esc", [](QWidget*, QWidget* memo) { QTest::keyClick(memo, Qt::Key_Escape); }},
        {"the window manager's close", [](QWidget* window, QWidget*) { window->windowHandle()->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool left = false;
        program_.WhenModal("UFormError", [&](QWidget* window) {
            auto* memo = window->findChild<QPlainTextEdit*>("Memo3");
            QTest::keyClicks(memo, "half a sentence");
            c.leave(window, memo);
            left = !window->isVisible();
            if (!left) window->close();
        });

        EXPECT_EQ(program_.Start({"3", "Caller", "2.5", "English", "", "x"}), 0);

        EXPECT_TRUE(left);
        EXPECT_EQ(server.Connections(), 0);
        EXPECT_TRUE(program_.boxes().empty());
    }
}

// A calling program on Windows passes its name in Windows-1251: the caption of the review and of
// the report page reads it as the mail of the same run does.
TEST_F(ErrorWindowStartTest, ACallersWindows1251NameReadsRightInTheCaptionAndTheMail) {
    mailtest::SmtpsServer server;
    WriteMailSettings(server);
    const std::string name = "\xCA\xE5\xF1\xF2\xF0\xFE\xED";  // "Кестрюн" in Windows-1251
    struct Case {
        const char* mode;
        const char* memo;
        const char* send;
    };
    const Case cases[] = {{"2", "Memo4", "Button6"}, {"3", "Memo3", "Button5"}};
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string caption;
        program_.WhenModal("UFormError", [&](QWidget* window) {
            caption = window->windowTitle().toStdString();
            window->findChild<QPlainTextEdit*>(c.memo)->setPlainText("text");
            window->findChild<QPushButton*>(c.send)->click();
        });

        EXPECT_EQ(program_.Start({c.mode, name, "2.5", "English", "", "author@example.org"}), 0);

        EXPECT_EQ(caption, "Review of the program Кестрюн...");
        const auto mails = server.Received();
        ASSERT_EQ(mails.size(), ++sent);
        EXPECT_EQ(ParseMail(mails.back().data).Header("From"),
                  EncodeHeaderWord("Кестрюн 2.5") + " <first@sender.example>");
    }
}

// A failure before the language is loaded (here: a stored settings file that is a folder) shows
// the error window in the language of the command line, as every later window speaks it.
TEST_F(ErrorWindowStartTest, AnEarlyFailureSpeaksTheCommandLinesLanguage) {
    fs::create_directories(program_.app() + "/Settings/Kestrune.ini");
    struct Case {
        const char* language;
        std::vector<std::string> texts;  // caption, Label1, Button3, Button4
    };
    const Case cases[] = {
        {"English",
         {"Program error in KV.Kestrune...", "Program error in \"KV.Kestrune\"!", "Ignore", "Report to the author..."}},
        {"Russian",
         {"Ошибка в работе программы KV.Kestrune...", "Ошибка в работе программы \"KV.Kestrune\" !", "Игнорировать",
          "Сообщить автору..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        std::vector<std::vector<std::string>> shown;
        SetErrorWindowRunnerForTesting([&](QDialog& window) {
            const auto text = [&](const char* name) {
                if (auto* label = window.findChild<QLabel*>(name)) return label->text().toStdString();
                return window.findChild<QPushButton*>(name)->text().toStdString();
            };
            shown.push_back({window.windowTitle().toStdString(), text("Label1"), text("Button3"), text("Button4")});
            window.close();
        });

        EXPECT_EQ(program_.Start({"0", "", "", c.language}), 0);

        ASSERT_FALSE(shown.empty()) << "the folder in place of the file is reported";
        EXPECT_EQ(shown[0], c.texts);
    }
}

// Settings that cannot be written at the end of a run fail twice in one chain (the file is not
// made, then it cannot be closed): both are logged, one window is shown.
TEST_F(ErrorWindowStartTest, SettingsThatCannotBeWrittenAtTheEndShowOneWindow) {
    fs::create_directories(program_.app() + "/Settings/Kestrune.ini/blocked");
    std::vector<std::string> shown;
    SetErrorWindowRunnerForTesting([&](QDialog& window) {
        shown.push_back(window.findChild<QLabel*>("Panel2")->text().toStdString());
        window.close();
    });

    EXPECT_EQ(program_.Start({"0", "Prog", "2.0", "English"}), 0);

    const std::string log = testsupport::ReadFile(program_.app() + "/ErrorLog/Error.Log");
    std::size_t entries = 0;
    for (std::size_t at = log.find("Adress = "); at != std::string::npos; at = log.find("Adress = ", at + 1)) ++entries;
    EXPECT_GE(entries, 2u) << log;
    ASSERT_EQ(shown.size(), 1u) << log;
    EXPECT_NE(shown[0].find("URG.003-01"), std::string::npos) << shown[0];
}

}  // namespace
}  // namespace kestrune
