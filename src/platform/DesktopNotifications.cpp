/*
 * Talks to the notification service through raw D-Bus calls. Available() probes the session bus
 * synchronously, while Show() sends Notify asynchronously and passes the id of the previous
 * notification so the service replaces it. The id from each reply is stored only when that reply
 * arrives, so a Show() issued before the earlier reply returns still carries the older id.
 */
#include "DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
} // namespace

bool DesktopNotifications::Available()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* daemon = bus.interface();
    // This call waits for the bus daemon's answer; an error reply yields a default value and reads
    // as not registered.
    if (daemon->isServiceRegistered(Service).value())
        return true;
    const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
    return startable.isValid() && startable.value().contains(Service);
}

void DesktopNotifications::Show(const QString& iconName, const QString& summary,
                                const QString& body, int msecs)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/Notifications"),
                                       Service, QStringLiteral("Notify"));
    // Urgency 1 is "normal"; the notification protocol wants a byte.
    QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
    if (!QGuiApplication::desktopFileName().isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    // The protocol's argument order is app name, replaced id (0 for a new notification), icon,
    // summary, body, actions, hints and timeout in milliseconds.
    call << QCoreApplication::applicationName() << m_lastId << iconName << summary << body
         << QStringList() << hints << qint32(msecs);
    auto* reply = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> id = *call;
        if (id.isValid())
            m_lastId = id.value();
        // The watcher is deleted later because it is still emitting the signal that called this
        // slot.
        call->deleteLater();
    });
}
