#pragma once

#include "TickCount.h"

class QMenu;
class QWidget;

// Opens a menu under the button that asked for it and waits until the menu closes. The click
// on the button that closes its open menu comes in after the menu has gone; it must not open
// the menu again at once.
class PopupBelow
{
public:
    explicit PopupBelow(TickSource tickCount) : m_tickCount(std::move(tickCount)) {}

    void ShowPopupBelow(QWidget& button, QMenu& menu);

private:
    TickSource m_tickCount;
    const QWidget* m_lastButton = nullptr;
    const QMenu* m_lastMenu = nullptr;
    quint64 m_closedAt = 0;
};
