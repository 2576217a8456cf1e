#pragma once

#include <QObject>
#include <memory>

// Which kind of notification area the desktop offers, and word when one arrives: a
// StatusNotifierItem host (an org.kde.StatusNotifierWatcher on the session bus) or an X11 tray
// (the owner of the _NET_SYSTEM_TRAY_S<screen> manager selection). Qt 6.4 looks for a
// StatusNotifierItem host once per run, when the first tray icon is made, so a program that
// starts before its panel has to watch for itself.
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

    // Whether arrivals can be seen here: on the X11 platform. Elsewhere only Qt's own look at
    // start-up counts.
    bool SeesArrivals() const;
    // The host a tray icon made now would go to; Qt prefers a StatusNotifierItem host.
    Host Current() const;
    bool Present(Host host) const;

signals:
    // A host of that kind has just come up.
    void Arrived(TrayHostWatcher::Host host);

private:
    class X11TrayFilter;

    bool m_statusNotifierPresent = false;
    std::unique_ptr<X11TrayFilter> m_x11Tray;
};
