#include "ImageList.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>

static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

// Qt names hicolor, the base theme that holds programs' own icons, when no desktop chose a
// theme; the menu's action pictures are not among them, and looking costs a scan of its folders.
static bool HasIconTheme()
{
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        return false;
    const QStringList folders = QIcon::themeSearchPaths();
    return std::any_of(folders.begin(), folders.end(), [&theme](const QString& folder) {
        return QFileInfo::exists(folder + QLatin1Char('/') + theme +
                                 QStringLiteral("/index.theme"));
    });
}

QIcon VirtualImageList1(ImageEntry entry)
{
    static const bool initialised = (initIcons(), true);
    Q_UNUSED(initialised);
    // Bitmaps drawn at build time at 1x, 2x and 3x: the icon hands each screen the one that
    // fits its pixel ratio. They are read as PNG by name rather than through QIcon::addFile,
    // whose reader guesses the format by asking every image plug-in, loading QtSvg's with them.
    const auto bundled = [](const char* name) {
        QIcon icon;
        for (const char* scale : {"1x", "2x", "3x"}) {
            QImageReader reader(QStringLiteral(":/icons/") + QLatin1String(name) +
                                    QLatin1Char('-') + QLatin1String(scale) +
                                    QStringLiteral(".png"),
                                "png");
            reader.setAutoDetectImageFormat(false);
            icon.addPixmap(QPixmap::fromImage(reader.read()));
        }
        return icon;
    };
    const auto themed = [&bundled](const char* themeName, const char* bundledName) {
        return HasIconTheme() ? QIcon::fromTheme(QLatin1String(themeName), bundled(bundledName))
                              : bundled(bundledName);
    };
    switch (entry) {
    case ImageEntry::Exit:
        return themed("application-exit", "exit");
    case ImageEntry::Help:
        return themed("help-browser", "help");
    case ImageEntry::Feedback:
        return themed("mail-send", "feedback");
    case ImageEntry::About:
        return themed("help-about", "about");
    case ImageEntry::Settings48:
        return themed("preferences-system", "settings48");
    case ImageEntry::Icon:
        break;
    }
    // Tray panels come dark and light; this variant's light rim keeps the clock's outline.
    return bundled("tray");
}
