#pragma once

#include <QObject>
#include <QTimer>

class QDBusPendingCallWatcher;

// The StatusNotifierItem side of the desktop's trays, as the watcher on the session bus
// (org.kde.StatusNotifierWatcher) reports it. A watcher alone shows nothing: panels such as
// waybar claim its name a moment before their host registers with it, and Qt, which decides
// once per run whether icons go to a StatusNotifierItem host, decides against it when it looks
// in between. So a host counts only once the watcher says one is registered. Whether this
// process's item is listed with the watcher is followed too, since a registration can still be
// lost to a watcher that restarts meanwhile.
class StatusNotifierHosts : public QObject
{
    Q_OBJECT

public:
    explicit StatusNotifierHosts(QObject* parent = nullptr);

    // Whether there is a session bus to watch at all.
    bool Watching() const { return m_watching; }
    // A watcher runs and at least one host is registered with it.
    bool HostPresent() const { return m_hostPresent; }
    // The watcher lists an item of this process.
    bool ItemListed() const { return m_itemListed; }
    // Asks the watcher again; what changed is signalled.
    void Recheck();

signals:
    void HostArrived();
    void HostDeparted();
    // ItemListed() changed.
    void ItemListedChanged();

private slots:
    // QtDBus delivers the watcher's signals to slots named by string.
    void WatcherChanged();

private:
    void WatcherRead(QDBusPendingCallWatcher* call);
    void Update(bool hostPresent, bool itemListed);

    bool m_watching = false;
    bool m_hostPresent = false;
    bool m_itemListed = false;
    // Some watchers announce a host's registration with no signal: after the watcher comes up
    // without a host, it is asked again a few times.
    QTimer m_askAgain;
    int m_asksLeft = 0;
};

// Whether an entry of the watcher's RegisteredStatusNotifierItems ("service", "service/path" or
// "service@/path") names an item of the process with this id, given the unique bus names of its
// item connections.
bool IsItemOfProcess(const QString& entry, qint64 processId, const QStringList& uniqueNames);
