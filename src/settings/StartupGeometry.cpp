#include "StartupGeometry.h"

#include "IniFile.h"
#include "SettingsKeys.h"

#include <algorithm>
#include <limits>

StoredGeometry ReadStoredGeometry(const TIniFile& ini)
{
    return {Settings::Read(ini, Settings::Left), Settings::Read(ini, Settings::Top),
            Settings::Read(ini, Settings::Height), Settings::Read(ini, Settings::Width)};
}

namespace {

// The far edge of a side that starts at start. A negative stored side gives the smallest
// window (the window's own minimum then takes over); none reaches past the largest int.
int FarEdge(int start, qint32 stored, int design)
{
    const qint64 wanted = stored != 0 ? std::max<qint64>(stored, 1) : design;
    const qint64 room = qint64(std::numeric_limits<int>::max()) - start;
    return int(start + std::clamp<qint64>(wanted, 1, std::max<qint64>(room, 1)) - 1);
}

} // namespace

QRect StartupGeometry(const StoredGeometry& stored, QSize designOuterSize, QSize workArea,
                      QSize screen)
{
    int left = workArea.width() - designOuterSize.width();
    int top = workArea.height() - designOuterSize.height();
    if (stored.left != 0 && stored.left <= screen.width())
        left = stored.left;
    if (stored.top != 0 && stored.top <= screen.height())
        top = stored.top;
    return QRect(QPoint(left, top), QPoint(FarEdge(left, stored.width, designOuterSize.width()),
                                           FarEdge(top, stored.height, designOuterSize.height())));
}
