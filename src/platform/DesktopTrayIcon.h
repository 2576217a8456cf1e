#pragma once

#include "DesktopNotifications.h"
#include "TrayHostWatcher.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

class QMenu;

// The program's tray icon as Linux desktops need it. Qt decides once per run, when the first
// icon is made, whether icons go to a StatusNotifierItem host or into an X11 tray, so an icon made
// before any panel runs never reaches a panel that starts later: the icon is made only once a
// host is there. A tray can also go away, and come back, while the program runs; InTray() and
// TrayChanged() follow that. Messages go to the desktop's notification service wherever one
// runs: for an icon in a StatusNotifierItem host Qt would swap the icon for the message's picture
// (the item "needs attention") while its message shows, and an X11 tray's own bubble is the
// fallback for a desktop without a service.
class DesktopTrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit DesktopTrayIcon(QObject* parent = nullptr);
    ~DesktopTrayIcon() override;

    // As QSystemTrayIcon's; they also dress an icon made later.
    void setIcon(const QIcon& icon);
    QIcon icon() const { return m_picture; }
    void setToolTip(const QString& toolTip);
    QString toolTip() const { return m_toolTip; }
    void setContextMenu(QMenu* menu);
    void showMessage(const QString& title, const QString& message,
                     QSystemTrayIcon::MessageIcon icon, int msecs);

    // Puts the icon in the tray, or, with none there yet, says so on standard error and puts it
    // in the first that arrives, saying so too.
    void show();
    // Whether the icon sits in a tray that is there now, so a hidden window can be brought back.
    bool InTray() const;

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);
    // InTray() changed.
    void TrayChanged(bool inTray);

private:
    void Arrived(TrayHostWatcher::Host host);
    void MakeLate();
    void Make();
    void CheckListed();
    void FollowTray();

    TrayHostWatcher m_hosts;
    DesktopNotifications m_notifications;
    // A panel that offers both kinds sets up its X11 tray a moment apart from its
    // StatusNotifierItem host; this waits for the second before the first decides.
    QTimer m_settle;
    // A StatusNotifierItem the watcher does not list after a while is registered anew.
    QTimer m_confirm;
    int m_confirmTicks = 0;
    bool m_inTray = false;
    bool m_toldNoTray = false;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    TrayHostWatcher::Host m_host = TrayHostWatcher::Host::None;
    bool m_wanted = false;
    QIcon m_picture;
    QString m_toolTip;
    QPointer<QMenu> m_menu;
};
