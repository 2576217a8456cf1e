#pragma once

// Process-wide switches shared by start-up, the uptime window and the settings dialog; all on
// the GUI thread.
inline bool DigitsOnlyMode = false; // the uptime text's digits-only form
inline bool StartupDone = false;    // from here on the uptime window saves its moves and resizes
