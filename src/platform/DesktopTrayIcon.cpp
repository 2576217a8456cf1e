#include "DesktopTrayIcon.h"

#include <QMenu>
#include <cstdio>

namespace {

QString themeIconName(QSystemTrayIcon::MessageIcon icon)
{
    switch (icon) {
    case QSystemTrayIcon::Information:
        return QStringLiteral("dialog-information");
    case QSystemTrayIcon::Warning:
        return QStringLiteral("dialog-warning");
    case QSystemTrayIcon::Critical:
        return QStringLiteral("dialog-error");
    case QSystemTrayIcon::NoIcon:
        break;
    }
    return {};
}

} // namespace

DesktopTrayIcon::DesktopTrayIcon(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(1000);
    connect(&m_settle, &QTimer::timeout, this, &DesktopTrayIcon::MakeLate);
    connect(&m_hosts, &TrayHostWatcher::Arrived, this, &DesktopTrayIcon::Arrived);
}

DesktopTrayIcon::~DesktopTrayIcon() = default;

void DesktopTrayIcon::setIcon(const QIcon& icon)
{
    m_picture = icon;
    if (m_icon)
        m_icon->setIcon(icon);
}

void DesktopTrayIcon::setToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    if (m_icon)
        m_icon->setToolTip(toolTip);
}

void DesktopTrayIcon::setContextMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

void DesktopTrayIcon::showMessage(const QString& title, const QString& message,
                                  QSystemTrayIcon::MessageIcon icon, int msecs)
{
    if (!m_icon)
        return;
    if (m_host == TrayHostWatcher::Host::StatusNotifier)
        m_notifications.Show(themeIconName(icon), title, message, msecs);
    else
        m_icon->showMessage(title, message, icon, msecs);
}

void DesktopTrayIcon::show()
{
    m_wanted = true;
    const bool trayThere = m_hosts.Current() != TrayHostWatcher::Host::None;
    if (trayThere || !m_hosts.SeesArrivals())
        Make();
    if (!trayThere)
        std::fputs("Tallowby: no system tray found; the window stays open and its right-click "
                   "menu holds every command.\n",
                   stderr);
}

bool DesktopTrayIcon::InTray() const
{
    return m_icon && m_hosts.Present(m_host);
}

void DesktopTrayIcon::Arrived(TrayHostWatcher::Host host)
{
    if (!m_wanted || m_icon)
        return;
    if (host == TrayHostWatcher::Host::XEmbed)
        m_settle.start();
    else
        MakeLate();
}

void DesktopTrayIcon::MakeLate()
{
    m_settle.stop();
    if (m_icon)
        return;
    Make();
    std::fputs("Tallowby: a system tray has appeared; the icon is in it now, and closing the "
               "window hides it.\n",
               stderr);
}

void DesktopTrayIcon::Make()
{
    m_host = m_hosts.Current();
    m_icon = std::make_unique<QSystemTrayIcon>(m_picture);
    m_icon->setToolTip(m_toolTip);
    m_icon->setContextMenu(m_menu);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &DesktopTrayIcon::activated);
    m_icon->show();
}
