#include "TrayHostWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <functional>
#include <xcb/xcb.h>

namespace {

const QString StatusNotifierWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name)
{
    const auto cookie = xcb_intern_atom(connection, 0, quint16(name.size()), name.constData());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// DISPLAY reads [host]:number[.screen]; the screen part is the one Qt's connection also uses.
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.indexOf('.', display.lastIndexOf(':') + 1);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

const xcb_screen_t* screenNumbered(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skip = number; skip > 0 && screens.rem > 1; --skip)
        xcb_screen_next(&screens);
    return screens.data;
}

} // namespace

// A tray manager announces itself with a MANAGER client message to the root window once it owns
// the selection; such a message reaches clients that listen for structure changes on the root.
class TrayHostWatcher::X11TrayFilter : public QAbstractNativeEventFilter
{
public:
    X11TrayFilter(xcb_connection_t* connection, std::function<void()> arrived)
        : m_connection(connection), m_arrived(std::move(arrived))
    {
        const int screenNumber = defaultScreenNumber();
        const xcb_window_t root = screenNumbered(connection, screenNumber)->root;
        m_manager = internAtom(connection, "MANAGER");
        m_selection =
            internAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));

        // An event mask belongs to each client: Qt's own on the root is kept and added to.
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr);
        if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY)) {
            const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection);
        }
        free(attributes);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11TrayFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool Owned() const
    {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        free(reply);
        return owned;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == m_manager && client->format == 32 &&
            client->data.data32[1] == m_selection)
            m_arrived();
        return false;
    }

private:
    xcb_connection_t* m_connection;
    std::function<void()> m_arrived;
    xcb_atom_t m_manager;
    xcb_atom_t m_selection;
};

TrayHostWatcher::TrayHostWatcher(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_statusNotifierPresent =
            bus.interface()->isServiceRegistered(StatusNotifierWatcherService).value();
        auto* watcher = new QDBusServiceWatcher(StatusNotifierWatcherService, bus,
                                                QDBusServiceWatcher::WatchForRegistration |
                                                    QDBusServiceWatcher::WatchForUnregistration,
                                                this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            m_statusNotifierPresent = true;
            emit Arrived(Host::StatusNotifier);
        });
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { m_statusNotifierPresent = false; });
    }

    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        m_x11Tray = std::make_unique<X11TrayFilter>(x11->connection(),
                                                    [this] { emit Arrived(Host::XEmbed); });
}

TrayHostWatcher::~TrayHostWatcher() = default;

bool TrayHostWatcher::SeesArrivals() const
{
    return m_x11Tray != nullptr;
}

TrayHostWatcher::Host TrayHostWatcher::Current() const
{
    if (Present(Host::StatusNotifier))
        return Host::StatusNotifier;
    if (Present(Host::XEmbed))
        return Host::XEmbed;
    return Host::None;
}

bool TrayHostWatcher::Present(Host host) const
{
    switch (host) {
    case Host::StatusNotifier:
        return m_statusNotifierPresent;
    case Host::XEmbed:
        return m_x11Tray && m_x11Tray->Owned();
    case Host::None:
        break;
    }
    return false;
}
