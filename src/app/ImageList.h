#pragma once

#include <QIcon>

// The pictures of the tray icon and its menu, by their image-list entry.
enum class ImageEntry
{
    Exit = 0,
    Help = 1,
    Feedback = 3,
    About = 5,
    Icon = 56,
    Settings48 = 57
};

// The desktop theme's picture for the entry where an installed theme other than the base
// hicolor has one, the bundled one otherwise; the program's own icon always comes bundled.
QIcon VirtualImageList1(ImageEntry entry);
