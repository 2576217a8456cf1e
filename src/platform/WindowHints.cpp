#include "WindowHints.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

bool isMapped(xcb_connection_t* connection, xcb_window_t window)
{
    const auto cookie = xcb_get_window_attributes(connection, window);
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, cookie, nullptr);
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return mapped;
}

// Takes _NET_WM_STATE_HIDDEN out of the window's _NET_WM_STATE, keeping the other states.
void dropHiddenState(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(connection, "_NET_WM_STATE_HIDDEN");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024),
        nullptr);
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        std::vector<xcb_atom_t> kept(atoms, atoms + reply->value_len);
        if (std::erase(kept, hidden) > 0)
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                                quint32(kept.size()), kept.data());
    }
    free(reply);
}

// Where the window's corner is on the root window, in the X server's pixels.
std::optional<QPoint> placeOnRoot(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_window_t root)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint place(reply->dst_x, reply->dst_y);
    free(reply);
    return place;
}

} // namespace

bool UnderXWayland()
{
    if (!x11Connection())
        return false;
    // XWayland names its outputs XWAYLAND0, XWAYLAND1 and so on.
    const QList<QScreen*> screens = QGuiApplication::screens();
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
               return screen->name().startsWith(QLatin1String("XWAYLAND"));
           });
}

void KeepOutOfTaskbar(QWidget* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                               atom(connection, "_NET_WM_STATE_SKIP_PAGER")};

    if (!isMapped(connection, id)) {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2,
                            skip);
    } else {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = 1; // _NET_WM_STATE_ADD
        message.data.data32[1] = skip[0];
        message.data.data32[2] = skip[1];
        message.data.data32[3] = 1; // sent by a normal application
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(connection);
}

void BringForward(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Window managers that offer a minimise button despite the hints can leave a window
    // minimised, and Qt's own way back from that can leave it unpainted: one it still counts as
    // shown is shown anew. Qt maps it with the states its property still holds; the window
    // manager may not have cleared its hidden state yet and would manage it hidden again.
    xcb_connection_t* connection = x11Connection();
    if (connection && window->isVisible()) {
        const auto id = xcb_window_t(window->winId());
        if (!isMapped(connection, id)) {
            window->hide();
            dropHiddenState(connection, id);
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

bool PointerButtonHeld()
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    constexpr quint16 anyButton = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                  XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const bool held = reply && (reply->mask & anyButton);
    free(reply);
    return held;
}

bool StartCompositorMove(QWidget* window)
{
    if (!UnderXWayland() && QGuiApplication::platformName() != QLatin1String("wayland"))
        return false;
    // Outside the window manager's care the window moves itself, and the compositor follows.
    if (window->window()->windowFlags().testFlag(Qt::BypassWindowManagerHint))
        return false;
    QWindow* handle = window->window()->windowHandle();
    return handle && handle->startSystemMove();
}

std::optional<QPoint> TakePlaceFromServer(QWidget* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window->window()->windowHandle())
        return std::nullopt;
    const auto id = xcb_window_t(window->window()->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::optional<QPoint> client = placeOnRoot(connection, id, root);
    xcb_get_geometry_reply_t* size =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (client && size) {
        // What ICCCM has a window manager send when it moves a client's frame: the client's
        // place on the root window, which Qt takes from a sent event as it stands. With no
        // event mask it goes to this program alone; weston, which also watches the window,
        // would take the place for one inside its frame.
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = id;
        notice.window = id;
        notice.x = qint16(client->x());
        notice.y = qint16(client->y());
        notice.width = size->width;
        notice.height = size->height;
        xcb_send_event(connection, 0, id, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notice));
        xcb_flush(connection);
    }
    free(size);

    // The frame is the window's ancestor that is a child of the root window.
    xcb_window_t frame = id;
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr);
        const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        free(tree);
        if (parent == XCB_WINDOW_NONE)
            return std::nullopt;
        if (parent == root)
            break;
        frame = parent;
    }
    const std::optional<QPoint> corner = placeOnRoot(connection, frame, root);
    if (!corner)
        return std::nullopt;
    return (QPointF(*corner) / window->devicePixelRatioF()).toPoint();
}

void ChoosePlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb");
}

bool DisplayGiven()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

Qt::WindowType ToolWindowType()
{
    return UnderXWayland() ? Qt::Dialog : Qt::Tool;
}

namespace {

// Gives the window its own size limits back once it has been painted: by then the compositor
// has mapped it, since Wayland orders the limits' change after the surface's first contents.
class SizeLimitsBack : public QObject
{
public:
    SizeLimitsBack(QWidget* window, QSize minimum, QSize maximum)
        : QObject(window), m_window(window), m_minimum(minimum), m_maximum(maximum)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_window->setMinimumSize(m_minimum);
                m_window->setMaximumSize(m_maximum);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    QSize m_minimum;
    QSize m_maximum;
};

} // namespace

void FloatAtOwnSize(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    // A show while the last one's limits are still fixed keeps the limits of its own.
    static const QString name = QStringLiteral("SizeLimitsBack");
    if (window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    (new SizeLimitsBack(window, window->minimumSize(), window->maximumSize()))->setObjectName(name);
    window->setFixedSize(window->size());
}

Qt::WindowFlags NoticeWindowFlags()
{
    const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return UnderXWayland() ? flags | Qt::BypassWindowManagerHint : flags;
}
