#pragma once

#include <QObject>
#include <QString>

// Messages through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), where desktops with a StatusNotifierItem host show them. Each message replaces
// the one before it; without a service nothing is shown and nothing is reported.
class DesktopNotifications : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a service runs on the session bus, or the bus would start one when asked.
    static bool Available();

    // iconName is a name from the icon theme, such as "dialog-information".
    void Show(const QString& iconName, const QString& summary, const QString& body, int msecs);

private:
    uint m_lastId = 0;
};
