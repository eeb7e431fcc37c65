#pragma once
// The calling program's settings file "Kestrune.ini": the search for stored values when no
// program is named, the merge with the command line and the write at exit.

#include "foundation/UniversalProcedures.h"

namespace kestrune {

// Reads Exe of the current program folder's file without repairing it: the file may be another
// executable's, which the start does not take.
void ReadSettingsExe(WindowHandle owner);
// Reads the file the start takes; what is missing there is repaired.
void LoadProgramSettings(WindowHandle owner);
// Writes the file afresh, except over a stored file that this run found but could not read. A
// start that named its program keeps what the file stored for that program where the start did
// not carry the value: URLtoFile outside modes 0 and 1, URLtoMSG outside mode 0, the icon paths
// without P5.
void SaveProgramSettings();
// A start without P2 looks for the values stored by this executable (AppData or program folder).
// A take-over from Application Data (program-folder mode, nothing beside the program) loads the
// values but removes the files it took them from only in RemoveTakenOverSettings, once the start
// has been accepted.
void FindStoredProgramSettings(WindowHandle owner);
void RemoveTakenOverSettings();
// Forgets what this run learnt about the stored files (at the end of every start).
void ResetProgramSettingsState();

}  // namespace kestrune
