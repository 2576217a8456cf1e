#pragma once

#include <QString>

// The per-user folder under which the program keeps its company/product data folder: the XDG
// config folder, $XDG_CONFIG_HOME, by default ~/.config. Empty when there is none: the XDG
// rule ignores a relative value, and without an absolute $HOME there is no default either.
QString HomeFolder();

// Creates home/company, then home/company/product; a folder that exists or cannot be made is
// not an error. An empty home raises Error: the files would otherwise land at the root.
void CreateDataFolders(const QString& home, const QString& company, const QString& product);

// The per-user folder for state the program keeps for itself: $XDG_STATE_HOME, by default
// ~/.local/state; empty when there is none, by the same rules as HomeFolder.
QString StateFolder();
