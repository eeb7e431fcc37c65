/*
 * Reads environment variables and the current account. While a test block is set, EnvironmentBlock
 * and GetEnv answer from it instead of the real environment. DisplayNamed goes through GetEnv, so
 * it sees the test block too. CurrentAccount always asks the system user database.
 */
#include "platform/Environment.h"

#include <pwd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform {
namespace {
std::optional<std::vector<std::string>>& TestingBlock() {
    static std::optional<std::vector<std::string>> block;
    return block;
}
}  // namespace

std::vector<std::string> EnvironmentBlock() {
    if (TestingBlock()) return *TestingBlock();
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

std::string GetEnv(const char* name) {
    if (TestingBlock()) {
        const std::string_view wanted(name);
        // The C library answers the first entry of a name; so do we.
        for (const std::string& entry : *TestingBlock()) {
            // An entry matches only when the name is followed by '='. For "PATH", the entry
            // "PATHX=1" fails the '=' test and "PATH=/bin" gives "/bin".
            if (entry.size() > wanted.size() && entry[wanted.size()] == '=' &&
                std::string_view(entry).substr(0, wanted.size()) == wanted)
                return entry.substr(wanted.size() + 1);
        }
        return {};
    }
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool DisplayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (!GetEnv(name).empty()) return true;
    return false;
}

void SetEnvironmentBlockForTesting(std::optional<std::vector<std::string>> block) { TestingBlock() = std::move(block); }

std::optional<Account> CurrentAccount() {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int status = 0;
    // ERANGE means the buffer is too small, so the buffer doubles. The growth stops once the
    // buffer reaches 1 MiB (1u << 20); a lookup that still answers ERANGE then returns nullopt.
    while ((status = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (status != 0 || !found) return std::nullopt;
    return Account{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
}

}  // namespace platform
