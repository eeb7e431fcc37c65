/*
 * Holds the new-version window's open flag, cleared by a ProgramValues hook.
 */
#include "checks/NewVersionRunState.h"

#include "foundation/core/ProgramValues.h"

namespace kestrune {

bool NewVersionWindowShown = false;

const ProgramValues newVersionRunValues([] { NewVersionWindowShown = false; });

}  // namespace kestrune
