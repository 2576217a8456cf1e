#pragma once

#include <QString>

// The per-user folder under which the program keeps its company/product data folder: the XDG
// config folder. Empty when the platform cannot name one.
QString HomeFolder();

// Creates home/company, then home/company/product; a folder that exists or cannot be made is
// not an error.
void CreateDataFolders(const QString& home, const QString& company, const QString& product);

// The per-user folder for state the program keeps for itself: $XDG_STATE_HOME, by default
// ~/.local/state.
QString StateFolder();
