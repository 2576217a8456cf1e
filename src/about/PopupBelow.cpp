/*
 * exec blocks until the menu closes; the time and the button and menu that opened it are then
 * kept, so a click on that same button with that menu within 100 ms is dropped once.
 */
#include "PopupBelow.h"

#include <QMenu>
#include <QWidget>

namespace {

constexpr quint64 ReopenGuardMs = 100;

} // namespace

void PopupBelow::ShowPopupBelow(QWidget& button, QMenu& menu)
{
    if (&button == m_lastButton && &menu == m_lastMenu &&
        m_tickCount() - m_closedAt < ReopenGuardMs) {
        m_lastButton = nullptr;
        m_lastMenu = nullptr;
        return;
    }
    menu.exec(button.mapToGlobal(QPoint(0, button.height())));
    m_closedAt = m_tickCount();
    m_lastButton = &button;
    m_lastMenu = &menu;
}
