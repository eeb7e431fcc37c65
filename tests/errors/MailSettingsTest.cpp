// The mail settings file: accounts, the CA bundle and what makes an account unusable.
#include <gtest/gtest.h>

#include "errors/MailSettings.h"
#include "tests/support/TestSupport.h"

namespace kestrune {
namespace {

// ParseMailSettings works on text, so no file is needed. Section and key names match whatever
// their case ("[account1]", "USER"), and values lose the blanks around them. Only the first "="
// splits key from value, so " p=ss word " comes out as "p=ss word". CRLF and bare LF lines are
// both read, and a "#" line is skipped like a ";" line.
TEST(MailSettingsTest, ReadsBothAccountsAndTheBundle) {
    const MailSettings settings = ParseMailSettings(
        "; comment\r\n"
        "[account1]\r\n host = smtp.one.example \r\nUSER=one\r\nPassword= p=ss word \r\nSender=one@one.example\r\n"
        "# another comment\n"
        "[Account2]\nHost=127.0.0.1\nPort=2465\nUser=two\nPassword=x\nSender=two@two.example\n"
        "[TLS]\nCABundle=/tmp/ca.pem\n"
        "[Other]\nHost=ignored.example\n");
    // [Account1] has no Port line, so the 465 expected below is the port an account gets when the
    // key is left out.
    const MailAccount& one = settings.accounts[0];
    EXPECT_TRUE(one.usable()) << one.problem;
    EXPECT_EQ(one.host, "smtp.one.example");
    EXPECT_EQ(one.port, 465);
    EXPECT_EQ(one.user, "one");
    EXPECT_EQ(one.password, "p=ss word");
    EXPECT_EQ(one.sender, "one@one.example");
    const MailAccount& two = settings.accounts[1];
    EXPECT_TRUE(two.usable()) << two.problem;
    EXPECT_EQ(two.host, "127.0.0.1");
    EXPECT_EQ(two.port, 2465);
    // CABundle is read from [TLS] even though that section sits between the accounts and an
    // unrelated [Other] section.
    EXPECT_EQ(settings.caBundle, "/tmp/ca.pem");
}

TEST(MailSettingsTest, UnsoundAccountsAreUnusable) {
    // base holds a whole usable account with no Port line, so each case below breaks it with one
    // key. The Host and Sender cases repeat a key that base already set, so they are unusable only
    // because the later value of a key replaces the earlier one.
    const std::string base = "[Account1]\nHost=smtp.example\nUser=u\nPassword=p\nSender=s@example.org\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"no section", ""},
        {"host missing", "[Account1]\nUser=u\nSender=s@example.org\n"},
        {"host with a slash", base + "Host=smtp.example/path\n"},
        {"host with a blank", base + "Host=smtp example\n"},
        {"port zero", base + "Port=0\n"},
        {"port too big", base + "Port=65536\n"},
        {"port not a number", base + "Port=465x\n"},
        {"sender not an address", base + "Sender=nobody\n"},
    };
    // Each case must leave the first account unusable. The SCOPED_TRACE names the case that did
    // not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseMailSettings(c.text).accounts[0].usable());
    }
    // Control: base alone is usable. accounts still has a second entry when only [Account1] is
    // written, and that entry is unusable.
    EXPECT_TRUE(ParseMailSettings(base).accounts[0].usable());
    EXPECT_FALSE(ParseMailSettings(base).accounts[1].usable());
}

// A ";" or "#" after a blank starts a comment; anywhere else it belongs to the value.
TEST(MailSettingsTest, CommentsAfterValues) {
    // Traced through the rule: in "sec;ret#1" no blank comes before either mark, so both stay in
    // the value. In ";secret" the mark follows "=" directly, so it is kept. In "Password= ; only a
    // comment" the comment starts at once, which leaves an empty password.
    const struct {
        const char* line;
        const char* password;
    } cases[] = {
        {"Password=secret ; the shared one", "secret"},
        {"Password=secret\t# tab, then a comment", "secret"},
        {"Password=sec;ret#1", "sec;ret#1"},
        {"Password=;secret", ";secret"},
        {"Password=#secret", "#secret"},
        {"Password= ; only a comment", ""},
        {"Password=two words ;x", "two words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The fixed lines carry comments after Host, Port and Sender, with several blanks before
        // "#" on Port. So every case also checks that those three values drop their comments.
        const MailSettings settings = ParseMailSettings(std::string("[Account1]\nHost=smtp.example ; the host\n"
                                                                    "Port=2465   # not the default\nUser=u\n"
                                                                    "Sender=s@example.org ; who sends\n") +
                                                        c.line + "\n");
        EXPECT_EQ(settings.accounts[0].password, c.password);
        EXPECT_EQ(settings.accounts[0].host, "smtp.example");
        EXPECT_EQ(settings.accounts[0].port, 2465);
        EXPECT_EQ(settings.accounts[0].sender, "s@example.org");
    }
}

// What makes an account unusable is named by its section and key.
TEST(MailSettingsTest, ProblemsNameTheSectionAndTheKey) {
    // rest has no Host, so each case supplies or omits Host itself and triggers exactly one
    // problem.
    const std::string rest = "User=u\nPassword=p\nSender=s@example.org\n";
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"[Account1]\n" + rest, "[Account1] Host: missing"},
        {"[Account1]\nHost=a b\n" + rest, "[Account1] Host: \"a b\" is not a host name or IPv4 address"},
        {"[Account1]\nHost=h\nPort=70000\n" + rest, "[Account1] Port: \"70000\" is not a number from 1 to 65535"},
        {"[Account1]\nHost=h\nUser=u\n", "[Account1] Sender: missing"},
        {"[Account1]\nHost=h\nUser=u\nSender=nobody\n", "[Account1] Sender: \"nobody\" is not a plain mail address"},
        {"[Account1]\nHost=h\nUser=u\tv\nSender=s@example.org\n", "[Account1] User: holds a control character"},
        {"", "[Account1] is not configured (no Host, User or Sender)"},
    };
    // The problem text is compared whole: it names the section and the key, and quotes the refused
    // value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMailSettings(c.text).accounts[0].problem, c.problem);
    }
    // An empty text gives each account a problem under its own section name, here the second one.
    EXPECT_EQ(ParseMailSettings("").accounts[1].problem, "[Account2] is not configured (no Host, User or Sender)");
}

// An editor may save the file as UTF-8 with a byte-order mark: the first section is still read.
TEST(MailSettingsTest, AByteOrderMarkKeepsTheFirstSection) {
    // The mark goes in front of the file's first line, which is a section header or a comment line
    // depending on the case.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string account = "Host=smtp.example\r\nUser=u\r\nPassword=p\r\nSender=s@example.org\r\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"mark, then the section", bom + "[Account1]\r\n" + account},
        {"mark, then a comment", bom + "; accounts\r\n[Account1]\r\n" + account},
        {"mark and LF lines", bom + "[Account1]\nHost=smtp.example\nUser=u\nPassword=p\nSender=s@example.org\n"},
        {"no mark", "[Account1]\r\n" + account},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder and goes through LoadMailSettings, the file path the mark
        // takes in use, not ParseMailSettings.
        testsupport::ScratchFolder dir;
        testsupport::WriteFile(dir / "Mail.ini", c.text);
        const MailSettings settings = LoadMailSettings(dir / "Mail.ini");
        EXPECT_TRUE(settings.accounts[0].usable()) << settings.accounts[0].problem;
        EXPECT_EQ(settings.accounts[0].host, "smtp.example");
    }
}

// The maker's address that reports go to is checked as the senders are; without a usable one
// the problem names the key.
TEST(MailSettingsTest, TheMakersAddressIsReadAndChecked) {
    // Section and key match whatever their case here too, and a trailing comment is cut. With two
    // [Report] sections the later Address wins. A CR inside the value is quoted as \x0d in the
    // problem. reportAddress stays empty whenever the value is refused.
    const struct {
        const char* name;
        std::string text;
        const char* address;
        const char* problem;
    } cases[] = {
        {"given", "[report]\r\n ADDRESS = maker@example.org ; reports\r\n", "maker@example.org", ""},
        {"the last one counts", "[Report]\nAddress=a@example.org\n[Report]\nAddress=b@example.org\n", "b@example.org",
         ""},
        {"no section", "[Account1]\nAddress=maker@example.org\n", "",
         "[Report] Address: missing (the maker's address that error reports go to)"},
        {"empty", "[Report]\nAddress=\n", "",
         "[Report] Address: missing (the maker's address that error reports go to)"},
        {"a CR inside", "[Report]\nAddress=maker@example.org\rRCPT TO:<x@example.org>\n", "",
         "[Report] Address: \"maker@example.org\\x0dRCPT TO:<x@example.org>\" is not a plain mail address"},
        {"a display name", "[Report]\nAddress=Maker <maker@example.org>\n", "",
         "[Report] Address: \"Maker <maker@example.org>\" is not a plain mail address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MailSettings settings = ParseMailSettings(c.text);
        EXPECT_EQ(settings.reportAddress, c.address);
        // reportProblem is optional. MailNoteText renders it as the English text compared here,
        // and no problem compares as "".
        EXPECT_EQ(settings.reportProblem ? MailNoteText(*settings.reportProblem) : "", c.problem);
    }
}

TEST(MailSettingsTest, MissingFileGivesNoUsableAccount) {
    testsupport::ScratchFolder dir;
    // The folder is empty, so Mail.ini does not exist; both accounts are still present, just
    // unusable.
    const MailSettings settings = LoadMailSettings(dir / "Mail.ini");
    EXPECT_FALSE(settings.accounts[0].usable());
    EXPECT_FALSE(settings.accounts[1].usable());
    // A report then names the missing file, as the accounts do, not a missing key.
    ASSERT_TRUE(settings.reportProblem);
    // The missing file is told apart from a missing Address key by the note's id, not by its text.
    EXPECT_EQ(settings.reportProblem->id, MailNoteId::NoSettingsFile);
    EXPECT_TRUE(settings.reportAddress.empty());
}

}  // namespace
}  // namespace kestrune
