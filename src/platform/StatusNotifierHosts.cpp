/*
 * Follows the session bus's StatusNotifierItem watcher and turns what it reports into two flags:
 * whether a host is registered, and whether an item of this process is listed. Each look is an
 * asynchronous GetAll of the watcher's properties. Its reply goes through WatcherRead to Update,
 * which compares it with the stored flags and emits only on a change. A look is started by the
 * watcher's signals, by a change of the name's owner, by the ask-again timer or by Recheck; only
 * the constructor waits for its reply.
 */
#include "StatusNotifierHosts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QVariantMap>
#include <algorithm>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
// After the watcher comes up there are at most 20 further looks, 250 ms apart (about five seconds
// in all), ending early once a host is seen.
constexpr int AskInterval = 250;
constexpr int Asks = 20;

// Qt gives each tray icon a bus connection of its own, named after the service it registers.
QString itemServicePrefix(qint64 processId)
{
    return QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(processId);
}

QStringList itemConnectionNames()
{
    QStringList names;
    // A name that no connection was made under gives a connection that is not connected, so only
    // live icon connections count. baseService is their unique name, which a watcher may list
    // instead of the well-known one.
    const QString prefix = itemServicePrefix(QCoreApplication::applicationPid());
    // Qt numbers the icons of a run from 1; a run makes only a few.
    for (int number = 1; number <= 8; ++number) {
        const QDBusConnection connection(prefix + QString::number(number));
        if (connection.isConnected())
            names << connection.baseService();
    }
    return names;
}

} // namespace

bool IsItemOfProcess(const QString& entry, qint64 processId, const QStringList& uniqueNames)
{
    // "service", "service/path", or "service@/path" as GNOME's AppIndicator extension lists them.
    QString service = entry.section(QLatin1Char('/'), 0, 0);
    // For "service@/path" the part before '/' is "service@", so the '@' is dropped before
    // matching.
    if (service.endsWith(QLatin1Char('@')))
        service.chop(1);
    // The prefix ends in '-', so process 12 does not match "org.kde.StatusNotifierItem-123-1".
    // Entries that carry a unique name such as ":1.57" match through uniqueNames instead.
    return service.startsWith(itemServicePrefix(processId)) || uniqueNames.contains(service);
}

StatusNotifierHosts::StatusNotifierHosts(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, no timer or signal is set up and both flags stay false.
    m_watching = bus.isConnected();
    if (!m_watching)
        return;
    m_askAgain.setInterval(AskInterval);
    connect(&m_askAgain, &QTimer::timeout, this, [this] {
        // The count is taken down before the check, so there are at most Asks ticks, and the tick
        // that stops the timer still makes its look.
        if (--m_asksLeft <= 0 || m_hostPresent)
            m_askAgain.stop();
        Recheck();
    });

    auto* owner = new QDBusServiceWatcher(WatcherService, bus,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means the watcher left the bus, so both flags fall at once
                // without asking. A new owner restarts the run of asks, since it may start without
                // a host.
                if (newOwner.isEmpty()) {
                    Update(false, false);
                    return;
                }
                m_asksLeft = Asks;
                m_askAgain.start();
                Recheck();
            });
    // All four signals lead to one fresh look; their arguments are never read.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered",
                               "StatusNotifierItemRegistered", "StatusNotifierItemUnregistered"})
        bus.connect(WatcherService, WatcherPath, WatcherService, QLatin1String(signal), this,
                    SLOT(WatcherChanged()));

    // Start-up decides at once whether there is a tray, so the first look waits for its answer.
    if (bus.interface()->isServiceRegistered(WatcherService).value()) {
        // Only when the name is owned does the constructor block, so HostPresent() is already
        // right when it returns.
        auto* call = new QDBusPendingCallWatcher(
            bus.asyncCall(
                QDBusMessage::createMethodCall(WatcherService, WatcherPath,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("GetAll"))
                << WatcherService),
            this);
        call->waitForFinished();
        WatcherRead(call);
    }
}

void StatusNotifierHosts::WatcherChanged()
{
    Recheck();
}

void StatusNotifierHosts::Recheck()
{
    const QDBusMessage getAll =
        QDBusMessage::createMethodCall(WatcherService, WatcherPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("GetAll"))
        << WatcherService;
    // Each call gets its own watcher, so several looks can be in flight; each reply is applied as
    // it finishes.
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(getAll), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &StatusNotifierHosts::WatcherRead);
}

void StatusNotifierHosts::WatcherRead(QDBusPendingCallWatcher* call)
{
    // The watcher is freed later, back in the event loop, since it is the sender of the finished
    // signal being handled.
    call->deleteLater();
    const QDBusPendingReply<QVariantMap> reply = *call;
    // A failed reply, such as one from a watcher that left after the ask, counts as neither host
    // nor item.
    if (!reply.isValid()) {
        Update(false, false);
        return;
    }
    const QVariantMap properties = reply.value();
    const QStringList items =
        properties.value(QStringLiteral("RegisteredStatusNotifierItems")).toStringList();
    // Icon connections are gathered anew at each read, since icons made since the last read add
    // connections.
    const QStringList ours = itemConnectionNames();
    const qint64 processId = QCoreApplication::applicationPid();
    const bool listed = std::any_of(items.begin(), items.end(), [&](const QString& entry) {
        return IsItemOfProcess(entry, processId, ours);
    });
    Update(properties.value(QStringLiteral("IsStatusNotifierHostRegistered")).toBool(), listed);
}

void StatusNotifierHosts::Update(bool hostPresent, bool itemListed)
{
    // Both flags are stored before any emit, so slots that read HostPresent() or ItemListed() see
    // the new values.
    const bool hostChanged = hostPresent != m_hostPresent;
    const bool itemChanged = itemListed != m_itemListed;
    m_hostPresent = hostPresent;
    m_itemListed = itemListed;
    if (hostChanged && hostPresent)
        emit HostArrived();
    else if (hostChanged)
        emit HostDeparted();
    if (itemChanged)
        emit ItemListedChanged();
}
