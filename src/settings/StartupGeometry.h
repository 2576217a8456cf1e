#pragma once

#include <QRect>

class TIniFile;

// The window place and size stored in settings.ini; 0 stands for "not stored".
struct StoredGeometry
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 height = 0;
    qint32 width = 0;
};

StoredGeometry ReadStoredGeometry(const TIniFile& ini);

// The uptime window's outer rectangle at start-up. By default its bottom-right corner meets
// the work area's width and height, computed from the design size; a stored left or top is
// used unless it is 0 or beyond the primary screen's size, a stored height or width unless 0.
// Whatever is stored, the result is valid (a negative size gives 1) and ends by the largest
// int: a size that would reach past it is cut, so left + width and top + height, and with them
// QRect's own right(), bottom(), width() and height(), never overflow.
QRect StartupGeometry(const StoredGeometry& stored, QSize designOuterSize, QSize workArea,
                      QSize screen);
