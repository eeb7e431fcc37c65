/*
 * Reads the mail settings, an INI text with the sections Account1, Account2, TLS and Report, into
 * MailSettings. ParseMailSettings walks the text line by line, tracking the current section, and
 * fills the two accounts, the CA bundle path and the report address. Only after the last line does
 * it judge each account with CheckAccount, and then the report address. LoadMailSettings reads the
 * file within a size limit and, when it cannot, gives both accounts and the report the same
 * no-file note. A named CA bundle that is no regular file then marks each account still usable.
 */
#include "errors/MailSettings.h"

#include <algorithm>
#include <charconv>

#include "errors/MailMessage.h"
#include "foundation/core/Printable.h"
#include "platform/AsciiText.h"
#include "platform/Executable.h"
#include "platform/FileSystem.h"

namespace kestrune {

namespace {

// The byte limit handed to the file reader: 64 * 1024 = 65536.
constexpr std::size_t kMailSettingsLimit = 64 * 1024;  // two accounts and a few options

std::string_view Trim(std::string_view text) { return platform::AsciiTrimmed(text, platform::kAsciiSpaces); }

// The value of a line: blanks around it removed, and a comment that a blank introduces cut off.
std::string_view ValueOf(std::string_view text) {
    // The scan starts at 1, so only a ';' or '#' after a blank starts a comment. "pa;ss ;note"
    // keeps "pa;ss", and "key=;x" keeps ";x" whole.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((text[i] == ';' || text[i] == '#') && (text[i - 1] == ' ' || text[i - 1] == '\t')) {
            text = text.substr(0, i);
            break;
        }
    }
    return Trim(text);
}

// A value of the file as the failure box and stderr show it: a control character as \xNN.
std::string Quoted(const std::string& value) { return "\"" + Printable(value) + "\""; }

// problem holds the note's English text, and note holds the id and values it was made from.
void SetProblem(MailAccount& account, MailNote note) {
    account.problem = MailNoteText(note);
    account.note = std::move(note);
}

// The tests run in a fixed order and only the first failure is noted. An account with no host,
// sender and user is not configured rather than missing a host. A section without a port line
// passes the port test, since its validity starts true.
void CheckAccount(MailAccount& account, const std::string& section, const std::string& portText, bool portValid) {
    const std::string where = "[" + section + "]";
    if (account.host.empty() && account.sender.empty() && account.user.empty())
        SetProblem(account, {MailNoteId::NotConfigured, {where}});
    else if (account.host.empty()) SetProblem(account, {MailNoteId::HostMissing, {where}});
    else if (!IsPlainHostName(account.host))
        SetProblem(account, {MailNoteId::HostNotAName, {where, Quoted(account.host)}});
    else if (!portValid) SetProblem(account, {MailNoteId::PortNotANumber, {where, Quoted(portText)}});
    else if (account.sender.empty()) SetProblem(account, {MailNoteId::SenderMissing, {where}});
    else if (!IsPlainMailAddress(account.sender))
        SetProblem(account, {MailNoteId::SenderNotAnAddress, {where, Quoted(account.sender)}});
    else if (!IsSafeHeaderText(account.user)) SetProblem(account, {MailNoteId::UserControl, {where}});
    else if (!IsSafeHeaderText(account.password)) SetProblem(account, {MailNoteId::PasswordControl, {where}});
}

}  // namespace

bool IsPlainHostName(std::string_view host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return platform::AsciiIsAlnum(c) || c == '.' || c == '-'; });
}

std::string MailSettingsPath() { return platform::ExecutableFolder() + "\\Resource\\Mail.ini"; }

MailSettings ParseMailSettings(std::string_view text) {
    // An editor that saves UTF-8 may put a byte-order mark before the first section.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    MailSettings settings;
    std::array<bool, 2> portValid{true, true};
    std::array<std::string, 2> portText;
    std::optional<std::string> reportAddress;
    int account = -1;  // -1: no account section, 2: the TLS section, 3: the report, 4: any other section
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // A last line without a newline yields npos, which empties the text and ends the loop
        // after it.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // Section names are compared without case, so "[ACCOUNT1]" and "[ account1 ]" both
            // select account 0; a line without ']' takes the rest as the name.
            const std::string section = platform::AsciiLower(
                Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            account = section == "account1"   ? 0
                      : section == "account2" ? 1
                      : section == "tls"      ? 2
                      : section == "report"   ? 3
                                              : 4;
            continue;
        }
        const auto eq = line.find('=');
        // Lines without '=' and keys before any section are ignored.
        if (eq == std::string_view::npos || account < 0) continue;
        const std::string key = platform::AsciiLower(Trim(line.substr(0, eq)));
        const std::string value(ValueOf(line.substr(eq + 1)));
        if (account == 2) {
            if (key == "cabundle") settings.caBundle = value;
            continue;
        }
        if (account == 3) {
            if (key == "address") reportAddress = value;
            continue;
        }
        // Keys of unknown sections (4) are dropped, so only accounts 0 and 1 index the array.
        if (account > 1) continue;
        MailAccount& target = settings.accounts[account];
        if (key == "host") target.host = value;
        else if (key == "user") target.user = value;
        else if (key == "password") target.password = value;
        else if (key == "sender") target.sender = value;
        else if (key == "port") {
            int port = 0;
            portText[account] = value;
            // "587" is valid; "587x" fails because ptr stops before the end; "0" and "70000" fail
            // the range test. An invalid port stores 0 and keeps its raw text for the note.
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            portValid[account] = ec == std::errc() && ptr == value.data() + value.size() && port >= 1 && port <= 65535;
            target.port = portValid[account] ? port : 0;
        }
    }
    // Judging after the whole text lets keys come in any order, and a repeated key keeps its last
    // value.
    for (int i = 0; i < 2; ++i)
        CheckAccount(settings.accounts[i], "Account" + std::to_string(i + 1), portText[i], portValid[i]);
    // The recipient is checked as the senders are: a CR or LF in it would reach the server as a
    // further command.
    if (!reportAddress || reportAddress->empty())
        settings.reportProblem = MailNote{MailNoteId::MakerAddressMissing, {"[Report]"}};
    else if (!IsPlainMailAddress(*reportAddress))
        settings.reportProblem = MailNote{MailNoteId::MakerNotAnAddress, {"[Report]", Quoted(*reportAddress)}};
    else settings.reportAddress = *reportAddress;
    return settings;
}

MailSettings LoadMailSettings(const std::string& path) {
    const auto text = platform::ReadRegularFileLimited(path, kMailSettingsLimit);
    // Without readable text, each account and the report carry one NoSettingsFile note naming the
    // native path.
    if (!text) {
        MailSettings missing;
        const std::string shown = platform::NativePath(path);
        const MailNote note{MailNoteId::NoSettingsFile, {Printable(shown, shown.size())}};
        for (auto& account : missing.accounts) SetProblem(account, note);
        missing.reportProblem = note;
        return missing;
    }
    MailSettings settings = ParseMailSettings(*text);
    // An empty CaBundle skips this test. Only accounts that passed their own checks get the CA
    // note, so an earlier problem is never overwritten.
    if (!settings.caBundle.empty() && !platform::IsRegularFile(settings.caBundle)) {
        for (auto& account : settings.accounts)
            if (account.usable()) SetProblem(account, {MailNoteId::CaBundleUnreadable, {Quoted(settings.caBundle)}});
    }
    return settings;
}

}  // namespace kestrune
