#include "ImageList.h"

static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

QIcon VirtualImageList1(ImageEntry entry)
{
    static const bool initialised = (initIcons(), true);
    Q_UNUSED(initialised);
    const auto bundled = [](const char* name) {
        return QIcon(QStringLiteral(":/icons/") + QLatin1String(name) + QStringLiteral(".svg"));
    };
    switch (entry) {
    case ImageEntry::Exit:
        return QIcon::fromTheme(QStringLiteral("application-exit"), bundled("exit"));
    case ImageEntry::Help:
        return QIcon::fromTheme(QStringLiteral("help-browser"), bundled("help"));
    case ImageEntry::Feedback:
        return QIcon::fromTheme(QStringLiteral("mail-send"), bundled("feedback"));
    case ImageEntry::About:
        return QIcon::fromTheme(QStringLiteral("help-about"), bundled("about"));
    case ImageEntry::Settings48:
        return QIcon::fromTheme(QStringLiteral("preferences-system"), bundled("settings48"));
    case ImageEntry::Icon:
        break;
    }
    return bundled("icon");
}
