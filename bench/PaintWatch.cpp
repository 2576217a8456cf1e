// Reports, from outside, when top-level windows reach the screen and when their programs first
// draw into them, with as little traffic to the X server as that takes: one damage object per
// new top-level window and nothing more. bench/startup.py reads its lines.
// Run: PaintWatch (on $DISPLAY)
// Prints "ready" once it listens, then for each event "<kind> <seconds> <window>", where kind
// is "map" (a window mapped on the root: a window manager's frame, or an unmanaged window) or
// "paint" (the first drawing into a window created on the root), seconds are CLOCK_MONOTONIC
// at the event's arrival and window is the window's id in decimal.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Report(const char* kind, double seconds, xcb_window_t window)
{
    std::printf("%s %.6f %u\n", kind, seconds, window);
    std::fflush(stdout);
}

// The code of the damage extension's notify event, or 0 when the server lacks the extension.
uint8_t DamageNotifyEvent(xcb_connection_t* connection)
{
    const auto* extension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (extension == nullptr || !extension->present)
        return 0;
    // The server ignores damage requests from a client that has not agreed a version first.
    const auto cookie =
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION);
    auto* version = xcb_damage_query_version_reply(connection, cookie, nullptr);
    if (version == nullptr)
        return 0;
    std::free(version);
    return extension->first_event + XCB_DAMAGE_NOTIFY;
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("PaintWatch: cannot open the display\n", stderr);
        return 1;
    }
    const uint8_t damageNotify = DamageNotifyEvent(connection);
    if (damageNotify == 0) {
        std::fputs("PaintWatch: the X server has no DAMAGE extension\n", stderr);
        return 1;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootEvents);
    // A round trip: once it returns, the server has the selection and no window can be
    // created or mapped unseen.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::puts("ready");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const double now = MonotonicSeconds();
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_CREATE_NOTIFY) {
            // Non-empty level: one report when the window's damage goes from none to some,
            // which, as nothing here ever clears it, is the first drawing and the last report.
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            xcb_damage_create(connection, xcb_generate_id(connection), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection);
        } else if (type == XCB_MAP_NOTIFY) {
            Report("map", now, reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
        } else if (type == damageNotify) {
            Report("paint", now, reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable);
        }
        std::free(event);
    }
    return 0;
}
