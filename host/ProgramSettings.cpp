#include "host/ProgramSettings.h"

#include <cstdio>
#include <set>
#include <vector>

#include "foundation/URegInA.h"
#include "foundation/core/Guard.h"
#include "foundation/core/PathNames.h"
#include "foundation/core/Printable.h"
#include "foundation/core/Product.h"
#include "host/CallerValues.h"
#include "platform/Executable.h"
#include "platform/FileSystem.h"

namespace kestrune {
namespace {

// The calling programs' settings file keeps its name and title whatever the product comes to be
// called: the calling programs write it under this name.
constexpr const char* kSettingsName = "Kestrune";
constexpr const char* kSettingsVersion = "01.00";
constexpr const char* kSettingsTitle = "Kestrune Settings File";
constexpr const char* kSection = "Settings";

// The file is closed however the reading or writing ends.
struct CloseAtEnd {
    WindowHandle owner;
    ~CloseAtEnd() { CloseSettingsFile(owner); }
};

std::string ReadText(const char* key) {
    bool optionalKey = false;
    return ReadSettingString(kSection, key, "", optionalKey);
}

// Stored files that were there but could not be read in this run (native paths): their values
// were never seen, so the write at exit leaves them as they are.
std::set<std::string>& UnreadableFiles() {
    static std::set<std::string> files;
    return files;
}

// The files whose values a take-over from Application Data loaded; removed once the start is
// accepted.
std::vector<std::string>& TakenOverFiles() {
    static std::vector<std::string> files;
    return files;
}

// Whether this start looked for the stored values (it named no program): its values then hold
// what it found, merged with the command line.
bool& StoredValuesSought() {
    static bool sought = false;
    return sought;
}

std::string CurrentSettingsFile() { return GetProgramPath(2, "") + kSettingsName + ".ini"; }

// Opens "Kestrune" for reading; a file that is there but cannot be read is remembered. Only the
// file a start takes is repaired: another executable's, or one about to be replaced, is only
// looked at.
enum class Repairs { Made, None };
bool OpenForReading(Repairs repairs) {
    const bool opened = repairs == Repairs::Made ? OpenSettingsFile(kSettingsName, kSettingsVersion)
                                                 : OpenSettingsFileReadOnly(kSettingsName);
    if (!opened && platform::FileAgeReadable(SettingsFilePath))
        UnreadableFiles().insert(platform::NativePath(SettingsFilePath));
    return opened;
}

// The values written at exit.
struct ValuesToStore {
    std::string iconPatch = IconPatch;
    std::string urlToFile = URLtoFile;
    std::string urlToMsg = URLtoMSG;
    std::string csIconPatch = P5;
};

// A start that names its program reads nothing of its file, but it replaces that file whole: what
// the file holds for that program is kept for the values the start does not carry (URLtoFile
// outside modes 0 and 1, URLtoMSG outside mode 0, the icon paths without P5), so that a later
// start without a name still finds them. A value the start carries wins, empty or not.
void KeepStoredValuesNotCarried(ValuesToStore& values) {
    const bool urlToFile = !ModeCarriesUrlToFile(P1);
    const bool urlToMsg = !ModeCarriesUrlToMsg(P1);
    const bool icon = P5.empty();
    // A folder or a pipe in the file's place holds no values (and fails the write as before).
    if ((!urlToFile && !urlToMsg && !icon) || !platform::IsRegularFile(CurrentSettingsFile())) return;
    CloseAtEnd close{nullptr};
    // Beside the program one file serves every caller of this copy: another program's values stay
    // its own.
    if (!OpenForReading(Repairs::None) || ReadText("ProName") != ProName) return;
    if (urlToFile) values.urlToFile = ReadText("URLtoFile");
    if (urlToMsg) values.urlToMsg = ReadText("URLtoMSG");
    if (icon) {
        values.iconPatch = ReadText("IconPatch");
        values.csIconPatch = ReadText("CSIconPatch");
    }
}

bool ProgramFolderHoldsSettings() {
    return platform::FileAgeReadable(platform::ExecutableFolder() + "/Settings/Kestrune.ini");
}

// The entries of the product folder under Application Data, in name order, so that "the last
// one enumerated" is the same entry in every run. A name that could not be a program's folder
// name (a "\" would make it a path of its own) is passed over.
std::vector<std::string> ProductFolderEntries(const std::string& root) {
    std::vector<std::string> entries;
    for (std::string& name : platform::ListDirectory(root))
        if (IsSafePathName(name)) entries.push_back(std::move(name));
    return entries;
}

// Loads the values of every folder under <AppData>/KV.Kestrune whose Kestrune.ini this
// executable wrote, in name order (the last one loaded wins). A take-over notes each such
// Kestrune.ini for removal once the start is accepted (a refused start keeps it); the other
// files of that folder are left for the settings location set-up to move beside the program (a
// deletion of the folder would lose them). Answers whether any folder matched.
bool LoadFromFoldersOfThisExecutable(WindowHandle owner, bool takeOver) {
    const std::string executable = platform::ExecutablePath();
    ProgramSettingsFolder = kProductName;
    const std::string root = GetProgramPath(2, "");
    bool found = false;
    for (const std::string& entry : ProductFolderEntries(root)) {
        Exe.clear();
        ProgramSettingsFolder = std::string(kProductName) + "\\" + entry;
        ReadSettingsExe(owner);
        if (Exe != executable) continue;
        found = true;
        LoadProgramSettings(owner);
        if (takeOver) TakenOverFiles().push_back(root + entry + "/Kestrune.ini");
    }
    return found;
}

}  // namespace

void ReadSettingsExe(WindowHandle owner) {
    Guard("01.001-01", [&] {
        CloseAtEnd close{owner};
        OpenForReading(Repairs::None);
        Exe = ReadText("Exe");
    });
}

void LoadProgramSettings(WindowHandle owner) {
    Guard("01.002-01", [&] {
        CloseAtEnd close{owner};
        OpenForReading(Repairs::Made);
        ProName = ReadText("ProName");
        ProVer = ReadText("ProVer");
        IconPatch = ReadText("IconPatch");
        URLtoFile = ReadText("URLtoFile");
        URLtoMSG = ReadText("URLtoMSG");
        P5 = ReadText("CSIconPatch");
        Exe = ReadText("Exe");
    });
}

void SaveProgramSettings() {
    Guard("01.003-01", [&] {
        ValuesToStore values;
        if (!StoredValuesSought()) KeepStoredValuesNotCarried(values);
        const std::string stored = platform::NativePath(CurrentSettingsFile());
        if (UnreadableFiles().count(stored)) {
            std::fprintf(stderr, "%s: \"%s\" could not be read; it is kept as it is.\n", kProductName,
                         Printable(stored).c_str());
            return;
        }
        CloseAtEnd close{nullptr};
        CreateSettingsFile(kSettingsName, kSettingsVersion, kSettingsTitle);
        WriteSettingString(kSection, "ProName", ProName);
        WriteSettingString(kSection, "ProVer", ProVer);
        WriteSettingString(kSection, "IconPatch", values.iconPatch);
        WriteSettingString(kSection, "URLtoFile", values.urlToFile);
        WriteSettingString(kSection, "URLtoMSG", values.urlToMsg);
        WriteSettingString(kSection, "CSIconPatch", values.csIconPatch);
        WriteSettingString(kSection, "Exe", platform::ExecutablePath());
    });
}

void FindStoredProgramSettings(WindowHandle owner) {
    Guard("01.004-01", [&] {
        StoredValuesSought() = true;
        if (MustSetFilesInAppData || UseAppData) {
            if (!LoadFromFoldersOfThisExecutable(owner, false)) {
                ProgramSettingsFolder = kProductName;
                if (ProgramFolderHoldsSettings()) {
                    MustSetFilesInAppData = false;
                    UseAppData = false;
                    LoadProgramSettings(owner);
                    MustSetFilesInAppData = true;
                }
            }
            return;
        }
        if (ProgramFolderHoldsSettings()) {
            LoadProgramSettings(owner);
            return;
        }
        // Take the values over from Application Data; they are written beside the program at exit.
        MustSetFilesInAppData = true;
        LoadFromFoldersOfThisExecutable(owner, true);
        ProgramSettingsFolder = kProductName;
        MustSetFilesInAppData = false;
    });
}

void RemoveTakenOverSettings() {
    for (const std::string& file : TakenOverFiles()) platform::RemoveFile(file);
    TakenOverFiles().clear();
}

void ResetProgramSettingsState() {
    UnreadableFiles().clear();
    TakenOverFiles().clear();
    StoredValuesSought() = false;
}

}  // namespace kestrune
