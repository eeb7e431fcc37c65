/*
 * Holds the calling program's command-line parameters and stored values as shared globals, and
 * turns them into the lines that refuse or explain a start. MergeParameters fills each empty
 * parameter from its stored value and stores each given one. The other checks then read the merged
 * globals: StartRefusal tests the name and version as file names and path parts, and tests the
 * other texts for control characters. NoJobReason and UninstallNotice say why a start does
 * nothing. ClearCallerValues empties every global so the next start begins blank.
 */
#include "host/CallerValues.h"

#include <charconv>
#include <cstddef>
#include <optional>

#include "foundation/UnitVAR.h"
#include "foundation/core/PathNames.h"
#include "foundation/core/Printable.h"
#include "foundation/core/Product.h"
#include "foundation/core/ProgramValues.h"
#include "foundation/core/SystemFolders.h"
#include "platform/AsciiText.h"
#include "platform/Executable.h"
#include "platform/FileSystem.h"

namespace kestrune {

std::string P1, P2, P3, P5, P6, P7;
std::string ProName, ProVer, IconPatch, URLtoFile, URLtoMSG, Exe;

void ClearCallerValues() {
    for (std::string* value :
         {&P1, &P2, &P3, &P5, &P6, &P7, &ProName, &ProVer, &IconPatch, &URLtoFile, &URLtoMSG, &Exe})
        value->clear();
}

const ProgramValues callerValues(ClearCallerValues);

namespace {

// The mode as a number, when the whole text is one.
std::optional<long> ParsedMode(const std::string& mode) {
    long number = 0;
    const char* first = mode.data();
    const char* last = mode.data() + mode.size();
    // from_chars accepts no plus sign, so one leading '+' is skipped by hand; "+" alone leaves
    // nothing to parse and fails.
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, number);
    // The whole text must be read and be non-empty: "2x" stops at the x, " 2" fails at the blank,
    // and a number too large for long fails as out of range, so each gives no value.
    if (error == std::errc() && end == last && first != last) return number;
    return std::nullopt;
}

}  // namespace

// Every non-number, the empty text included, becomes 0, so callers that tell "no mode" from mode 0
// test for emptiness first.
long ModeNumber(const std::string& mode) { return ParsedMode(mode).value_or(0); }

bool IsKnownLanguage(const std::string& language) { return language == "English" || language == "Russian"; }

bool ModeCarriesUrlToFile(const std::string& mode) {
    // An empty mode is no mode here even though ModeNumber("") is 0.
    return !mode.empty() && (ModeNumber(mode) == 0 || ModeNumber(mode) == 1);
}

bool ModeCarriesUrlToMsg(const std::string& mode) { return !mode.empty() && ModeNumber(mode) == 0; }

void MergeParameters() {
    // Any given mode, even one that is not a number, switches the start-up's own windows off.
    if (!P1.empty()) StartMessagesAllowed = false;
    // For example, P2 "" with ProName "Foo" makes P2 "Foo", while P2 "Bar" overwrites ProName with
    // "Bar".
    auto merge = [](std::string& parameter, std::string& stored) {
        if (parameter.empty()) parameter = stored;
        else stored = parameter;
    };
    merge(P2, ProName);
    merge(P3, ProVer);
    merge(P5, IconPatch);
    // Outside these modes P6 and P7 hold other things (a mail address, a log), which must neither
    // be stored as addresses nor be filled from them.
    if (ModeCarriesUrlToFile(P1)) merge(P6, URLtoFile);
    if (ModeCarriesUrlToMsg(P1)) merge(P7, URLtoMSG);
}

std::string StartRefusal(const CallerValue& name, const CallerValue& version, const std::vector<CallerValue>& texts) {
    const std::string refused = "; the start is refused.";
    for (const CallerValue* part : {&name, &version}) {
        // An empty name or version means not given and has no file-name fault.
        if (part->value.empty()) continue;
        const std::string fault = PathNameFault(part->value);
        if (!fault.empty())
            return std::string(kProductName) + ": the " + part->label + " \"" + Printable(part->value) +
                   "\" cannot be used as a file name: it " + fault + refused;
    }
    for (const CallerValue& text : texts)
        if (HasControlCharacter(text.value))
            return std::string(kProductName) + ": the " + text.label + " \"" + Printable(text.value) +
                   "\" holds a control character" + refused;

    // The file prefix "name_version" begins the names of the online checks' files in the
    // settings folder and in TEMP; the name is a folder under Application Data as well.
    const std::size_t longestFile = name.value.size() + 1 + version.value.size() + kLongestPrefixSuffix;
    const std::string both = "the " + name.label + " and the " + version.label;
    // For example, name "Foo" and version "1.2" give 3 + 1 + 3 = 7 bytes plus
    // kLongestPrefixSuffix, and that sum must not pass kMaxNameBytes.
    if (longestFile > kMaxNameBytes)
        return std::string(kProductName) + ": " + both + " make file names longer than a file name may be" + refused;
    const std::string folders[] = {GetSpecialFolder(0) + "\\" + kProductName + "\\" + name.value,
                                   platform::ExecutableFolder() + "\\Settings", GetSpecialFolder(1)};
    // Each folder must leave room for the longest file; the first folder that does not names the
    // refusal.
    for (const std::string& folder : folders)
        if (!FitsInPath(folder, longestFile))
            return std::string(kProductName) + ": " + both + " make paths longer than the system allows, in \"" +
                   Printable(folder) + "\"" + refused;
    return {};
}

namespace {

constexpr const char* kExpectedModes = "expected \"uninstall\", 0, 1, 2 or 3";

std::string Quoted(const std::string& value) { return "\"" + Printable(value) + "\""; }

// A path as the program builds it, shown as the file system names it ("\\" and "//" one "/").
std::string ShownPath(const std::string& path) {
    std::string shown;
    for (const char c : platform::NativePath(path))
        if (c != '/' || shown.empty() || shown.back() != '/') shown += c;
    return Quoted(shown);
}

// What the mode (P1) itself does wrong, empty when it is one of the program's modes.
std::string ModeFault() {
    const std::optional<long> mode = ParsedMode(P1);
    if (!mode) return "the mode (parameter 1) " + Quoted(P1) + " is not a number and counts as 0; " + kExpectedModes;
    // The range 0 to 3 matches kExpectedModes; "uninstall" never reaches here because NoJobReason
    // returns before calling this.
    if (*mode < 0 || *mode > 3) return "unknown mode " + Quoted(P1) + " (parameter 1); " + kExpectedModes;
    return {};
}

// What the job of modes 1 to 3 lacks: P6, after the merge.
std::string MissingJobValue(bool storedValuesRead) {
    if (!P6.empty()) return {};
    // Only mode 1 can take P6 from a stored value (URLtoFile), so the "none is stored" note
    // reaches only its line.
    const std::string stored = storedValuesRead ? " and none is stored" : "";
    switch (ModeNumber(P1)) {
        case 1:
            return "mode 1 opens the settings window only with parameter 6, the base URL of the version files; it is "
                   "empty" +
                   stored;
        case 2:
            return "mode 2 opens the feedback page only with parameter 6, the address that receives the mail; it is "
                   "empty";
        case 3:
            return "mode 3 opens the error-report page only when parameter 6 is given (any text; the report takes the "
                   "calling program's log from parameter 7); it is empty";
        // Mode 0 and modes outside 0 to 3 ask nothing of P6.
        default: return {};
    }
}

}  // namespace

std::string NoJobReason(const std::vector<std::string>& params) {
    auto given = [&](std::size_t index) { return index < params.size() ? params[index] : std::string(); };
    // A start without a program name looks for stored values: what is still missing then is
    // neither given nor stored.
    const bool storedValuesRead = given(2).empty();
    const std::string head = std::string(kProductName) + ": no job runs: ";
    if (P1.empty()) {
        // Without a mode, the start runs when a name is known, given or stored.
        if (!P2.empty()) return {};
        return head + "no program name (parameter 2) is given and none is stored for this copy.";
    }
    // "uninstall" counts in any letter case, as "UnInstall" does.
    if (platform::AsciiLower(P1) == "uninstall") return {};

    std::vector<std::string> faults;
    if (const std::string fault = ModeFault(); !fault.empty()) faults.push_back(fault);
    // A mode needs the program, its version and a language; the first tick closes a start without.
    std::vector<std::string> missing;
    // P2 can be empty only when parameter 2 was not given, and then the stored values were read,
    // so this line always says none is stored.
    if (P2.empty()) missing.push_back("the program name (parameter 2) is empty and none is stored");
    if (P3.empty())
        missing.push_back(std::string("the program version (parameter 3) is empty") +
                          (storedValuesRead ? " and none is stored" : ""));
    const std::string language = given(4);
    if (language.empty()) missing.push_back("the language (parameter 4) is empty; expected \"English\" or \"Russian\"");
    else if (!IsKnownLanguage(language))
        missing.push_back("the language (parameter 4) " + Quoted(language) +
                          " is neither \"English\" nor \"Russian\" (letter case counts)");
    faults.insert(faults.end(), missing.begin(), missing.end());
    // P6 is judged only when nothing basic is missing, so a start without a name does not also
    // list parameter 6.
    if (missing.empty())
        if (const std::string lack = MissingJobValue(storedValuesRead); !lack.empty()) faults.push_back(lack);

    if (faults.empty()) return {};
    std::string line = head;
    // The faults join with "; ", giving for example head + "fault A; fault B.".
    for (std::size_t i = 0; i < faults.size(); ++i) line += (i == 0 ? "" : "; ") + faults[i];
    return line + ".";
}

std::string UninstallNotice(const std::string& folder, const std::string& settingsBesideProgram) {
    const std::string head = std::string(kProductName) + ": uninstall removes nothing: ";
    if (P2.empty()) return head + "no program name (parameter 2) is given.";
    std::string line =
        head + "the program " + Quoted(P2) + " has no folder under Application Data (" + ShownPath(folder) + ")";
    // Uninstall leaves this shared settings file in place, and the line says so, so that a caller
    // does not take it for a failed removal.
    if (!settingsBesideProgram.empty())
        line += "; this copy keeps its settings beside the program (" + ShownPath(settingsBesideProgram) +
                "), one file for every calling program, and uninstall leaves them";
    return line + ".";
}

bool AsksForHelp(const std::vector<std::string>& params) {
    // params[0] is the program itself, so only the first real parameter asks for help.
    return params.size() > 1 && (params[1] == "--help" || params[1] == "-h");
}

std::string ParameterTable() {
    return std::string("Usage: ") + kProductName +
           " [mode [name [version [language [icon [address6 [address7]]]]]]]\n"
           "A calling program starts it with up to seven positional parameters; an empty one is not given.\n"
           "  1  mode: uninstall (removes the program's folder under Application Data), 0 (no job: the\n"
           "     online checks only), 1 (settings window), 2 (feedback page), 3 (error-report page);\n"
           "     empty: the settings window of the program named in 2, or of the one stored\n"
           "  2  name of the calling program\n"
           "  3  its version\n"
           "  4  language: English or Russian, exactly so\n"
           "  5  icon file of the calling program\n"
           "  6  modes 0 and 1: base URL of the version files; mode 2: the address that receives the\n"
           "     feedback mail; mode 3: any text (the report runs only when it is given)\n"
           "  7  mode 0: base URL of the developer messages; mode 3: the calling program's own error log\n"
           "Modes 0 to 3 need parameters 2, 3 and 4; modes 1 to 3 need parameter 6 as well. A start that\n"
           "runs no job says why on stderr.\n"
           "Exit status: 0 ended normally (with or without a job), 1 could not start, 2 refused or an\n"
           "unknown mode, 3 something to be removed stayed. See README.md.\n";
}

}  // namespace kestrune
