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
#include <algorithm>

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
    setWindowFlags(ToolWindowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(DesignClientSize);

    // The label shows the text only; presses on it drag the window like presses beside it.
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mouse.Watch({this});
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

    // Long enough for a window manager to frame, place and perhaps clamp the window; the user's
    // own moves end the wait sooner.
    m_placingTimeout.setSingleShot(true);
    m_placingTimeout.setInterval(2000);
    connect(&m_placingTimeout, &QTimer::timeout, this, &TForm2::SettleStartupPlacement);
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

std::optional<QMargins> TForm2::KnownFrame() const
{
    // Until the window manager has sized its frame window, Qt measures the frame from it and
    // gets a frame smaller than the window itself: that is a guess, not the frame.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    if (!frame.contains(client))
        return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

void TForm2::SetOuterGeometry(const QRect& outer, const QMargins& frame)
{
    m_knownPosition = outer.topLeft();
    m_knownSize = outer.size();
    // At least a pixel inside: Qt never maps a window of no size, which would leave a stored
    // size smaller than the frame with no window at all.
    const auto inner = [](int outerSide, int frameSides) {
        return int(std::clamp<qint64>(qint64(outerSide) - frameSides, 1, QWIDGETSIZE_MAX));
    };
    resize(inner(outer.width(), frame.left() + frame.right()),
           inner(outer.height(), frame.top() + frame.bottom()));
    move(outer.topLeft());
}

void TForm2::PlaceAtStartup(const StoredGeometry& stored)
{
    m_placing = true;
    m_storedGeometry = stored;
    ApplyStartupGeometry(QMargins());
    // A window manager or panel that comes up with us changes the work area late.
    connect(QGuiApplication::primaryScreen(), &QScreen::availableGeometryChanged, this,
            &TForm2::WorkAreaChanged);
    m_placingTimeout.start();
}

void TForm2::ApplyStartupGeometry(const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_frameUsed = frame;
    QRect target = StartupGeometry(m_storedGeometry, DesignClientSize.grownBy(frame),
                                   screen->availableGeometry().size(), screen->size());
    // No larger than the desktop can show: a stored size past it would only cost memory. The
    // stored size itself is kept, as start-up writes nothing back.
    target.setSize(target.size().boundedTo(screen->virtualSize()));
    SetOuterGeometry(target, frame);
}

// A panel that starts after us would cover a window at the default place; the user's own
// place, stored or chosen in this run, is left where it is.
void TForm2::WorkAreaChanged()
{
    if (m_placing) {
        ApplyStartupGeometry(m_frameUsed);
        return;
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const bool storedLeft = m_storedGeometry.left != 0 && m_storedGeometry.left <= screen.width();
    const bool storedTop = m_storedGeometry.top != 0 && m_storedGeometry.top <= screen.height();
    if (m_placedByUser || (storedLeft && storedTop))
        return;
    ApplyStartupGeometry(KnownFrame().value_or(m_frameUsed));
}

// Only the user's moves and resizes are saved: by the program's own drag, or by the window
// manager's frame while a button is held. The window manager's placement of a window shown
// again, its corrections and its answers to a changed work area are its own.
bool TForm2::MovedByUser() const
{
    return m_drag.Holding() || PointerButtonHeld();
}

void TForm2::SavePosition(const QPoint& position)
{
    m_placedByUser = true;
    if (position == m_knownPosition)
        return;
    m_knownPosition = position;
    Settings::Write(m_settingsIni, Settings::Left, position.x());
    Settings::Write(m_settingsIni, Settings::Top, position.y());
}

// Called for every move and resize: false while they still belong to start-up's placement,
// which is done again whenever the window manager's frame turns out other than assumed.
bool TForm2::StartupPlacementOver()
{
    if (!m_placing)
        return true;
    // The user moves or resizes the window by the window manager's frame.
    if (PointerButtonHeld()) {
        EndStartupPlacement();
        return true;
    }
    if (const std::optional<QMargins> frame = KnownFrame(); frame && *frame != m_frameUsed)
        ApplyStartupGeometry(*frame);
    return false;
}

void TForm2::EndStartupPlacement()
{
    if (m_placing && UnderXWayland()) {
        if (const std::optional<QPoint> frame = TakePlaceFromServer(this))
            m_shadowOffset = m_mappedAt - *frame;
    }
    m_placing = false;
    m_placingTimeout.stop();
}

void TForm2::SettleStartupPlacement()
{
    EndStartupPlacement();
    // Wherever the window manager has put the window by now (it may clamp start-up's place
    // to the screen) is start-up's doing too; only a change from here is the user's. Under
    // XWayland that is where it was mapped, and Qt may not have heard of it yet.
    if (KnownFrame()) {
        m_knownPosition = UnderXWayland() ? m_mappedAt : frameGeometry().topLeft();
        m_knownSize = frameGeometry().size();
    }
}

// The place the settings store: the outer corner of the frame, as start-up asks for it.
QPoint TForm2::OuterPosition() const
{
    return frameGeometry().topLeft() + m_shadowOffset;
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
    // Qt maps the window right after this, where start-up has put it.
    if (m_placing)
        m_mappedAt = pos();
    FloatAtOwnSize(this);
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
    if (!StartupDone || !KnownFrame() || !MovedByUser())
        return;
    SavePosition(OuterPosition());
}

void TForm2::FormResize()
{
    // No layout: a layout would make the label's text set the window's minimum size, and the
    // size is the user's alone; the text wraps and clips inside it. A fixed size, because a
    // label free to grow asks its window for a layout pass at every new text, an event and a
    // wake-up each second for nothing.
    const QRect inside = rect().adjusted(LabelInset, LabelInset, -LabelInset, -LabelInset);
    // A window narrower than the insets leaves the label no room, not a negative size.
    Label1->setFixedSize(inside.size().expandedTo(QSize(0, 0)));
    Label1->move(inside.topLeft());
    if (!StartupPlacementOver())
        return;
    const QSize outer = frameGeometry().size();
    if (!StartupDone || !KnownFrame() || outer == m_knownSize || !MovedByUser())
        return;
    m_placedByUser = true;
    m_knownSize = outer;
    Settings::Write(m_settingsIni, Settings::Height, outer.height());
    Settings::Write(m_settingsIni, Settings::Width, outer.width());
}

void TForm2::FormMouseDown(QMouseEvent* event)
{
    if (!m_drag.Press(*this, *event)) {
        emit RightButtonPressed();
        return;
    }
    EndStartupPlacement();
}

void TForm2::FormMouseMove(QMouseEvent* event)
{
    m_drag.Move(*this, *event);
}

void TForm2::FormMouseUp()
{
    // The compositor tells nothing of the moves it made, and the notice Qt is sent of the last
    // place arrives after the release, when nothing tells it from the window manager's own.
    if (const std::optional<QPoint> frame = m_drag.Release(*this); frame && StartupDone)
        SavePosition(*frame + m_shadowOffset);
}

void TForm2::TimerMinimizedTimer()
{
    TimerMinimized.stop();
    if (Settings::IsOn(m_settingsIni, Settings::StartMinimized))
        close();
}
