#pragma once

#include <QMouseEvent>
#include <QWidget>

// Moving a window by its surface: a press of any button but the right one takes hold, each move
// while held moves the window by as far as the pointer went, keeping its size, and a release of
// any button lets go. Points are taken on the screen, so the window's own moves do not feed back.
class WindowDrag
{
public:
    // False for the right button, which neither starts a drag nor ends one in progress.
    bool Press(const QMouseEvent& event)
    {
        if (event.button() == Qt::RightButton)
            return false;
        dragging = true;
        Remember(event);
        return true;
    }

    void Move(QWidget& window, const QMouseEvent& event)
    {
        if (!dragging)
            return;
        const QPoint p = event.globalPosition().toPoint();
        window.move(window.x() + p.x() - dx, window.y() + p.y() - dy);
        Remember(event);
    }

    void Release() { dragging = false; }

private:
    void Remember(const QMouseEvent& event)
    {
        const QPoint p = event.globalPosition().toPoint();
        dx = p.x();
        dy = p.y();
    }

    bool dragging = false;
    int dx = 0;
    int dy = 0;
};
