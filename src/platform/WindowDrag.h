#pragma once

#include "WindowHints.h"

#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>

// Moving a window by its surface: a press of any button but the right one takes hold, each move
// while held moves the window by as far as the pointer went, keeping its size, and a release of
// any button lets go. Points are taken on the screen, so the window's own moves do not feed back.
// Under a Wayland compositor the press hands the drag to the compositor instead, which follows
// the pointer itself; at the release the window takes the place the compositor left it at.
class WindowDrag
{
public:
    // False for the right button, which neither starts a drag nor ends one in progress.
    bool Press(QWidget& window, const QMouseEvent& event)
    {
        if (event.button() == Qt::RightButton)
            return false;
        hold = StartCompositorMove(&window) ? Hold::ByCompositor : Hold::Own;
        Remember(event);
        return true;
    }

    void Move(QWidget& window, const QMouseEvent& event)
    {
        if (hold != Hold::Own)
            return;
        const QPoint p = event.globalPosition().toPoint();
        window.move(window.x() + p.x() - dx, window.y() + p.y() - dy);
        Remember(event);
    }

    // After a drag the compositor followed: where it left the outer corner of its frame.
    std::optional<QPoint> Release(QWidget& window)
    {
        std::optional<QPoint> frame;
        if (hold == Hold::ByCompositor)
            frame = TakePlaceFromServer(&window);
        hold = Hold::None;
        return frame;
    }

    // From a press that took hold until the release.
    bool Holding() const { return hold != Hold::None; }

private:
    void Remember(const QMouseEvent& event)
    {
        const QPoint p = event.globalPosition().toPoint();
        dx = p.x();
        dy = p.y();
    }

    enum class Hold
    {
        None,
        Own,
        ByCompositor
    };
    Hold hold = Hold::None;
    int dx = 0;
    int dy = 0;
};

// Hands the mouse presses, moves and releases on the widgets it watches to a window's
// FormMouseDown, FormMouseMove and FormMouseUp, which drag it, and keeps them from the widgets.
// Watching the window itself takes in what its children leave to it.
class FormMouseEvents : public QObject
{
public:
    using PointerHandler = std::function<void(QMouseEvent*)>;

    FormMouseEvents(PointerHandler down, PointerHandler move, std::function<void()> up)
        : m_down(std::move(down)), m_move(std::move(move)), m_up(std::move(up))
    {
    }

    void Watch(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_down(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            m_move(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            m_up();
            return true;
        default:
            return false;
        }
    }

private:
    const PointerHandler m_down;
    const PointerHandler m_move;
    const std::function<void()> m_up;
};

// A release of the left button over the widget: the end of a click on a link label.
inline bool IsLeftClickRelease(const QWidget& widget, const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && widget.rect().contains(mouse->position().toPoint());
}
