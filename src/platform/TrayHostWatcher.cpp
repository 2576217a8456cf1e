/*
 * Combines two ways of seeing a tray host: StatusNotifierHosts on the session bus, and a native
 * event filter on the X11 connection for the system tray selection. Both report through Arrived
 * and Departed, tagged with the host kind, and Current asks each for presence in order of
 * preference. The X11 part exists only when Qt runs on xcb. It reads the selection owner when it
 * is made and on each MANAGER message, and learns of a departure from that owner window's destroy
 * notice.
 */
#include "TrayHostWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <functional>
#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name)
{
    // This is a blocking round trip that creates the atom if it is absent; a failed request gives
    // XCB_ATOM_NONE.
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
    // The dot is searched for only after the last colon, so ":0.1" gives 1 while "a.b:0" gives 0.
    // An unset DISPLAY also gives 0.
    const qsizetype dot = display.indexOf('.', display.lastIndexOf(':') + 1);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

const xcb_screen_t* screenNumbered(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A number past the last screen stops at the last one: asking for 3 with two screens gives
    // screen 1.
    for (int skip = number; skip > 0 && screens.rem > 1; --skip)
        xcb_screen_next(&screens);
    return screens.data;
}

} // namespace

// A tray manager announces itself with a MANAGER client message to the root window once it owns
// the selection; such a message reaches clients that listen for structure changes on the root.
// It goes with the window that owns the selection, whose destruction tells.
class TrayHostWatcher::X11TrayFilter : public QAbstractNativeEventFilter
{
public:
    X11TrayFilter(xcb_connection_t* connection, std::function<void()> arrived,
                  std::function<void()> departed)
        : m_connection(connection), m_arrived(std::move(arrived)), m_departed(std::move(departed))
    {
        const int screenNumber = defaultScreenNumber();
        const xcb_window_t root = screenNumbered(connection, screenNumber)->root;
        m_manager = internAtom(connection, "MANAGER");
        m_selection =
            internAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber));

        // An event mask belongs to each client: Qt's own on the root is kept and added to.
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr);
        // A failed attribute query leaves the root's mask untouched.
        if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY)) {
            const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection);
        }
        free(attributes);
        // The owner is read before the filter is installed, so a tray that is already running
        // counts as present without any message.
        WatchOwner();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11TrayFilter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Owned asks the server on each call rather than trusting m_owner, so each call is a round
    // trip.
    bool Owned() const { return Owner() != XCB_NONE; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events that another client sent, as a tray sends its MANAGER message,
        // so it is masked off before the type is compared.
        const int type = event->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY && m_owner != XCB_NONE &&
            static_cast<const xcb_destroy_notify_event_t*>(message)->window == m_owner) {
            // The owner is cleared before the callback, so a repeated notice for that window does
            // not send Departed twice.
            m_owner = XCB_NONE;
            m_departed();
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* client = static_cast<const xcb_client_message_event_t*>(message);
            if (client->type == m_manager && client->format == 32 &&
                client->data.data32[1] == m_selection) {
                WatchOwner();
                // Arrived is sent for every matching message, even when the owner read just now is
                // none.
                m_arrived();
            }
        }
        // Returning false lets Qt handle every event as well.
        return false;
    }

private:
    xcb_window_t Owner() const
    {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
        free(reply);
        return owner;
    }

    void WatchOwner()
    {
        m_owner = Owner();
        if (m_owner == XCB_NONE)
            return;
        // The same mask Qt's own tray code asks for on that window, through the same connection.
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // This replaces this client's mask on the owner window with structure notify, which brings
        // its DestroyNotify.
        xcb_change_window_attributes(m_connection, m_owner, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    std::function<void()> m_arrived;
    std::function<void()> m_departed;
    xcb_atom_t m_manager;
    xcb_atom_t m_selection;
    xcb_window_t m_owner = XCB_NONE;
};

TrayHostWatcher::TrayHostWatcher(QObject* parent) : QObject(parent)
{
    connect(&m_statusNotifier, &StatusNotifierHosts::HostArrived, this,
            [this] { emit Arrived(Host::StatusNotifier); });
    connect(&m_statusNotifier, &StatusNotifierHosts::HostDeparted, this,
            [this] { emit Departed(Host::StatusNotifier); });
    connect(&m_statusNotifier, &StatusNotifierHosts::ItemListedChanged, this,
            &TrayHostWatcher::ItemListedChanged);

    // Off the xcb platform there is no X11 interface, so there is no filter and Present(XEmbed)
    // stays false.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        m_x11Tray = std::make_unique<X11TrayFilter>(
            x11->connection(), [this] { emit Arrived(Host::XEmbed); },
            [this] { emit Departed(Host::XEmbed); });
}

// Defined here, where X11TrayFilter is complete, as the unique_ptr's deleter requires.
TrayHostWatcher::~TrayHostWatcher() = default;

bool TrayHostWatcher::SeesArrivals() const
{
    return m_statusNotifier.Watching() || m_x11Tray != nullptr;
}

TrayHostWatcher::Host TrayHostWatcher::Current() const
{
    // The order of the checks is the preference: a StatusNotifierItem host wins whenever both are
    // present.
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
        return m_statusNotifier.HostPresent();
    case Host::XEmbed:
        return m_x11Tray && m_x11Tray->Owned();
    case Host::None:
        break;
    }
    // None is never present.
    return false;
}
