#pragma once

#include "ColorText.h"
#include "StartupGeometry.h"
#include "WindowDrag.h"

#include <QLabel>
#include <QMargins>
#include <QScopedPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class TIniFile;
namespace Ui {
class TForm2;
}

// The uptime window: a small coloured tool window that shows the uptime text. Dragged by its
// whole surface, closed to the tray, and, once start-up is done, writing each new place and
// size the user gives it to the settings file.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    // Size of the client area at 96 dpi before any stored size applies.
    static constexpr QSize DesignClientSize{355, 45};
    static constexpr TColor DesignBackgroundColor = 8454143;
    static constexpr int LabelInset = 3;

    TForm2(TIniFile& settingsIni, const QString& caption);
    ~TForm2() override;

    QLabel* Label1;

    // Places the window from what settings.ini stores. The default place depends on the frame
    // the window manager adds and on the work area, which may be known only once the window is
    // mapped, so the place is worked out again when they change; nothing of it is written back.
    void PlaceAtStartup(const StoredGeometry& stored);

    // Whether a close may hide the window; while this says no, closing leaves it shown.
    void SetCanHide(std::function<bool()> canHide) { m_canHide = std::move(canHide); }

    int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(int alpha);
    TColor TextColor() const { return m_textColor; }
    void SetTextColor(TColor color);
    TColor BackgroundColor() const { return m_backgroundColor; }
    // The window's background, then the label's.
    void SetBackgroundColor(TColor color);

signals:
    // A right-button press on the window or its text; nothing is dragged.
    void RightButtonPressed();
    // The window is about to hide after a close.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate(const QString& caption);
    void FormShow();
    void FormActivate();
    void FormClose();
    void FormResize();
    void WMMove();
    void FormMouseDown(QMouseEvent* event);
    void FormMouseMove(QMouseEvent* event);
    void FormMouseUp();
    void TimerMinimizedTimer();

    std::optional<QMargins> KnownFrame() const;
    void SetOuterGeometry(const QRect& outer, const QMargins& frame);
    void ApplyStartupGeometry(const QMargins& frame);
    QPoint OuterPosition() const;
    bool StartupPlacementOver();
    bool MovedByUser() const;
    void SavePosition(const QPoint& position);
    void WorkAreaChanged();
    void EndStartupPlacement();
    void SettleStartupPlacement();

    QScopedPointer<Ui::TForm2> m_ui;
    TIniFile& m_settingsIni;
    QTimer TimerMinimized;

    WindowDrag m_drag;
    FormMouseEvents m_mouse{[this](QMouseEvent* event) { FormMouseDown(event); },
                            [this](QMouseEvent* event) { FormMouseMove(event); },
                            [this] { FormMouseUp(); }};

    int m_alphaBlendValue = 255;
    TColor m_textColor = clWindowText;
    TColor m_backgroundColor = DesignBackgroundColor;

    std::function<bool()> m_canHide = [] { return true; };
    // Start-up's placement is made before the window manager has framed the window, and its
    // notifications, and the window manager's own corrections, arrive after start-up is done.
    // Until the user takes hold of the window or the window manager has had its time, its
    // moves and resizes are start-up's own.
    bool m_placing = false;
    StoredGeometry m_storedGeometry;
    QMargins m_frameUsed;
    QTimer m_placingTimeout;
    // Once the user has moved or resized the window in this run, its place is the user's and a
    // change of the work area leaves it alone.
    bool m_placedByUser = false;
    // The outer place and size last applied or saved; a notification repeating them writes
    // nothing.
    QPoint m_knownPosition;
    QSize m_knownSize;
    // Under XWayland: where start-up had the window when it was mapped, where weston puts the
    // corner of the frame it draws, and how far that corner lies inside the frame window Qt
    // measures, which also holds weston's shadow. Weston takes no later move from the program.
    QPoint m_mappedAt;
    QPoint m_shadowOffset;
};
