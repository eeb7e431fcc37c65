/*
 * Looks up system folders by index: the TEMP folder comes from the environment block and is kept
 * in TempDirCache, and the other folders are read from registry values through
 * ReadShellFolderValue. Each lookup runs inside Guard under its own code and returns an empty
 * string when nothing is found.
 */
#include "foundation/core/SystemFolders.h"

#include "foundation/core/Guard.h"
#include "foundation/core/MiniReg.h"
#include "foundation/core/ProgramValues.h"
#include "platform/Environment.h"
#include "platform/UserFolders.h"

namespace kestrune {

std::string TempDirCache;

// The registered reset empties the cache, so the next TEMP lookup builds it again from the
// environment.
const ProgramValues folderValues([] { TempDirCache.clear(); });

namespace {

// One table row: the registry root, the value name, and the kind that ReadShellFolderValue uses to
// pick the key (0 Shell Folders, 1 CurrentVersion).
struct ShellFolder {
    RegistryRoot root;
    const char* name;
    int kind;
};

// Indexes 0 and 2..9; index 1 is the TEMP folder.
constexpr ShellFolder kShellFolders[10] = {
    {RegistryRoot::CurrentUser, "AppData", 0},          {RegistryRoot::CurrentUser, nullptr, 0},
    {RegistryRoot::LocalMachine, "Common Programs", 0}, {RegistryRoot::LocalMachine, "Common Desktop", 0},
    {RegistryRoot::CurrentUser, "Desktop", 0},          {RegistryRoot::CurrentUser, "Programs", 0},
    {RegistryRoot::LocalMachine, "Common AppData", 0},  {RegistryRoot::CurrentUser, "Local AppData", 0},
    {RegistryRoot::LocalMachine, "ProgramFilesDir", 1}, {RegistryRoot::CurrentUser, "Personal", 0},
};

// Compares exactly four characters against "TEMP", raising ASCII lower case only: "Temp" and
// "tEmP" match, while "TEMP2" fails on length.
bool IsTempName(std::string_view name) {
    if (name.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = name[i];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != "TEMP"[i]) return false;
    }
    return true;
}

}  // namespace

std::string GetSpecialFolder(int index) {
    std::string result;
    Guard("UP.006-01", [&] {
        result.clear();
        // Index 1 and every index above 9 take this branch, which keeps kShellFolders from being
        // read past its ten rows; negative indexes fall through with an empty result.
        if (index == 1 || index > 9) {
            // A TEMP that others may write to would let their files at our fixed names decide ours.
            if (TempDirCache.empty()) TempDirCache = platform::PrivateTempFolder(TempDirFromEnvironment());
            result = TempDirCache;
        } else if (index >= 0) {
            const ShellFolder& folder = kShellFolders[index];
            result = ReadShellFolderValue(folder.root, folder.name, folder.kind);
            // Every settings path is built on Application Data: an empty one would put them at
            // the root of the file system.
            if (index == 0 && result.empty()) result = platform::ApplicationDataFolder();
        }
    });
    return result;
}

std::string ReadShellFolderValue(platform::RegistryRoot root, const std::string& name, int kind) {
    std::string result;
    Guard("UP.005-01", [&] {
        std::string path;
        if (kind == 0) path = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\" + name;
        else if (kind == 1) path = "Software\\Microsoft\\Windows\\CurrentVersion\\" + name;
        else path = name;
        RegReadString(root, path, result);
    });
    return result;
}

std::string TempDirFromEnvironment() {
    std::string result;
    Guard("UP.004-02", [&] {
        // Each matching entry overwrites the result, so the last TEMP entry in the block wins.
        for (const std::string& entry : platform::EnvironmentBlock()) {
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos && IsTempName(std::string_view(entry).substr(0, equals)))
                result = entry.substr(equals + 1);
        }
        if (result.empty()) {
            const std::string tmpdir = platform::GetEnv("TMPDIR");
            // A TMPDIR that does not start with '/' counts as unusable, and "/tmp" is used
            // instead.
            result = !tmpdir.empty() && tmpdir.front() == '/' ? tmpdir : std::string("/tmp");
        }
    });
    return result;
}

}  // namespace kestrune
