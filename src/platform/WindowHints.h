#pragma once

#include <QPoint>
#include <QtCore/qnamespace.h>
#include <optional>

class QWidget;

// Keeps a window out of the taskbar and the pager. On X11 this sets _NET_WM_STATE_SKIP_TASKBAR
// and _NET_WM_STATE_SKIP_PAGER: on the property while the window is unmapped (Qt merges it into
// the state it maps with), by a request to the window manager while it is mapped. Elsewhere the
// tool-window flag is all there is.
void KeepOutOfTaskbar(QWidget* window);

// Shows the window, un-minimised, at the front and with the focus, whatever state it was in.
void BringForward(QWidget* window);

// Whether a pointer button is held anywhere on the screen, so also on a window manager's frame
// while the user drags or resizes a window by it. Without X11, only presses on our own windows
// are known.
bool PointerButtonHeld();

// Whether the X server is a Wayland compositor's XWayland.
bool UnderXWayland();

// Hands a drag of the window by its surface to a Wayland compositor (through XWayland's
// _NET_WM_MOVERESIZE or Qt's Wayland platform), which then follows the pointer itself: weston's
// X11 window manager ignores the moves a client asks for once its window is mapped, and a
// Wayland client cannot move its window at all. False where the program moves the window
// itself, as on a plain X11 desktop, or where the compositor turned the request down.
bool StartCompositorMove(QWidget* window);

// weston moves the X frame of a window, once after mapping it and then while it drags it,
// without the synthetic ConfigureNotify a window manager owes the client (ICCCM 4.1.5), and Qt
// keeps a place the window no longer has. This sends the window that notice itself, with its
// place as the X server has it, and returns where the outer corner of the window manager's
// frame window is. Nothing without X11.
std::optional<QPoint> TakePlaceFromServer(QWidget* window);

// Before the application object exists, unless the user chose a platform: inside a Wayland
// session the X11 one (XWayland), because a Wayland client cannot place its own window; Qt's
// Wayland platform when the session has no X server, where xcb could not start at all.
void ChoosePlatform();

// Whether Qt has somewhere to open windows, as far as the environment says before it starts: an
// X server, a Wayland compositor or a platform the user chose. Without any, Qt's default
// platform aborts with advice to reinstall the program.
bool DisplayGiven();

// The type of the uptime window and the about box: a tool window, except under XWayland. Qt
// raises a tool window before mapping it, and weston answers that restacking request by moving
// the window to its frame's corner, so the place asked for is lost. Weston also maps a utility
// window outside its shell: unplaced, with its X position not where it shows (menus then open
// off the pointer by the frame's size), and on screen only at the next repaint something else
// causes, up to a minute later. There it is a dialog: weston treats one as an ordinary window,
// and tiling compositors (sway, i3) float it at its own size, where an ordinary one would be
// stretched over the screen.
Qt::WindowType ToolWindowType();

// On Qt's Wayland platform, where no window type reaches the compositor: until the window has
// been mapped, its minimum and maximum sizes are its size, which makes a tiling compositor
// (sway) float it at that size rather than tile it; then the user may resize it again. Called
// before each show, as every show maps it anew. Nothing elsewhere.
void FloatAtOwnSize(QWidget* window);

// The update notice: a frameless tool window above the others, which under XWayland also
// bypasses the window manager. weston maps a utility window outside its shell, at the screen's
// corner rather than where it was asked, and neither follows its moves nor drags it, and a
// normal window would take the keyboard; a window that bypasses it weston shows where X has it
// and follows as it moves.
Qt::WindowFlags NoticeWindowFlags();
