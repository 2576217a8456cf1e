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

// Hands a mouse press, move or release to its handler; false for every other event.
template <typename Press, typename Move, typename Release>
bool RouteMouseEvent(QEvent* event, Press press, Move move, Release release)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        release();
        return true;
    default:
        return false;
    }
}

// A release of the left button over the widget: the end of a click on a link label.
inline bool IsLeftClickRelease(const QWidget& widget, const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && widget.rect().contains(mouse->position().toPoint());
}
