#pragma once

#include "check.h"

// The update check's results as at the start of a run, for tests that run several checks in
// one process.
inline void FreshCheckResults()
{
    CheckResults.UpdateCheckDone = false;
    CheckResults.ShowNewVersion = false;
    CheckResults.NewVersion.clear();
    CheckResults.NewVersionURL.clear();
    CheckResults.ShowUpdate = 1;
    CheckResults.Record.reset();
    ClearCheckErrors();
    CheckResults.RunCounter = 0;
}
