#pragma once

class QWidget;

// Keeps a window out of the taskbar and the pager. On X11 this sets _NET_WM_STATE_SKIP_TASKBAR
// and _NET_WM_STATE_SKIP_PAGER: on the property while the window is unmapped (Qt merges it into
// the state it maps with), by a request to the window manager while it is mapped. Elsewhere the
// tool-window flag is all there is.
void KeepOutOfTaskbar(QWidget* window);

// Whether the window is on screen as far as the window server knows; a window manager may have
// taken it off (minimised it) without the toolkit noticing. True where that cannot be asked.
bool MappedOnScreen(QWidget* window);

// Whether a pointer button is held anywhere on the screen, so also on a window manager's frame
// while the user drags or resizes a window by it. Without X11, only presses on our own windows
// are known.
bool PointerButtonHeld();

// Before the application object exists: under Wayland, ask for the X11 platform (XWayland)
// unless the user chose one, because a Wayland client cannot place its own window.
void PreferX11Platform();
