#pragma once
// The calling program's values: the seven parameters of the command line, the values its
// settings file "Kestrune.ini" stores, their merge and the refusal of a start that cannot use
// them. No Qt: the host window, the settings file and the program block all work with them.

#include <string>
#include <vector>

namespace kestrune {

// Command-line values, held for the whole run (P4 lives in CommandLineLanguage).
extern std::string P1, P2, P3, P5, P6, P7;
// Values stored in and read from "Kestrune.ini".
extern std::string ProName, ProVer, IconPatch, URLtoFile, URLtoMSG, Exe;

// Clears every parameter and stored value: the end of every start, and the tests' reset.
void ClearCallerValues();

// The number of P1 as the run time's string-to-integer conversion takes it; not a number is 0.
long ModeNumber(const std::string& mode);

// The only languages a command line may name (P4), letter case as written.
bool IsKnownLanguage(const std::string& language);

// Whether a start with this mode (P1) gives P6 as the base URL of the version files (URLtoFile:
// modes 0 and 1) and P7 as the base URL of the developer messages (URLtoMSG: mode 0). Without a
// mode, and in the other modes, they are no such addresses (a mail address, the caller's log).
bool ModeCarriesUrlToFile(const std::string& mode);
bool ModeCarriesUrlToMsg(const std::string& mode);

// The merge of the command line with the stored values: a given parameter wins and is stored.
// P6 and P7 take part only in the modes that carry them. A mode given at all keeps the
// start-up's own windows away (StartMessagesAllowed).
void MergeParameters();

// A value of the calling program that a start is about to use, and how a refusal names it
// ("program name (parameter 2)", "stored address (URLtoFile)").
struct CallerValue {
    std::string label;
    std::string value;
};

// Why a start cannot use the calling program's values, as the line that refuses it; empty when
// it can. The name and the version become folder and file names: each must be a plain name
// (empty means not given), and the folders and files made from them must fit the system's
// limits. Every other value is a path or an address, never a line: it may hold no control
// character. Values are quoted with their control bytes escaped.
std::string StartRefusal(const CallerValue& name, const CallerValue& version, const std::vector<CallerValue>& texts);

// Why a start runs no job because of its command line, as the line that says so (values quoted
// with their control bytes escaped); empty when the start runs its job, asks for none (mode 0) or
// is an "uninstall" start. Judged on the merged values P1 to P7; params is the command line as
// given (params[0] the program), which tells a value never given from one given wrongly.
std::string NoJobReason(const std::vector<std::string>& params);

// The line of an "uninstall" start that removes nothing: no program name (P2) is given, or the
// program has no folder under Application Data (folder, as the program builds it). A copy in
// program-folder mode keeps every calling program's values in one file in the folder
// settingsBesideProgram (empty for a copy in Application Data mode), which uninstall never
// removes; the line says so.
std::string UninstallNotice(const std::string& folder, const std::string& settingsBesideProgram);

// A first parameter "--help" or "-h" asks for the parameter table instead of a start.
bool AsksForHelp(const std::vector<std::string>& params);
// The parameter table, several lines ending with a line break.
std::string ParameterTable();

}  // namespace kestrune
