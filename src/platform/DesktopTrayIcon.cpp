/*
 * Wraps a QSystemTrayIcon that is made only once a host is known. show() marks the icon as wanted
 * and makes it at once when a tray is present or the watcher cannot report arrivals. Otherwise
 * TrayHostWatcher::Arrived triggers Make(), directly or after the settle delay. For a
 * StatusNotifier host, m_confirm polls until the watcher lists the item. FollowTray() recomputes
 * InTray() on every watcher change and emits TrayChanged only on a transition.
 */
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

constexpr int ConfirmInterval = 1000;
// Ticks of the confirmation timer: the watcher is asked at each, and from the second on an item
// it still does not list is registered anew.
constexpr int ConfirmTicks = 4;

} // namespace

DesktopTrayIcon::DesktopTrayIcon(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(1000);
    connect(&m_settle, &QTimer::timeout, this, &DesktopTrayIcon::MakeLate);
    m_confirm.setInterval(ConfirmInterval);
    connect(&m_confirm, &QTimer::timeout, this, &DesktopTrayIcon::CheckListed);
    connect(&m_hosts, &TrayHostWatcher::Arrived, this, &DesktopTrayIcon::Arrived);
    connect(&m_hosts, &TrayHostWatcher::Departed, this, &DesktopTrayIcon::FollowTray);
    connect(&m_hosts, &TrayHostWatcher::ItemListedChanged, this, &DesktopTrayIcon::FollowTray);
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
    // A StatusNotifier icon always sends its messages to the service. Any other icon probes the
    // bus on each message, which is a blocking round trip.
    if (m_host == TrayHostWatcher::Host::StatusNotifier || DesktopNotifications::Available())
        m_notifications.Show(themeIconName(icon), title, message, msecs);
    else
        m_icon->showMessage(title, message, icon, msecs);
}

void DesktopTrayIcon::show()
{
    m_wanted = true;
    const bool trayThere = m_hosts.Current() != TrayHostWatcher::Host::None;
    // If the watcher cannot report arrivals, no later moment would make the icon, so it is made
    // now even though no tray has been seen.
    if (trayThere || !m_hosts.SeesArrivals())
        Make();
    // This flag lets FollowTray announce a tray that appears later.
    m_toldNoTray = !trayThere;
    if (!trayThere)
        std::fputs("Tallowby: no system tray found; the window stays open and its right-click "
                   "menu holds every command.\n",
                   stderr);
}

bool DesktopTrayIcon::InTray() const
{
    // The icon counts as in the tray only while the kind of host it was made for is present. A
    // StatusNotifier item must also be listed by the watcher.
    if (!m_icon || !m_hosts.Present(m_host))
        return false;
    return m_host != TrayHostWatcher::Host::StatusNotifier || m_hosts.ItemListed();
}

void DesktopTrayIcon::Arrived(TrayHostWatcher::Host host)
{
    if (!m_wanted)
        return;
    // The icon keeps the host kind fixed in Make(); a host of another kind arriving only refreshes
    // InTray().
    if (m_icon) {
        // A tray back after it had gone: Qt puts the icon there again by itself.
        if (host == m_host && m_host == TrayHostWatcher::Host::StatusNotifier) {
            m_confirmTicks = 0;
            m_confirm.start();
        }
        FollowTray();
    } else if (host == TrayHostWatcher::Host::XEmbed) {
        // When the timer fires it calls MakeLate. A StatusNotifier arrival during the wait calls
        // MakeLate at once, and that stops the timer.
        m_settle.start();
    } else {
        MakeLate();
    }
}

void DesktopTrayIcon::CheckListed()
{
    // Example: ticks start at 0. Tick 1 only rechecks; ticks 2, 3 and 4 re-register and recheck;
    // tick 5 exceeds ConfirmTicks and stops the timer. Polling also stops as soon as the item is
    // listed or the host leaves.
    if (InTray() || ++m_confirmTicks > ConfirmTicks || !m_hosts.Present(m_host)) {
        m_confirm.stop();
        return;
    }
    if (m_confirmTicks >= 2) {
        // Qt registers the item again when it is shown anew.
        m_icon->hide();
        m_icon->show();
    }
    // The outcome is read through InTray() at the next tick.
    m_hosts.Recheck();
}

void DesktopTrayIcon::FollowTray()
{
    const bool inTray = InTray();
    // Because only transitions pass this point, each appearance or loss is printed and signalled
    // once.
    if (inTray == m_inTray)
        return;
    m_inTray = inTray;
    // A tray there from the start goes without saying.
    if (inTray && m_toldNoTray)
        std::fputs("Tallowby: a system tray has appeared; the icon is in it now, and closing the "
                   "window hides it.\n",
                   stderr);
    else if (!inTray)
        std::fputs("Tallowby: the system tray has gone; the window stays open and its "
                   "right-click menu holds every command.\n",
                   stderr);
    // After a loss, the next appearance is announced again.
    m_toldNoTray = !inTray;
    emit TrayChanged(inTray);
}

void DesktopTrayIcon::MakeLate()
{
    // The m_icon check makes a later arrival or timeout harmless once the icon exists, so no
    // second icon replaces the first.
    m_settle.stop();
    if (!m_icon)
        Make();
}

void DesktopTrayIcon::Make()
{
    // The host kind is fixed for the icon's lifetime, and InTray() judges presence against it.
    m_host = m_hosts.Current();
    // The icon has no QObject parent; this unique_ptr alone owns it.
    m_icon = std::make_unique<QSystemTrayIcon>(m_picture);
    m_icon->setToolTip(m_toolTip);
    m_icon->setContextMenu(m_menu);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &DesktopTrayIcon::activated);
    m_icon->show();
    if (m_host == TrayHostWatcher::Host::StatusNotifier) {
        m_confirmTicks = 0;
        m_confirm.start();
    }
    FollowTray();
}
