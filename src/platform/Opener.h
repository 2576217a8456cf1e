#pragma once

#include <QString>
#include <QUrl>

// Opens an address with the desktop's handler for its scheme (the browser for web addresses);
// false when nothing could be started.
bool OpenUrl(const QUrl& address);

// Opens a plain-text file in the desktop's text editor: xdg-open where it exists, else
// $VISUAL, $EDITOR or the first known graphical editor found. The path is passed as one
// argument, never through a shell. False when nothing could be started.
bool OpenInTextEditor(const QString& path);
