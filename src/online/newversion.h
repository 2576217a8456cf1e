#pragma once

#include "DesktopActions.h"
#include "WindowDrag.h"

#include <QIcon>
#include <QScopedPointer>
#include <QWidget>

class QPropertyAnimation;
class QTimer;
namespace Ui {
class TNewVer;
}

// Ticks of the pop-up's close timer left before it closes itself. One count for the whole run,
// from 11 at program start and never reset, so a pop-up closes about eleven seconds after the
// program first showed one.
extern qint64 NewVerCloseCountdown;

// The notice of an available update: a small window at the top right-hand corner of the screen,
// above all others, with a download link and a close button. It shows itself once the event loop
// runs, closes itself when the countdown runs out, and can be dragged out of the way. Closing
// only hides it; it is not shown again.
class TNewVer : public QWidget
{
    Q_OBJECT

public:
    TNewVer(const QString& product, const QString& newVersion, const QString& newVersionUrl,
            const QString& siteAddress, const QIcon& icon, DesktopActions desktop = {},
            QWidget* parent = nullptr);
    ~TNewVer() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QString& product, const QString& newVersion, const QIcon& icon);
    void FormMouseDown(QMouseEvent* event);
    void FormMouseMove(QMouseEvent* event);
    void FormMouseUp();
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();
    void Label2Click();
    void Button1Click();

    void AnimateGeometry(const QRect& to);

    QScopedPointer<Ui::TNewVer> m_ui;
    const QString m_newVersionUrl;
    const QString m_siteAddress;
    const DesktopActions m_desktop;
    QTimer* const TimerStart;
    QTimer* const TimerClose;
    QTimer* const TimerLink;
    QPropertyAnimation* const m_animation;
    WindowDrag m_drag;
    FormMouseEvents m_mouse{[this](QMouseEvent* event) { FormMouseDown(event); },
                            [this](QMouseEvent* event) { FormMouseMove(event); },
                            [this] { FormMouseUp(); }};
};
