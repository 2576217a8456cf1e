#include "timeleft.h"

#include "IniFile.h"
#include "SettingsKeys.h"
#include "UptimeFlags.h"
#include "WindowHints.h"
#include "ui_timeleft.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

TForm2::TForm2(TIniFile& settingsIni, const QString& caption)
    : m_ui(new Ui::TForm2), m_settingsIni(settingsIni)
{
    m_ui->setupUi(this);
    Label1 = m_ui->Label1;
    FormCreate(caption);
}

TForm2::~TForm2() = default;

void TForm2::FormCreate(const QString& caption)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(DesignClientSize);

    // The label shows the text only; presses on it drag the window like presses beside it.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(12); // 16 pixels at 96 dpi, and scaled with the screen
    font.setBold(true);
    Label1->setFont(font);
    setAutoFillBackground(true);
    SetTextColor(m_textColor);
    SetBackgroundColor(m_backgroundColor);

    TimerMinimized.setSingleShot(true);
    TimerMinimized.setInterval(1);
    connect(&TimerMinimized, &QTimer::timeout, this, &TForm2::TimerMinimizedTimer);
    TimerMinimized.start();

    // Long enough for a window manager to frame and place the window, short enough that a
    // slow one, or one that places the window elsewhere, does not keep the user's moves unsaved.
    m_placingTimeout.setSingleShot(true);
    m_placingTimeout.setInterval(2000);
    connect(&m_placingTimeout, &QTimer::timeout, this, &TForm2::EndStartupPlacement);
}

void TForm2::SetAlphaBlendValue(int alpha)
{
    m_alphaBlendValue = alpha & 0xFF;
    setWindowOpacity(m_alphaBlendValue / 255.0);
}

void TForm2::SetTextColor(TColor color)
{
    m_textColor = color;
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, ToQColor(color));
    Label1->setPalette(palette);
}

void TForm2::SetBackgroundColor(TColor color)
{
    m_backgroundColor = color;
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(Label1)}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, ToQColor(color));
        widget->setPalette(palette);
    }
}

QSize TForm2::frameExtra() const
{
    return frameGeometry().size() - size();
}

void TForm2::SetOuterGeometry(const QRect& outer)
{
    m_knownPosition = outer.topLeft();
    m_knownSize = outer.size();
    resize(outer.size() - frameExtra());
    move(outer.topLeft());
}

void TForm2::PlaceAtStartup(const StoredGeometry& stored)
{
    m_placing = true;
    m_placementWithoutFrame = stored;
    ApplyStartupGeometry(stored);
    m_placingTimeout.start();
}

void TForm2::ApplyStartupGeometry(const StoredGeometry& stored)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_startupTarget = StartupGeometry(stored, DesignClientSize + frameExtra(),
                                      screen->availableGeometry().size(), screen->size());
    SetOuterGeometry(m_startupTarget);
}

// Called for every move and resize: false while they still belong to start-up's placement.
bool TForm2::StartupPlacementOver()
{
    if (!m_placing)
        return true;
    if (m_placementWithoutFrame && !frameExtra().isNull())
        ApplyStartupGeometry(*std::exchange(m_placementWithoutFrame, std::nullopt));
    if (!m_placementWithoutFrame && frameGeometry() == m_startupTarget)
        EndStartupPlacement();
    return false;
}

void TForm2::EndStartupPlacement()
{
    m_placing = false;
    m_placementWithoutFrame.reset();
    m_placingTimeout.stop();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    if (!m_canHide()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TForm2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm2::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    WMMove();
}

void TForm2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm2::mousePressEvent(QMouseEvent* event)
{
    FormMouseDown(event);
}

void TForm2::mouseMoveEvent(QMouseEvent* event)
{
    FormMouseMove(event);
}

void TForm2::mouseReleaseEvent(QMouseEvent*)
{
    FormMouseUp();
}

void TForm2::FormShow()
{
    KeepOutOfTaskbar(this);
}

void TForm2::FormActivate()
{
    KeepOutOfTaskbar(this);
}

void TForm2::FormClose()
{
    emit Closing();
}

void TForm2::WMMove()
{
    if (!StartupPlacementOver())
        return;
    const QPoint position = frameGeometry().topLeft();
    if (!StartupDone || position == m_knownPosition)
        return;
    m_knownPosition = position;
    Settings::Write(m_settingsIni, Settings::Left, position.x());
    Settings::Write(m_settingsIni, Settings::Top, position.y());
}

void TForm2::FormResize()
{
    if (!StartupPlacementOver())
        return;
    const QSize outer = frameGeometry().size();
    if (!StartupDone || outer == m_knownSize)
        return;
    m_knownSize = outer;
    Settings::Write(m_settingsIni, Settings::Height, outer.height());
    Settings::Write(m_settingsIni, Settings::Width, outer.width());
}

void TForm2::FormMouseDown(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit RightButtonPressed();
        return;
    }
    EndStartupPlacement();
    dragging = true;
    const QPoint screenPoint = event->globalPosition().toPoint();
    dx = screenPoint.x();
    dy = screenPoint.y();
}

void TForm2::FormMouseMove(QMouseEvent* event)
{
    if (!dragging)
        return;
    const QPoint p = event->globalPosition().toPoint();
    const int newLeft = x() + p.x() - dx;
    const int newTop = y() + p.y() - dy;
    dx = p.x();
    dy = p.y();
    move(newLeft, newTop);
}

void TForm2::FormMouseUp()
{
    dragging = false;
}

void TForm2::TimerMinimizedTimer()
{
    TimerMinimized.stop();
    if (Settings::IsOn(m_settingsIni, Settings::StartMinimized))
        close();
}
