#pragma once

#include "StatusNotifierHosts.h"

#include <QObject>
#include <memory>

// Which kind of notification area the desktop offers, and word when one arrives or goes: a
// StatusNotifierItem host (registered with an org.kde.StatusNotifierWatcher on the session bus)
// or an X11 tray (the owner of the _NET_SYSTEM_TRAY_S<screen> manager selection). Qt 6.4 looks
// for a StatusNotifierItem host once per run, when the first tray icon is made, so a program
// that starts before its panel has to watch for itself.
class TrayHostWatcher : public QObject
{
    Q_OBJECT

public:
    enum class Host
    {
        None,
        StatusNotifier,
        XEmbed
    };

    explicit TrayHostWatcher(QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    // Whether arrivals can be seen here: with a session bus or on the X11 platform. Elsewhere
    // only Qt's own look at start-up counts.
    bool SeesArrivals() const;
    // The host a tray icon made now would go to; Qt prefers a StatusNotifierItem host.
    Host Current() const;
    bool Present(Host host) const;
    // The StatusNotifierItem watcher lists an item of this process.
    bool ItemListed() const { return m_statusNotifier.ItemListed(); }
    // Asks the StatusNotifierItem watcher again; what changed is signalled.
    void Recheck() { m_statusNotifier.Recheck(); }

signals:
    // A host of that kind has just come up.
    void Arrived(TrayHostWatcher::Host host);
    // A host of that kind has gone.
    void Departed(TrayHostWatcher::Host host);
    // ItemListed() changed.
    void ItemListedChanged();

private:
    class X11TrayFilter;

    StatusNotifierHosts m_statusNotifier;
    std::unique_ptr<X11TrayFilter> m_x11Tray;
};
