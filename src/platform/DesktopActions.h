#pragma once

#include "Opener.h"
#include "TickCount.h"

#include <QApplication>
#include <QString>
#include <QUrl>
#include <functional>

// What the windows ask of the desktop and the clock. The program runs with these defaults; a
// test hands in its own in their place, to see what would have been opened without opening it.
struct DesktopActions
{
    std::function<void(const QUrl&)> openUrl = OpenUrl;
    std::function<void(const QString& path)> openTextFile = OpenInTextEditor;
    std::function<void()> beep = &QApplication::beep;
    TickSource tickCount = ReadTickCount;
};
