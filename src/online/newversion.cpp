#include "newversion.h"

#include "WindowHints.h"
#include "ui_newversion.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QUrl>

qint64 NewVerCloseCountdown = 11;

static void initIcons()
{
    Q_INIT_RESOURCE(newversion);
}

namespace {

constexpr QSize IconSize{32, 32};
constexpr int ScreenMargin = 5;
constexpr int AnimationMs = 100;

// The window shrunk to its centre point: where the unfold starts and the fold ends.
QRect CentrePoint(const QRect& window)
{
    return QRect(window.center(), QSize(1, 1));
}

// The download address comes from the server's reply, so it is opened only as a web page,
// never as a local file or anything the desktop would run.
bool IsWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

} // namespace

TNewVer::TNewVer(const QString& product, const QString& newVersion, const QString& newVersionUrl,
                 const QString& siteAddress, const QIcon& icon, DesktopActions desktop,
                 QWidget* parent)
    : QWidget(parent, NoticeWindowFlags()), m_ui(new Ui::TNewVer), m_newVersionUrl(newVersionUrl),
      m_siteAddress(siteAddress), m_desktop(std::move(desktop)), TimerStart(new QTimer(this)),
      TimerClose(new QTimer(this)), TimerLink(new QTimer(this)),
      m_animation(new QPropertyAnimation(this, "geometry", this))
{
    static const bool iconsLoaded = (initIcons(), true);
    Q_UNUSED(iconsLoaded);
    m_ui->setupUi(this);
    FormCreate(product, newVersion, icon);
}

TNewVer::~TNewVer() = default;

void TNewVer::FormCreate(const QString& product, const QString& newVersion, const QIcon& icon)
{
    m_ui->Image1->setPixmap(icon.pixmap(IconSize, devicePixelRatio()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + screen.width() - width() - ScreenMargin, screen.y() + ScreenMargin);
    // The version comes from the server: shown as it is, never laid out as markup.
    m_ui->Label2->setTextFormat(Qt::PlainText);
    m_ui->Label2->setText(QStringLiteral("Click to download ") + product + u' ' + newVersion);

    setBackgroundRole(QPalette::Button);
    // The children take the window's Button role, whose text role is ButtonText; the link must
    // paint with the colour TimerLinkTimer gives it.
    m_ui->Label2->setForegroundRole(QPalette::WindowText);
    // A notice that appears by itself must not take the keyboard from whatever the user types in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Panel1 covers the whole window. The title, the picture and the bare panels drag the window;
    // the link, the space around it and the close button keep their presses from them.
    m_mouse.Watch({m_ui->Panel1, m_ui->Image1, m_ui->Label1, m_ui->Panel3});
    m_ui->Label2->installEventFilter(this);
    m_ui->Panel2->setAttribute(Qt::WA_NoMousePropagation);
    m_ui->Button1->setAttribute(Qt::WA_NoMousePropagation);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TNewVer::Button1Click);

    m_animation->setDuration(AnimationMs);
    const auto start = [this](QTimer* timer, const QString& name, int interval,
                              void (TNewVer::*handler)()) {
        timer->setObjectName(name);
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, handler);
        timer->start();
    };
    start(TimerStart, QStringLiteral("TimerStart"), 1, &TNewVer::TimerStartTimer);
    start(TimerClose, QStringLiteral("TimerClose"), 1000, &TNewVer::TimerCloseTimer);
    start(TimerLink, QStringLiteral("TimerLink"), 100, &TNewVer::TimerLinkTimer);
}

void TNewVer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    KeepOutOfTaskbar(this);
}

bool TNewVer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->Label2 && IsLeftClickRelease(*m_ui->Label2, event))
        Label2Click();
    return false;
}

void TNewVer::FormMouseDown(QMouseEvent* event)
{
    m_drag.Press(*this, *event);
}

void TNewVer::FormMouseMove(QMouseEvent* event)
{
    m_drag.Move(*this, *event);
}

void TNewVer::FormMouseUp()
{
    m_drag.Release(*this);
}

void TNewVer::TimerStartTimer()
{
    TimerStart->stop();
    const QRect full = geometry();
    setGeometry(CentrePoint(full));
    show();
    AnimateGeometry(full);
}

void TNewVer::TimerCloseTimer()
{
    if (--NewVerCloseCountdown > 0)
        return;
    TimerClose->stop();
    // After an earlier close the fold and the close act on a hidden window and show nothing.
    connect(m_animation, &QAbstractAnimation::finished, this, &QWidget::close,
            Qt::SingleShotConnection);
    AnimateGeometry(CentrePoint(geometry()));
}

void TNewVer::TimerLinkTimer()
{
    QLabel* link = m_ui->Label2;
    const bool pointed = link->rect().contains(link->mapFromGlobal(QCursor::pos()));
    const QColor colour = palette().color(pointed ? QPalette::Highlight : QPalette::WindowText);
    QPalette linkPalette = link->palette();
    if (linkPalette.color(QPalette::WindowText) == colour)
        return;
    linkPalette.setColor(QPalette::WindowText, colour);
    link->setPalette(linkPalette);
}

void TNewVer::Label2Click()
{
    // No address at all is no web address either: the site is opened then too.
    const QUrl announced(m_newVersionUrl);
    m_desktop.openUrl(IsWebAddress(announced) ? announced : QUrl(m_siteAddress));
    close();
}

void TNewVer::Button1Click()
{
    close();
}

void TNewVer::AnimateGeometry(const QRect& to)
{
    m_animation->stop();
    m_animation->setStartValue(geometry());
    m_animation->setEndValue(to);
    m_animation->start();
}
