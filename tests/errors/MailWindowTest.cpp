// The report and review mail driven through the error window's components, against a real SMTPS
// server on 127.0.0.1: what arrives, which account sends it, which box is shown, what happens to
// the error log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <thread>

#include "errors/ErrorProcessor.h"
#include "errors/MailCurl.h"
#include "errors/MailSender.h"
#include "errors/ReportMail.h"
#include "errors/UFormError.h"
#include "foundation/ModalWindows.h"
#include "foundation/URegInA.h"
#include "foundation/UnitVAR.h"
#include "foundation/UniversalProcedures.h"
#include "foundation/core/ProgramValues.h"
#include "language/LangProcessor.h"
#include "language/pack/LanguagePack.h"
#include "platform/Clock.h"
#include "platform/Executable.h"
#include "tests/errors/MailTestServer.h"
#include "tests/support/TestSupport.h"

namespace kestrune {
namespace {

using mailtest::ParseMail;
using mailtest::SmtpsServer;
namespace fs = std::filesystem;

// The error window itself, reached by its component names.
struct ErrorWindow {
    // Held by value, so every ErrorWindow is a new window: nothing typed, shown or disabled
    // carries over between the cases of a loop.
    TUFormError window;
    // Finds children by object name. As the tests fill them, 1 and 2 are the report page's
    // nickname and address, and 3 and 4 are the review page's. Each lookup gives null if the name
    // is not found, so these names must match the window's components.
    QLineEdit* edit(int n) { return window.findChild<QLineEdit*>(QString("LabeledEdit%1").arg(n)); }
    QPlainTextEdit* memo3() { return window.findChild<QPlainTextEdit*>("Memo3"); }
    QPlainTextEdit* memo4() { return window.findChild<QPlainTextEdit*>("Memo4"); }
    // pages() and sendingPage() let a test check which page is current after a send.
    QTabWidget* pages() { return window.findChild<QTabWidget*>("PageControl1"); }
    QWidget* sendingPage() { return window.findChild<QWidget*>("NTCTabSheet4"); }
    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(name); }
    // Its y position is checked after a report has been sent.
    QWidget* helpFrame() { return window.findChild<QWidget*>("UFrameHlpBtn1"); }
};

struct AccountConfig {
    int port = 0;  // 0: the section is left out
    std::string user;
    std::string password;
};

// Fixed system rows, so that a review body can be compared whole. The PC SysInfo entry holds CRLFs
// of its own and arrives as three body lines. The two strings after the row list do not appear in
// the review body that this file expects.
const MailSystemRows kRows{"08/12/2026 [23:46:16]",
                           {"Program = KV.Kestrune 1.0.3 [English]", "WinVersion = 6.1.7601", "User = tester",
                            "PC = BOX", "PC SysInfo:\r\n          ProcessorType: 586\r\nOS worked = 01:00:00"},
                           "Program worked = 00:00:05",
                           "=================================================\r\n Version \"01.00\""};

class MailWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(app_ / "Resource");
        // With the executable inside app_, Resource/Mail.ini and ErrorLog/Error.Log are both
        // looked up in this test's scratch folder.
        platform::SetExecutablePathForTesting(app_ / "KV.Kestrune");
        // Values from an earlier test are cleared before the ones the mails read are set below.
        ResetProgramValuesForTesting();
        ProductName = "KV.Kestrune";
        VersionTag = "1.0.3";
        // The review's recipient, as a feedback start's P6 gives it; a report goes to the
        // maker's address of the settings file.
        AuthorAddress = "author@example.org";
        // Defaults to a run that had an error, so a review carries the log unless a test clears
        // this.
        ErrorOccurred = true;
        // Replaces the live system rows with kRows, so mail bodies do not depend on the machine.
        SetMailSystemRowsSource([] { return kRows; });
        // Short limits, so the cases against a server that never answers end within them.
        SetMailTimeLimitsForTesting({2000, 5000});
        // The windows speak the language of their layouts here, whatever ran before.
        CurrentLanguage = "Russian";
        // Loads the language after CurrentLanguage is set, which makes the box texts expected
        // below Russian.
        LoadLanguage();
    }
    // Every seam set in SetUp is put back to its default value, so later tests see the program's
    // own behaviour.
    void TearDown() override {
        SetMailTimeLimitsForTesting({});
        SetMailSystemRowsSource({});
        platform::SetExecutablePathForTesting("");
        ResetProgramValuesForTesting();
    }

    // Builds Mail.ini from two account configs and a CA bundle. The [TLS] section is always
    // written, even with an empty bundle. [Report] is written only when reportAddress_ holds a
    // value, and an empty string still writes an empty Address line.
    void WriteSettings(const AccountConfig& first, const AccountConfig& second, const std::string& caBundle) {
        std::string text = "; test accounts\n";
        const AccountConfig* accounts[] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
            if (!accounts[i]->port) continue;
            text += "[Account" + std::to_string(i + 1) +
                    "]\nHost=127.0.0.1\nPort=" + std::to_string(accounts[i]->port) + "\nUser=" + accounts[i]->user +
                    "\nPassword=" + accounts[i]->password + "\nSender=" + accounts[i]->user + "@sender.example\n";
        }
        text += "[TLS]\nCABundle=" + caBundle + "\n";
        if (reportAddress_) text += "[Report]\nAddress=" + *reportAddress_ + "\n";
        testsupport::WriteFile(app_ / "Resource/Mail.ini", text);
    }
    // Both accounts point at the same server but log in as different users. The user the server
    // records tells which account delivered.
    void WriteSettings(const SmtpsServer& server) {
        WriteSettings({server.port(), "first", "first-pass"}, {server.port(), "second", "second-pass"},
                      server.caFile());
    }

    std::string LogPath() const { return app_ / "ErrorLog/Error.Log"; }
    void WriteLog(const std::string& text) const { testsupport::WriteFile(LogPath(), text); }

    // Reads the calls that the current recorder has collected.
    const std::vector<MessageBoxCall>& boxes() const { return recorder_->calls(); }
    // emplace destroys the old recorder and builds a new one, so only boxes shown after this call
    // are counted.
    void ClearBoxes() { recorder_.emplace(); }
    // One line per box: kind, text and caption. Used as the failure message when a count does not
    // match.
    std::string BoxTexts() const {
        std::string all;
        for (const MessageBoxCall& box : boxes()) all += box.kind + ": " + box.text + " / " + box.caption + "\n";
        return all;
    }

    testsupport::IsolatedHome home_;
    testsupport::ScratchFolder app_;
    // Engaged from the start: while a recorder exists, boxes are recorded rather than shown. The
    // minimised-window test resets it to get the real box.
    std::optional<MessageBoxRecorder> recorder_{std::in_place};
    // The maker's address that WriteSettings puts in [Report]; nullopt: no such section.
    std::optional<std::string> reportAddress_ = "maker@example.org";
};

// Every line ends in CRLF, the last one included, because each mail body compared here ends that
// way.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

TEST_F(MailWindowTest, ReportArrivesWithExactBodyAndHeaders) {
    SmtpsServer server;
    WriteSettings(server);
    // Lines that begin with ".", plus the lines ".." and ".", are the ones an SMTP transfer must
    // dot-stuff. The decoded body expects them unchanged, so they survive the round trip. The
    // non-ASCII text tests quoted-printable.
    WriteLog(
        "=================================================\r\n.line that begins with a dot\r\n"
        "Ошибка в работе: äöü = 100%\r\n..\r\n.\r\n");
    ErrorWindow w;
    w.edit(1)->setText(QString::fromUtf8("Вася"));
    w.edit(2)->setText("vasya@example.org");
    w.memo3()->setPlainText(QString::fromUtf8("Шаг первый\n.второй с точкой"));

    // Reads the report entries from the window and mails the log plus them. The resulting box is
    // shown over this window.
    SendReportFromWindow(w.window);

    // Expected body: the log as written (its own first line is a separator), then a separator,
    // nickname, address, a blank line, "Text: " and the memo split at its line break.
    const std::vector<std::string> body = {"=================================================",
                                           ".line that begins with a dot",
                                           "Ошибка в работе: äöü = 100%",
                                           "..",
                                           ".",
                                           "=================================================",
                                           "NickName: Вася",
                                           "E-Mail: vasya@example.org",
                                           "",
                                           "Text: ",
                                           "Шаг первый",
                                           ".второй с точкой"};
    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u) << BoxTexts();
    EXPECT_EQ(mails[0].user, "first");
    EXPECT_EQ(mails[0].from, "first@sender.example");
    // The maker's address of the settings file, whatever the run's recipient was before.
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"maker@example.org"});
    // The send leaves the maker's address in AuthorAddress as well as using it as the recipient.
    EXPECT_EQ(AuthorAddress, "maker@example.org");

    const auto mail = ParseMail(mails[0].data);
    EXPECT_EQ(mailtest::DecodeQuotedPrintable(mail.body), Joined(body));
    EXPECT_EQ(mail.Header("From"), "\"KV.Kestrune 1.0.3\" <first@sender.example>");
    EXPECT_EQ(mail.Header("To"), "<maker@example.org>");
    EXPECT_EQ(mail.Header("Subject"), "Error log");
    EXPECT_EQ(mail.Header("MIME-Version"), "1.0");
    EXPECT_EQ(mail.Header("Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(mail.Header("Content-Transfer-Encoding"), "quoted-printable");
    EXPECT_TRUE(std::regex_match(
        mail.Header("Date"),
        std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d [+-]\d{4})")))
        << mail.Header("Date");
    EXPECT_TRUE(std::regex_match(mail.Header("Message-ID"), std::regex(R"(<[0-9a-f]{32}@sender\.example>)")))
        << mail.Header("Message-ID");
    // 7-bit clean, with short lines: nothing for a relay to mangle.
    for (unsigned char c : mails[0].data) ASSERT_LT(c, 0x80);
    // Walks each CRLF-ended line of the raw message. Its length without the CRLF must not exceed
    // 78.
    std::size_t start = 0;
    for (std::size_t end; (end = mails[0].data.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 78u);

    ASSERT_EQ(boxes().size(), 1u);
    // The box belongs to the window, is system-modal with the information icon, and has a single
    // translated OK button.
    EXPECT_EQ(boxes()[0].owner, &w.window);
    EXPECT_EQ(boxes()[0].kind, "info");
    EXPECT_EQ(boxes()[0].text, "Отчет об ошибке отправлен, спасибо за сотрудничество.");
    EXPECT_EQ(boxes()[0].caption, "Информация...");
    EXPECT_EQ(boxes()[0].flags, kMbSystemModal | kMbIconInformation);
    EXPECT_EQ(boxes()[0].extras.buttonTexts, std::vector<std::string>{"ОК"});
    EXPECT_EQ(boxes()[0].extras.details, "");
    EXPECT_FALSE(fs::exists(LogPath()));
    // A delivered report removes Error.Log and, since the folder is then empty, the ErrorLog
    // folder too. Compare LogFolderStaysWhenItHoldsOtherFiles.
    EXPECT_FALSE(fs::exists(app_ / "ErrorLog"));
    // The window showed the sending page and cannot send a second time.
    EXPECT_EQ(w.pages()->currentWidget(), w.sendingPage());
    // The help frame's y position after the window has switched to the sending page.
    EXPECT_EQ(w.helpFrame()->y(), 350);
    EXPECT_FALSE(w.button("Button5")->isEnabled());
}

TEST_F(MailWindowTest, ReviewWithoutLogCarriesTheHeaderBlockAndNoBlankLine) {
    SmtpsServer server;
    WriteSettings(server);
    // No error in this run, so the review carries no log. The body starts at the separator and
    // "REVIEW", and the kRows header block follows.
    ErrorOccurred = false;
    ProductName = "Кестрюн";
    ErrorWindow w;
    w.edit(3)->setText("Nick");
    w.edit(4)->setText("nick@example.org");
    w.memo4()->setPlainText(QString::fromUtf8("Хорошая программа"));

    SendReviewFromWindow(w.window);

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u) << BoxTexts();
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"author@example.org"}) << "the caller's, not the maker's";
    const auto mail = ParseMail(mails[0].data);
    // Unlike the report, no blank line separates the address from "Text: ". The PC SysInfo row
    // splits at its CRLFs into three lines.
    EXPECT_EQ(mailtest::DecodeQuotedPrintable(mail.body),
              Joined({"=================================================", "REVIEW", "08/12/2026 [23:46:16]",
                      "Program = KV.Kestrune 1.0.3 [English]", "WinVersion = 6.1.7601", "User = tester", "PC = BOX",
                      "PC SysInfo:", "          ProcessorType: 586", "OS worked = 01:00:00",
                      "=================================================", "NickName: Nick", "E-Mail: nick@example.org",
                      "Text: ", "Хорошая программа"}));
    EXPECT_EQ(mail.Header("Subject"), "Review");
    // "Кестрюн 1.0.3" as an encoded word.
    EXPECT_EQ(mail.Header("From"), "=?UTF-8?B?0JrQtdGB0YLRgNGO0L0gMS4wLjM=?= <first@sender.example>");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Отзыв о программе отправлен, спасибо за сотрудничество.");
}

// The Date header is the local clock's time, read through its seam.
TEST_F(MailWindowTest, TheDateHeaderReadsTheLocalClock) {
    SmtpsServer server;
    WriteSettings(server);
    // The local-time seam gives a fixed broken-down time. The Date header is built from it, not
    // from the machine's clock.
    platform::SetLocalTimeForTesting([] {
        std::tm time = testsupport::AsTm({2027, 3, 5, 7, 4, 9});
        time.tm_isdst = -1;  // whatever the test machine's zone says of that day
        return time;
    });
    // The guard puts the seam back even when an ASSERT leaves the test early.
    const auto restoreClock = qScopeGuard([] { platform::SetLocalTimeForTesting({}); });
    ErrorWindow w;
    w.edit(3)->setText("Nick");
    w.edit(4)->setText("nick@example.org");
    w.memo4()->setPlainText("Fine");

    SendReviewFromWindow(w.window);

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u) << BoxTexts();
    const std::string date = ParseMail(mails[0].data).Header("Date");
    // Only the weekday, day and time are compared. The zone offset that follows depends on the
    // machine's time zone.
    EXPECT_EQ(date.substr(0, 25), "Fri, 05 Mar 2027 07:04:09") << date;
}

// The second account takes over whenever the first fails, a failed connection included.
TEST_F(MailWindowTest, SecondAccountDeliversWhenTheFirstFails) {
    SmtpsServer server;
    struct Case {
        const char* name;
        AccountConfig first;
    };
    // The first account fails in three ways: a wrong password, a port where nothing listens, and
    // no [Account1] section at all. In each, the second account is expected to deliver.
    const Case cases[] = {
        {"first login refused", {server.port(), "first", "wrong-pass"}},
        {"first server cannot be reached", {mailtest::ClosedPort(), "first", "first-pass"}},
        {"first account not configured", {0, "", ""}},
    };
    // The server is shared by all cases, so its received count grows by one per case.
    std::size_t delivered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        WriteSettings(c.first, {server.port(), "second", "second-pass"}, server.caFile());
        // The log is written again each case, because the previous delivery deleted it.
        WriteLog("old entry\r\n");
        ErrorWindow w;
        SendReportFromWindow(w.window);

        const auto mails = server.Received();
        ASSERT_EQ(mails.size(), ++delivered) << BoxTexts();
        EXPECT_EQ(mails.back().user, "second");
        EXPECT_EQ(ParseMail(mails.back().data).Header("From"), "\"KV.Kestrune 1.0.3\" <second@sender.example>");
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].kind, "info");
        EXPECT_FALSE(fs::exists(LogPath()));
    }
}

TEST_F(MailWindowTest, FailureShowsOneErrorBoxAndKeepsTheLog) {
    SmtpsServer server;
    // Accepts connections and never answers, so a send to it ends only at the mail time limits set
    // in SetUp.
    mailtest::SilentListener silent;
    struct Case {
        const char* name;
        MailKind kind;
        AccountConfig first, second;
        std::string expectedText;
    };
    // clang-format off
    const Case cases[] = {
        {"both logins refused", MailKind::Report, {server.port(), "first", "bad"}, {server.port(), "second", "bad"},
         "Ошибка при попытке отправки отчета."},
        {"closed port, then a silent server", MailKind::Review, {mailtest::ClosedPort(), "first", "first-pass"},
         {silent.port(), "second", "second-pass"}, "Ошибка при попытке отправки отзыва, попробуйте повторить позже."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        WriteSettings(c.first, c.second, server.caFile());
        WriteLog("entry to keep\r\n");
        ErrorWindow w;
        // Filled for both kinds, so the review case has text to send.
        w.memo4()->setPlainText("text");
        if (c.kind == MailKind::Report) SendReportFromWindow(w.window);
        else SendReviewFromWindow(w.window);

        // Nothing reached the real server: in the first case both logins were refused, and in the
        // second it was never contacted.
        EXPECT_TRUE(server.Received().empty());
        ASSERT_EQ(boxes().size(), 1u) << BoxTexts();
        EXPECT_EQ(boxes()[0].kind, "error");
        EXPECT_EQ(boxes()[0].text, c.expectedText);
        EXPECT_EQ(boxes()[0].caption, "Ошибка...");
        EXPECT_EQ(boxes()[0].flags, kMbSystemModal | kMbIconError);
        // A failed send leaves the log byte for byte as it was.
        EXPECT_EQ(testsupport::ReadFile(LogPath()), "entry to keep\r\n");
    }
}

// Without libcurl (it is loaded only when a mail is sent) the Send fails like any failed send:
// one failure box naming the cause for each account, the log and the user's text kept.
TEST_F(MailWindowTest, WithoutTheMailLibraryTheSendFailsAndKeepsEverything) {
    // The destructor restores the default library name even when an ASSERT returns early.
    struct ResetLibrary {
        ~ResetLibrary() { SetMailCurlLibraryForTesting(""); }
    } reset;
    // The send's attempt to load this library name fails. Nothing before the send tries to load
    // it.
    SetMailCurlLibraryForTesting("libkestrune-no-such-curl.so.4");
    SmtpsServer server;
    WriteSettings(server);
    WriteLog("entry to keep\r\n");
    ErrorWindow w;
    w.memo4()->setPlainText("my text");
    testing::internal::CaptureStderr();
    SendReportFromWindow(w.window);
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ(boxes().size(), 1u) << BoxTexts();
    EXPECT_EQ(boxes()[0].kind, "error");
    EXPECT_EQ(boxes()[0].text, "Ошибка при попытке отправки отчета.");
    const std::string port = std::to_string(server.port());
    // Each of the two accounts is tried and named with its host and port. stderr gets the English
    // note, the box the Russian one.
    for (const std::string account : {"[Account1]", "[Account2]"}) {
        // On stderr in English, in the box in the window's language (Russian here).
        const std::string where = account + " 127.0.0.1:" + port + ": ";
        EXPECT_NE(err.find(where + "the mail library could not be loaded"), std::string::npos) << err;
        EXPECT_NE(boxes()[0].extras.details.find(where + "не удалось загрузить почтовую библиотеку"), std::string::npos)
            << boxes()[0].extras.details;
    }
    // The details hold the program's own note, never the library's error text.
    EXPECT_EQ(boxes()[0].extras.details.find("no-such-curl"), std::string::npos) << "no library text is shown";
    // No connection was opened, because the transfer could not start without the library.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(testsupport::ReadFile(LogPath()), "entry to keep\r\n");
    EXPECT_EQ(w.memo4()->toPlainText(), "my text");
}

// Addresses and the sender's name come from the command line and the settings file: a line
// break in one of them must not become an SMTP command or a header. A report without the maker's
// address, or without a settings file, is not sent either: it would reach nobody.
TEST_F(MailWindowTest, RefusedSendsReachNoServer) {
    SmtpsServer server;
    struct Case {
        const char* name;
        MailKind kind;
        std::string author, product;
        // nullopt writes no [Report] section, while "" writes an empty Address line. Both cases
        // must be refused.
        std::optional<std::string> reportAddress;
        bool settings;
    };
    const std::string maker = "maker@example.org";
    // clang-format off
    const Case cases[] = {
        {"review recipient with an injected command", MailKind::Review,
         "author@example.org>\r\nRCPT TO:<evil@attacker.example", "KV.Kestrune", maker, true},
        {"review recipient with a bare LF", MailKind::Review, "author@example.org\nBcc: evil@attacker.example",
         "KV.Kestrune", maker, true},
        // A bare CR ends no line of the settings file: it stays inside the value.
        {"maker's address with an injected command", MailKind::Report, "author@example.org", "KV.Kestrune",
         "maker@example.org>\rRCPT TO:<evil@attacker.example>", true},
        {"maker's address with a second recipient", MailKind::Report, "author@example.org", "KV.Kestrune",
         "maker@example.org, evil@attacker.example", true},
        {"no maker's address", MailKind::Report, "author@example.org", "KV.Kestrune", std::nullopt, true},
        {"an empty maker's address", MailKind::Report, "author@example.org", "KV.Kestrune", "", true},
        {"product name with an injected header", MailKind::Report, "author@example.org",
         "KV.Kestrune\r\nBcc: evil@attacker.example", maker, true},
        {"no settings file", MailKind::Report, "author@example.org", "KV.Kestrune", maker, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        AuthorAddress = c.author;
        ProductName = c.product;
        reportAddress_ = c.reportAddress;
        // The file is removed before each case, so the "no settings file" case really has none.
        // The others write it again.
        fs::remove(app_ / "Resource/Mail.ini");
        if (c.settings) WriteSettings(server);
        WriteLog("entry to keep\r\n");
        ErrorWindow w;
        w.memo4()->setPlainText("text");
        // The send's result is kept to check that every one of these cases reports failure.
        const bool sent = c.kind == MailKind::Report ? SendReportFromWindow(w.window) : SendReviewFromWindow(w.window);

        EXPECT_FALSE(sent);
        ASSERT_EQ(boxes().size(), 1u) << BoxTexts();
        EXPECT_EQ(boxes()[0].kind, "error");
        EXPECT_TRUE(fs::exists(LogPath()));
    }
    // After all cases, the server saw no connection and no recipient offered. Each refusal
    // happened before any transfer began.
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(server.RecipientsOffered().empty());
}

TEST_F(MailWindowTest, AcceptedMessageIsNotSentAgainWhenTheConnectionBreaksAfterwards) {
    mailtest::ServerOptions options;
    // The test server drops the connection after the message data. The mail still counts as
    // delivered: one mail, one info box, no second attempt.
    options.dropAfterData = true;
    SmtpsServer server(options);
    WriteSettings(server);
    WriteLog("entry\r\n");
    ErrorWindow w;
    SendReportFromWindow(w.window);
    EXPECT_EQ(server.Received().size(), 1u);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].kind, "info");
}

TEST_F(MailWindowTest, LogFolderStaysWhenItHoldsOtherFiles) {
    SmtpsServer server;
    WriteSettings(server);
    WriteLog("entry\r\n");
    // A second file in the log folder keeps the folder from being removed when Error.Log is.
    testsupport::WriteFile(app_ / "ErrorLog/other.txt", "x");
    ErrorWindow w;
    w.memo4()->setPlainText("text");
    SendReviewFromWindow(w.window);
    ASSERT_EQ(server.Received().size(), 1u);
    EXPECT_FALSE(fs::exists(LogPath()));
    // Only Error.Log is deleted. The other file, and so the folder, stay.
    EXPECT_TRUE(fs::exists(app_ / "ErrorLog/other.txt"));
}

// A delivered mail deletes the error log only when the mail carried it.
TEST_F(MailWindowTest, LogIsDeletedOnlyWhenTheMailCarriedIt) {
    SmtpsServer server;
    WriteSettings(server);
    // The calling program's log, kept outside the ErrorLog folder.
    const std::string callerLog = app_ / "caller.log";
    struct Case {
        const char* name;
        MailKind kind;
        bool reporterMode;
        bool errorOccurred;
        bool logDeleted;
    };
    // This program's log is deleted only when it was mailed: in a report outside reporter mode, or
    // in a review after an error. In reporter mode the body carries the caller's log instead, and
    // this program's log stays.
    const Case cases[] = {
        {"report of this program's log", MailKind::Report, false, true, true},
        {"report for a calling program", MailKind::Report, true, true, false},
        {"review carrying the log", MailKind::Review, false, true, true},
        {"review without an error in this run", MailKind::Review, false, false, false},
    };
    std::size_t delivered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        ReporterMode = c.reporterMode;
        ErrorOccurred = c.errorOccurred;
        // ExternalErrorLogPath is set only in reporter mode, so the other cases cannot pick up the
        // caller's file.
        ExternalErrorLogPath = c.reporterMode ? callerLog : "";
        WriteLog("own entry\r\n");
        testsupport::WriteFile(callerLog, "caller entry\r\n");
        ErrorWindow w;
        w.memo4()->setPlainText("text");
        if (c.kind == MailKind::Report) SendReportFromWindow(w.window);
        else SendReviewFromWindow(w.window);

        const auto mails = server.Received();
        ASSERT_EQ(mails.size(), ++delivered) << BoxTexts();
        const std::string body = mailtest::DecodeQuotedPrintable(ParseMail(mails.back().data).body);
        EXPECT_EQ(body.find("own entry") != std::string::npos, c.logDeleted) << body;
        EXPECT_EQ(body.find("caller entry") != std::string::npos, c.reporterMode) << body;
        EXPECT_EQ(fs::exists(LogPath()), !c.logDeleted);
        // The caller's log is never deleted, whichever case ran.
        EXPECT_TRUE(fs::exists(callerLog));
    }
}

TEST_F(MailWindowTest, SendingPageIsPaintedBeforeTheTransferAndSendsOnce) {
    SmtpsServer server;
    WriteSettings(server);
    ErrorWindow w;
    // Switches to the report page; then show() makes the window paint.
    w.window.Button4Click();
    w.window.show();
    // Counts the paint events of the sending page. It returns false, so painting itself goes on.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    w.sendingPage()->installEventFilter(&counter);
    int paintsBeforeBox = -1;
    bool buttonEnabledAtBox = true;
    // Replaces the recorder's handler for this test and is restored afterwards. At box time it
    // records how many paints have happened and whether Send is still enabled.
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxCall&) {
        paintsBeforeBox = counter.paints;  // nothing paints between the transfer and the box
        buttonEnabledAtBox = w.button("Button5")->isEnabled();
        return kIdOk;
    });

    QPushButton* send = w.button("Button5");
    QTest::mouseClick(send, Qt::LeftButton);
    // The first click disables Send before the transfer, so this click reaches a disabled button
    // and sends nothing.
    QTest::mouseClick(send, Qt::LeftButton);  // a second press sends nothing

    SetMessageBoxHandler(previous);
    // A count above zero means the sending page was painted before the box, and by the comment in
    // the handler also before the transfer.
    EXPECT_GT(paintsBeforeBox, 0);
    EXPECT_FALSE(buttonEnabledAtBox);
    EXPECT_EQ(server.Received().size(), 1u);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// The same mail through the real error window and its Send buttons.
TEST_F(MailWindowTest, RealErrorWindowMailsTheReportAndTheReview) {
    SmtpsServer server;
    WriteSettings(server);
    {
        WriteLog("entry of the real window\r\n");
        TUFormError window;
        window.findChild<QLineEdit*>("LabeledEdit1")->setText("Nick");
        window.findChild<QPlainTextEdit*>("Memo3")->setPlainText("what happened");
        // Button4Click opens the report page and Button5Click sends from it, the same path a
        // user's clicks take.
        window.Button4Click();
        window.Button5Click();
    }
    {
        // No error in this run, so the review carries no log. The report has already deleted it
        // anyway.
        ErrorOccurred = false;
        TUFormError window;
        // The review layout puts Memo4 and Button6 in reach.
        window.ShowReviewLayout();
        window.findChild<QPlainTextEdit*>("Memo4")->setPlainText(QString::fromUtf8("отзыв"));
        window.Button6Click();
    }
    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 2u) << BoxTexts();
    const std::string report = mailtest::DecodeQuotedPrintable(ParseMail(mails[0].data).body);
    EXPECT_EQ(ParseMail(mails[0].data).Header("Subject"), "Error log");
    // rfind with position 0 tests that the report body starts with the log.
    EXPECT_EQ(report.rfind("entry of the real window\r\n", 0), 0u) << report;
    EXPECT_NE(report.find("NickName: Nick\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Text: \r\nwhat happened\r\n"), std::string::npos) << report;
    EXPECT_EQ(ParseMail(mails[1].data).Header("Subject"), "Review");
    const std::string review = mailtest::DecodeQuotedPrintable(ParseMail(mails[1].data).body);
    EXPECT_NE(review.find("Text: \r\nотзыв\r\n"), std::string::npos) << review;
    // Two boxes, one per send, in the order the mails went out.
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0].text, "Отчет об ошибке отправлен, спасибо за сотрудничество.");
    EXPECT_EQ(boxes()[1].text, "Отзыв о программе отправлен, спасибо за сотрудничество.");
    EXPECT_FALSE(fs::exists(LogPath()));
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// The mail needs no widget: a window that is nothing but the three things the mail asks for.
struct PlainMailWindow : MailWindow {
    // Records each result the send hands back to the window, with its notes.
    struct Result {
        MailKind kind;
        bool sent;
        std::vector<MailNote> details;
    };
    MailEntries report, review;
    std::function<void()> whenSendingShown;
    int sendingShown = 0;
    std::vector<Result> results;

    // Gives the stored entries for the asked kind, report or review.
    MailEntries Entries(MailKind kind) const override { return kind == MailKind::Report ? report : review; }
    // Counts the calls and runs the optional hook, so a test can look at the server's state at
    // that moment.
    void ShowSendingPage() override {
        ++sendingShown;
        if (whenSendingShown) whenSendingShown();
    }
    // Only records the result. This window shows no box, which is why the recorder stays empty.
    void ShowMailResult(MailKind kind, bool sent, const std::vector<MailNote>& details) override {
        results.push_back({kind, sent, details});
    }
};

// A calling program that writes its log in Windows-1251 gets its Russian text mailed readable.
TEST_F(MailWindowTest, CallersWindows1251LogArrivesReadable) {
    SmtpsServer server;
    WriteSettings(server);
    // Reporter mode makes the report carry the log at ExternalErrorLogPath instead of this
    // program's own.
    ReporterMode = true;
    ExternalErrorLogPath = app_ / "caller.log";
    // "Ошибка: файл не найден" and "Готово" in Windows-1251.
    testsupport::WriteFile(ExternalErrorLogPath,
                           "\xCE\xF8\xE8\xE1\xEA\xE0: \xF4\xE0\xE9\xEB \xED\xE5 "
                           "\xED\xE0\xE9\xE4\xE5\xED\r\n\xC3\xEE\xF2\xEE\xE2\xEE\r\n");
    PlainMailWindow window;
    window.report = {"Вася", "vasya@example.org", "текст"};
    bool connectedBeforeSendingPage = true;
    // Taken when the sending page is shown. It is expected false: the page is shown before any
    // connection is made.
    window.whenSendingShown = [&] { connectedBeforeSendingPage = server.Connections() > 0; };

    EXPECT_TRUE(SendReportFromWindow(window));

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u);
    const std::string body = mailtest::DecodeQuotedPrintable(ParseMail(mails[0].data).body);
    // The converted caller's log comes first, then the separator and the "Error log" heading of
    // the system block.
    EXPECT_EQ(body.rfind("Ошибка: файл не найден\r\nГотово\r\n=================================================\r\n"
                         "Error log\r\n",
                         0),
              0u)
        << body;
    EXPECT_NE(body.find("NickName: Вася\r\nE-Mail: vasya@example.org\r\n\r\nText: \r\nтекст\r\n"), std::string::npos);
    EXPECT_EQ(window.sendingShown, 1);
    EXPECT_FALSE(connectedBeforeSendingPage);
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_TRUE(window.results[0].sent);
    EXPECT_EQ(window.results[0].kind, MailKind::Report);
    EXPECT_TRUE(boxes().empty());  // boxes are the window's business
}

// The calling program's name comes from its command line in Windows-1251 too: the From header and
// the "Program =" row of the program's own system rows carry it readable, as its log is.
TEST_F(MailWindowTest, CallersWindows1251NameArrivesReadable) {
    SmtpsServer server;
    WriteSettings(server);
    // Clearing the source makes the send build the program's own system rows, whose "Program ="
    // row is checked below.
    SetMailSystemRowsSource({});
    ReporterMode = true;
    ProductName = "\xCA\xE5\xF1\xF2\xF0\xFE\xED";  // "Кестрюн" in Windows-1251
    // English, so the Program row ends in "[English]".
    CurrentLanguage = "English";
    PlainMailWindow window;
    window.report = {"Nick", "nick@example.org", "text"};

    EXPECT_TRUE(SendReportFromWindow(window));

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u);
    const auto mail = ParseMail(mails[0].data);
    // "Кестрюн 1.0.3" as an encoded word of its UTF-8 text.
    EXPECT_EQ(mail.Header("From"), "=?UTF-8?B?0JrQtdGB0YLRgNGO0L0gMS4wLjM=?= <first@sender.example>");
    const std::string body = mailtest::DecodeQuotedPrintable(mail.body);
    EXPECT_NE(body.find("\r\nProgram = Кестрюн 1.0.3 [English]\r\n"), std::string::npos) << body;
    // The whole decoded body must be valid UTF-8, not just the two lines checked.
    EXPECT_TRUE(langpack::IsValidUtf8(body)) << body;
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_TRUE(window.results[0].sent);
}

// No-break spaces, line and paragraph separators reach the mail as they were written.
TEST_F(MailWindowTest, TextsReachTheMailUnchanged) {
    SmtpsServer server;
    WriteSettings(server);
    // The three characters held as UTF-8 bytes, so they can be joined into plain std::string
    // texts.
    const std::string nbsp = "\xC2\xA0", lineSep = "\xE2\x80\xA8", paraSep = "\xE2\x80\xA9";
    WriteLog("a" + nbsp + "b" + lineSep + "c" + paraSep + "d\r\n");
    ErrorWindow w;
    w.edit(1)->setText(QString::fromStdString("Ва" + nbsp + "ся"));
    w.edit(2)->setText("vasya@example.org");
    // The "\n" in the memo splits it into two body lines; the line separator does not. For
    // example, "one", no-break space, "two", line separator, "three\nfour" arrives as two lines,
    // the first keeping both special characters.
    w.memo3()->setPlainText(QString::fromStdString("one" + nbsp + "two" + lineSep + "three\nfour"));
    w.window.Button4Click();
    w.window.Button5Click();

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u) << BoxTexts();
    EXPECT_EQ(
        mailtest::DecodeQuotedPrintable(ParseMail(mails[0].data).body),
        Joined({"a" + nbsp + "b" + lineSep + "c" + paraSep + "d", std::string(49, '='), "NickName: Ва" + nbsp + "ся",
                "E-Mail: vasya@example.org", "", "Text: ", "one" + nbsp + "two" + lineSep + "three", "four"}));
}

// Opens a pipe for writing when a reader still waits on it after a while, so that a read that
// blocks ends the test with a failure instead of hanging it.
class PipeRescuer {
public:
    // The helper thread polls done_ up to 100 times, 50 ms apart, so it waits about 5 s. It then
    // opens the path for writing without blocking. On a FIFO such an open succeeds only when a
    // reader is waiting, and that open is what lets the waiting reader go on.
    explicit PipeRescuer(std::string path)
        : thread_([this, path = std::move(path)] {
              for (int i = 0; i < 100 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (done_) return;
              const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) {
                  // A successful open means a reader was stuck. Closing at once gives that reader
                  // end of file.
                  rescued_ = true;
                  ::close(fd);
              }
          }) {}
    ~PipeRescuer() { Stop(); }
    // Sets done_, waits for the thread and reports whether a rescue happened. A second call from
    // the destructor finds the thread already joined.
    bool Stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return rescued_;
    }

private:
    // Atomic because the helper thread and the test thread both touch these flags.
    std::atomic<bool> done_{false};
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

// "Error.Log" replaced by a folder, a pipe or a huge file: every Send ends in its box at once.
TEST_F(MailWindowTest, AnErrorLogThatIsNoOrdinaryFileEndsInItsBox) {
    SmtpsServer server;
    WriteSettings(server);
    std::string overLong;
    // Builds at least 150000 bytes of numbered lines, each with 60 dots and a CRLF, to go past the
    // mail's log limit.
    for (int i = 0; overLong.size() < 150000; ++i)
        overLong += "entry line " + std::to_string(i) + std::string(60, '.') + "\r\n";
    enum class Log { Folder, Pipe, OverLong };
    struct Case {
        const char* name;
        Log log;
        MailKind kind;
        bool errorOccurred;
        bool sent;
    };
    const Case cases[] = {
        {"report, folder", Log::Folder, MailKind::Report, true, false},
        {"report, pipe", Log::Pipe, MailKind::Report, true, false},
        {"review after an error, folder", Log::Folder, MailKind::Review, true, false},
        {"review after an error, pipe", Log::Pipe, MailKind::Review, true, false},
        // Without an error in this run the log is not read at all.
        {"review without an error, pipe", Log::Pipe, MailKind::Review, false, true},
        {"report, over-long", Log::OverLong, MailKind::Report, true, true},
        {"review after an error, over-long", Log::OverLong, MailKind::Review, true, true},
    };
    std::size_t delivered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        // A fresh, empty ErrorLog folder per case, so a folder, pipe or file from the case before
        // is gone.
        fs::remove_all(app_ / "ErrorLog");
        fs::create_directories(app_ / "ErrorLog");
        if (c.log == Log::Folder) fs::create_directories(LogPath());
        if (c.log == Log::Pipe) {
            // A FIFO in place of the log, which blocks any reader that opens it until a writer
            // appears.
            ASSERT_EQ(::mkfifo(LogPath().c_str(), 0600), 0);
        }
        if (c.log == Log::OverLong) WriteLog(overLong);
        ErrorOccurred = c.errorOccurred;
        ErrorWindow w;
        w.memo4()->setPlainText("text");
        // The rescuer starts just before the send. A send that opened the pipe for reading would
        // otherwise wait forever.
        PipeRescuer rescuer(LogPath());
        const bool mailed =
            c.kind == MailKind::Report ? SendReportFromWindow(w.window) : SendReviewFromWindow(w.window);
        // false means no reader was stuck on the pipe while the send ran.
        EXPECT_FALSE(rescuer.Stop()) << "the Send waited on the pipe";

        EXPECT_EQ(mailed, c.sent);
        ASSERT_EQ(boxes().size(), 1u) << BoxTexts();
        EXPECT_EQ(boxes()[0].kind, c.sent ? "info" : "error");
        if (!c.sent) {
            EXPECT_NE(boxes()[0].extras.details.find("Error.Log"), std::string::npos);
        }
        const auto mails = server.Received();
        // delivered grows only for the cases that send.
        ASSERT_EQ(mails.size(), delivered += c.sent ? 1 : 0);
        if (c.log == Log::OverLong) {
            // The newest entries, in whole lines, within the limit; the log stays for a later mail.
            const std::string body = mailtest::DecodeQuotedPrintable(ParseMail(mails.back().data).body);
            // The part of the body before the first separator is the mailed log.
            const std::string head = body.substr(0, body.find(std::string(49, '=')));
            EXPECT_EQ(head.rfind("entry line 0.", 0), 0u);
            // The mailed log must be a prefix of the written one, at most kErrorLogMailLimit bytes
            // and within 100 bytes of it.
            EXPECT_LE(head.size(), kErrorLogMailLimit);
            EXPECT_GT(head.size(), kErrorLogMailLimit - 100);
            EXPECT_EQ(overLong.rfind(head, 0), 0u) << "whole lines from the start";
            // The long log is not cut on disk. It stays whole after the mail.
            EXPECT_EQ(testsupport::ReadFile(LogPath()), overLong);
        }
        if (c.log == Log::Pipe && c.sent) {
            const std::string body = mailtest::DecodeQuotedPrintable(ParseMail(mails.back().data).body);
            // Without an error the log is not read, so the body starts straight at the separator
            // and the nickname.
            EXPECT_EQ(body.rfind(std::string(49, '=') + "\r\nNickName: ", 0), 0u) << body;
        }
        // The path is still there afterwards, as a file, folder or FIFO.
        EXPECT_TRUE(fs::exists(LogPath()) || fs::is_fifo(LogPath()));
    }
}

// An account that cannot be used or fails is named, with its key, in the failure box and on stderr:
// on stderr in English, in the box in the window's language, the names and values as written.
TEST_F(MailWindowTest, WhatFailedIsNamedInTheBoxAndOnStderr) {
    SmtpsServer server;
    const std::string account2 = "[Account2]\n";
    const std::string good = "User=first\nPassword=first-pass\nSender=first@sender.example\n";
    const std::string port = "Port=" + std::to_string(server.port()) + "\n";
    struct Case {
        const char* name;
        std::optional<std::string> settings;
        std::vector<std::string> named;  // in English
        std::vector<std::string> shown;  // in Russian
        // The default [Report] section added to every settings text. The last two cases replace
        // it: one with nothing, one with an address holding a control character.
        std::string report = "[Report]\nAddress=maker@example.org\n";
    };
    const std::string login = "[Account1] 127.0.0.1:" + std::to_string(server.port()) + ": ";
    // The CA case's note starts with the section, key and quoted path of the bundle that does not
    // exist.
    const std::string ca = "[TLS] CABundle: \"" + (app_ / "nowhere.pem") + "\" ";
    // clang-format off
    const Case cases[] = {
        {"no host", "[Account1]\n" + port + good, {"[Account1] Host: missing", "[Account2] is not configured"},
         {"[Account1] Host: не указан", "[Account2]: учётная запись не настроена"}},
        {"bad port", "[Account1]\nHost=127.0.0.1\nPort=46five\n" + good,
         {"[Account1] Port: \"46five\" is not a number from 1 to 65535"},
         {"[Account1] Port: \"46five\" не является числом от 1 до 65535"}},
        {"host with a blank", "[Account1]\nHost=127.0.0.1 x\n" + port + good, {"[Account1] Host: \"127.0.0.1 x\" is not"},
         {"[Account1] Host: \"127.0.0.1 x\" не является"}},
        // A control character of the file is shown as \xNN, never as itself.
        {"host with a control character", "[Account1]\nHost=127.0.0.1\x1b[2J\n" + port + good,
         {"[Account1] Host: \"127.0.0.1\\x1b[2J\" is not"}, {"[Account1] Host: \"127.0.0.1\\x1b[2J\" не является"}},
        {"sender with a control character", "[Account1]\nHost=127.0.0.1\n" + port +
             "User=first\nPassword=first-pass\nSender=first\x07\x9b@sender.example\n",
         {"[Account1] Sender: \"first\\x07\\x9b@sender.example\" is not a plain mail address"},
         {"[Account1] Sender: \"first\\x07\\x9b@sender.example\" не является простым почтовым адресом"}},
        {"missing CA file", "[Account1]\nHost=127.0.0.1\n" + port + good + "[TLS]\nCABundle=" + (app_ / "nowhere.pem") + "\n",
         {ca + "is no readable file"}, {ca + "не является файлом"}},
        {"no settings file", std::nullopt, {"no readable mail settings file", "Resource/Mail.ini"},
         {"нет файла настроек почты", "Resource/Mail.ini"}},
        {"login refused", "[Account1]\nHost=127.0.0.1\n" + port + "User=first\nPassword=bad\nSender=first@sender.example\n"
                              "[TLS]\nCABundle=" + server.caFile() + "\n",
         {login + "login refused"}, {login + "вход отклонён"}},
        // Without the maker's address the accounts are not even tried.
        {"no maker's address", "[Account1]\nHost=127.0.0.1\n" + port + good,
         {"[Report] Address: missing (the maker's address that error reports go to)"},
         {"[Report] Address: не указан (адрес автора, на который отправляются отчёты об ошибках)"}, ""},
        {"maker's address with a control character", "[Account1]\nHost=127.0.0.1\n" + port + good,
         {"[Report] Address: \"maker\\x1b[2J@example.org\" is not a plain mail address"},
         {"[Report] Address: \"maker\\x1b[2J@example.org\" не является простым почтовым адресом"},
         "[Report]\nAddress=maker\x1b[2J@example.org\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case runs in both languages. stderr is always checked against the English notes,
        // the box against the language in use.
        for (const char* language : {"Russian", "English"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + language);
            CurrentLanguage = language;
            ClearBoxes();
            fs::remove(app_ / "Resource/Mail.ini");
            // With no settings text, no file is written, and that gives the "no settings file"
            // case.
            if (c.settings) testsupport::WriteFile(app_ / "Resource/Mail.ini", *c.settings + c.report);
            ErrorWindow w;
            testing::internal::CaptureStderr();
            SendReportFromWindow(w.window);
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].kind, "error");
            const bool english = language == std::string("English");
            for (const std::string& shown : english ? c.named : c.shown)
                EXPECT_NE(boxes()[0].extras.details.find(shown), std::string::npos) << boxes()[0].extras.details;
            for (const std::string& named : c.named) EXPECT_NE(err.find(named), std::string::npos) << err;
            // Control characters from the file never appear raw on stderr or in the box. They are
            // shown as \xNN.
            for (const char control : {'\x1b', '\x07'}) {
                EXPECT_EQ(err.find(control), std::string::npos) << err;
                EXPECT_EQ(boxes()[0].extras.details.find(control), std::string::npos) << boxes()[0].extras.details;
            }
            // The passwords written above, "first-pass" among them, must not reach the details.
            EXPECT_EQ(boxes()[0].extras.details.find("pass"), std::string::npos) << "no password is ever shown";
        }
    }
    // Clears the language that the last run set.
    CurrentLanguage.clear();
    // No case reaches a delivery.
    EXPECT_TRUE(server.Received().empty());
}

// The example of the README, copied from it with this server's values put in, delivers.
TEST_F(MailWindowTest, TheReadmesExampleDelivers) {
    mailtest::ServerOptions options;
    // The login the test server accepts, matching the account of the README example.
    options.users = "reports:secret";
    SmtpsServer server(options);
    const std::string readme = testsupport::ReadFile(testsupport::SourceDir() + "/README.md");
    const std::size_t section = readme.find("## Mail accounts");
    ASSERT_NE(section, std::string::npos);
    // The example is the text between the first code fence after the heading and the next fence.
    const std::size_t start = readme.find("```\n", section);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("```", start + 4);
    std::string example = readme.substr(start + 4, end - start - 4);
    // Replaces the first occurrence only. The ASSERT inside the lambda fails the test but only
    // leaves the lambda.
    const auto put = [&](const std::string& from, const std::string& to) {
        const std::size_t at = example.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        example.replace(at, from.size(), to);
    };
    put("smtp.example.org", "127.0.0.1");
    put("Port=465", "Port=" + std::to_string(server.port()));
    put("/path/to/ca.pem", server.caFile());
    // The example must still hold a comment after a value, so this delivery also tests comment
    // handling.
    ASSERT_NE(example.find(" ; "), std::string::npos) << "the example keeps its comments after values";
    testsupport::WriteFile(app_ / "Resource/Mail.ini", example);
    WriteLog("entry\r\n");

    ErrorWindow w;
    SendReportFromWindow(w.window);

    const auto mails = server.Received();
    ASSERT_EQ(mails.size(), 1u) << BoxTexts();
    EXPECT_EQ(mails[0].user, "reports");
    EXPECT_EQ(mails[0].from, "reports@example.org");
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"maker@example.org"});
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].kind, "info");
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// A send that fails keeps what the user typed on screen, with its Send usable, and once the
// server is back the same text goes out. Driven through the real error window's buttons.
TEST_F(MailWindowTest, AFailedSendKeepsTheTextAndTheNextSendDelivers) {
    SmtpsServer server;
    enum class Page { Review, CallersReport, ReportFromTheErrorPage };
    struct Case {
        const char* name;
        Page page;
        const char* memo;
        const char* send;
        const char* subject;
    };
    const Case cases[] = {
        {"review", Page::Review, "Memo4", "Button6", "Review"},
        {"caller's report", Page::CallersReport, "Memo3", "Button5", "Error log"},
        {"report from the error page", Page::ReportFromTheErrorPage, "Memo3", "Button5", "Error log"},
    };
    std::size_t delivered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        // Each page is reached under the mode flags it needs: reporter mode for the caller's
        // report, an error for both report pages.
        ReporterMode = c.page == Page::CallersReport;
        ErrorOccurred = c.page != Page::Review;
        WriteLog("entry\r\n");
        // Both servers are down.
        WriteSettings({mailtest::ClosedPort(), "first", "first-pass"},
                      {mailtest::ClosedPort(), "second", "second-pass"}, server.caFile());
        ErrorWindow w;
        if (c.page == Page::Review) w.window.ShowReviewLayout();
        if (c.page == Page::CallersReport) w.window.ShowReportLayout();
        w.window.show();
        // From the error page, Button4 first leads to the report text.
        if (c.page == Page::ReportFromTheErrorPage) QTest::mouseClick(w.button("Button4"), Qt::LeftButton);
        QPlainTextEdit* memo = w.window.findChild<QPlainTextEdit*>(c.memo);
        QTest::keyClicks(memo, "my text");
        // Adds text with non-ASCII characters directly, after the typed ASCII part.
        memo->insertPlainText(QString::fromUtf8(", мой текст"));
        QTest::mouseClick(w.button(c.send), Qt::LeftButton);

        ASSERT_EQ(boxes().size(), 1u) << BoxTexts();
        EXPECT_EQ(boxes()[0].kind, "error");
        EXPECT_TRUE(w.window.isVisible());
        // A failed report from the error page goes back to the page with ignore and close program.
        // Button4 then brings the typed text back.
        if (c.page == Page::ReportFromTheErrorPage) {
            // Back where ignore and close program are; the report button leads to the text again.
            EXPECT_EQ(w.pages()->currentWidget()->objectName(), "NTCTabSheet1");
            ASSERT_TRUE(w.button("Button4")->isEnabled());
            QTest::mouseClick(w.button("Button4"), Qt::LeftButton);
        }
        EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("my text, мой текст"));
        EXPECT_TRUE(memo->isVisible());
        ASSERT_TRUE(w.button(c.send)->isVisible());
        ASSERT_TRUE(w.button(c.send)->isEnabled());
        EXPECT_EQ(server.Received().size(), delivered);

        // The server is back: the same Send delivers the same text.
        WriteSettings(server);
        QTest::mouseClick(w.button(c.send), Qt::LeftButton);
        const auto mails = server.Received();
        ASSERT_EQ(mails.size(), ++delivered) << BoxTexts();
        EXPECT_EQ(ParseMail(mails.back().data).Header("Subject"), c.subject);
        const std::string body = mailtest::DecodeQuotedPrintable(ParseMail(mails.back().data).body);
        EXPECT_NE(body.find("Text: \r\nmy text, мой текст\r\n"), std::string::npos) << body;
        // Two boxes in order: the failure, then the success.
        ASSERT_EQ(boxes().size(), 2u) << BoxTexts();
        EXPECT_EQ(boxes()[1].kind, "info");
    }
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// The error window whose user minimises it while the transfer holds the program's thread: the
// window system's news of it waits until the thread answers again.
class MinimisedWhileSending : public TUFormError {
public:
    // Shows the sending page as the window normally does, then minimises it: through the native
    // window's states, or through the widget's own showMinimized.
    void ShowSendingPage() override {
        TUFormError::ShowSendingPage();
        if (byWindowSystem) windowHandle()->setWindowStates(Qt::WindowMinimized);
        else showMinimized();
    }
    // true: minimised through the window system; false: by the program.
    bool byWindowSystem = true;
};

// A window minimised while a mail that cannot go out is being sent (a server that accepts and
// never answers) is on screen again when the failure box shows, and stays so after it; what the
// user typed is there with its Send. The real box in the real modal loops.
TEST_F(MailWindowTest, AWindowMinimisedDuringTheSendIsShownAgain) {
    mailtest::SilentListener silent;
    // Both accounts reach a listener that never answers, so the send fails only at the time
    // limits.
    WriteSettings({silent.port(), "first", "first-pass"}, {silent.port(), "second", "second-pass"}, "");
    // Without a recorder the real QMessageBox is shown.
    recorder_.reset();  // the real box
    enum class Page { Review, CallersReport, ReportFromTheErrorPage };
    struct Case {
        const char* name;
        Page page;
        bool byWindowSystem;
        const char* memo;
        const char* send;
    };
    const Case cases[] = {
        {"review, minimised by the window system", Page::Review, true, "Memo4", "Button6"},
        {"review, minimised by the program", Page::Review, false, "Memo4", "Button6"},
        {"caller's report", Page::CallersReport, true, "Memo3", "Button5"},
        {"report from the error page", Page::ReportFromTheErrorPage, true, "Memo3", "Button5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReporterMode = c.page == Page::CallersReport;
        ErrorOccurred = c.page != Page::Review;
        MinimisedWhileSending window;
        window.byWindowSystem = c.byWindowSystem;
        if (c.page == Page::Review) window.ShowReviewLayout();
        if (c.page == Page::CallersReport) window.ShowReportLayout();
        // Normal means visible, and minimised neither in the widget's state nor in the native
        // window's states.
        const auto shownNormally = [&window] {
            return window.isVisible() && !(window.windowState() & Qt::WindowMinimized) &&
                   !(window.windowHandle()->windowStates() & Qt::WindowMinimized);
        };
        bool boxShown = false, normalUnderTheBox = false, normalAfterTheBox = false, textThere = false;
        // The box is closed once it is up, as its user would.
        QTimer boxes;
        boxes.setInterval(10);
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || boxShown) return;
            boxShown = true;
            normalUnderTheBox = shownNormally();
            box->close();
        });
        boxes.start();
        // Runs once the modal loop of ExecModal is going, so the click and the send happen inside
        // that loop.
        QTimer::singleShot(0, &window, [&] {
            if (c.page == Page::ReportFromTheErrorPage) window.Button4Click();
            auto* memo = window.findChild<QPlainTextEdit*>(c.memo);
            QTest::keyClicks(memo, "typed before the send");
            QTest::mouseClick(window.findChild<QPushButton*>(c.send), Qt::LeftButton);
            // qWaitFor keeps processing events until the window is normal again or the deadline
            // passes.
            normalAfterTheBox = QTest::qWaitFor(shownNormally, testsupport::kStateDeadlineMs);
            if (c.page == Page::ReportFromTheErrorPage) window.Button4Click();
            textThere = memo->isVisible() && memo->toPlainText() == "typed before the send" &&
                        window.findChild<QPushButton*>(c.send)->isEnabled();
            // Closing the window ends ExecModal, and with it this case.
            window.close();
        });
        ExecModal(window);
        EXPECT_TRUE(boxShown);
        EXPECT_TRUE(normalUnderTheBox);
        EXPECT_TRUE(normalAfterTheBox);
        EXPECT_TRUE(textThere);
    }
}

}  // namespace
}  // namespace kestrune
