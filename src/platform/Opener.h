#pragma once

#include <QString>
#include <QUrl>

// What the desktop starts shows its own failures; one that cannot be started at all is passed
// over without a message, as a click on a link that leads nowhere.

// Opens an address with the desktop's handler for its scheme (the browser for web addresses).
void OpenUrl(const QUrl& address);

// Opens a plain-text file in the desktop's text editor: xdg-open where it exists, else
// $VISUAL, $EDITOR or the first known graphical editor found. The path is passed as one
// argument, never through a shell.
void OpenInTextEditor(const QString& path);
