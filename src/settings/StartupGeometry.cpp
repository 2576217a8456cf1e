#include "StartupGeometry.h"

#include "IniFile.h"
#include "SettingsKeys.h"

StoredGeometry ReadStoredGeometry(const TIniFile& ini)
{
    return {Settings::Read(ini, Settings::Left), Settings::Read(ini, Settings::Top),
            Settings::Read(ini, Settings::Height), Settings::Read(ini, Settings::Width)};
}

QRect StartupGeometry(const StoredGeometry& stored, QSize designOuterSize, QSize workArea,
                      QSize screen)
{
    int left = workArea.width() - designOuterSize.width();
    int top = workArea.height() - designOuterSize.height();
    if (stored.left != 0 && stored.left <= screen.width())
        left = stored.left;
    if (stored.top != 0 && stored.top <= screen.height())
        top = stored.top;
    const int height = stored.height != 0 ? stored.height : designOuterSize.height();
    const int width = stored.width != 0 ? stored.width : designOuterSize.width();
    return QRect(left, top, width, height);
}
