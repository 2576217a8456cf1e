#include "about.h"

#include "MatrixImage.h"
#include "Random.h"
#include "WindowHints.h"
#include "ui_about.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QWindow>

static void initIcons()
{
    Q_INIT_RESOURCE(about);
}

namespace {

constexpr int TimerIntervalMs = 50;
constexpr QSize IconSize{32, 32};
const QColor LinkColour{0, 255, 0};
const QColor ButtonColour{48, 48, 48};

void SetPixelSize(QWidget* widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette colours = widget->palette();
    colours.setColor(role, colour);
    widget->setPalette(colours);
}

} // namespace

MatrixAnimation& AboutAnimation()
{
    static MatrixAnimation animation(Random);
    return animation;
}

TAboutBox::TAboutBox(AboutBoxContent content, DesktopActions desktop, QWidget* parent)
    : QDialog(parent, ToolWindowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_ui(new Ui::TAboutBox), m_content(std::move(content)), m_desktop(std::move(desktop)),
      tmTimer(this), PopupMenu1(new QMenu(this)), m_animation(AboutAnimation()),
      m_popupBelow(m_desktop.tickCount)
{
    static const bool iconsLoaded = (initIcons(), true);
    Q_UNUSED(iconsLoaded);
    m_ui->setupUi(this);
    setFixedSize(size());
    setAttribute(Qt::WA_DeleteOnClose);
    FormCreate();
    // Centred once, when it first opens: dragged away, or minimised by the window manager and
    // restored, it stays where it is.
    const QSize outer = size().grownBy(windowHandle()->frameMargins());
    move(screen()->availableGeometry().center() - QRect(QPoint(), outer).center());
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate()
{
    InitMatrix();
    setWindowTitle(QStringLiteral("About ") + m_content.product);
    m_ui->Image1->setPixmap(m_content.icon.pixmap(IconSize, devicePixelRatio()));
    // Names from the program file's version data and the build: shown as written, never as
    // markup.
    m_ui->Label2->setTextFormat(Qt::PlainText);
    m_ui->Label5->setTextFormat(Qt::PlainText);
    m_ui->Label2->setText(m_content.product + u' ' + m_content.versionText);
    Credits1 = PopupMenu1->addAction(QStringLiteral("Acknowledgements..."));
    Howtouninstall1 = PopupMenu1->addAction(QStringLiteral("How to uninstall..."));
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QStringLiteral("License..."));
    m_ui->Label5->setText(m_content.makerHost);
    m_ui->Label5->setToolTip(m_content.makerSiteAddress + u'/');
    HighDPIImageYukle();

    // Sizes are character heights in pixels, which a .ui font cannot state.
    SetPixelSize(this, 11);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_ui->Label2, m_ui->BitBtn1, m_ui->BitBtn2})
        SetPixelSize(widget, 16);
    QFont linkFont(QStringLiteral("MS Sans Serif"));
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    m_ui->Label5->setFont(linkFont);

    SetColour(this, QPalette::Window, Qt::black);
    SetColour(this, QPalette::WindowText, Qt::white);
    // White button text needs a dark button to be read.
    for (QPushButton* button : {m_ui->BitBtn1, m_ui->BitBtn2}) {
        SetColour(button, QPalette::Button, ButtonColour);
        SetColour(button, QPalette::ButtonText, Qt::white);
    }
    SetColour(m_ui->Label5, QPalette::WindowText, LinkColour);
    m_ui->Label5->setAutoFillBackground(true);
    m_ui->BitBtn2->setIcon(QIcon(QStringLiteral(":/about/arrow.svg")));
    // The arrow goes to the right of the text.
    m_ui->BitBtn2->setLayoutDirection(Qt::RightToLeft);

    m_mouse.Watch({this, m_ui->Panel1, m_ui->Image1, m_ui->Label2, m_ui->Image2});
    m_ui->Label5->installEventFilter(this);
    m_ui->BitBtn1->installEventFilter(this);
    m_ui->BitBtn2->installEventFilter(this);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(LicensePrivacyPolicy1, &QAction::triggered, this,
            &TAboutBox::LicensePrivacyPolicy1Click);
}

// The grid is built from the outer size, frame included, so that its last column and row reach
// the client area's right and bottom edges. Before it is shown a window's frameGeometry() is
// its client area alone: the frame comes from the platform's window, made here for it.
void TAboutBox::InitMatrix()
{
    create();
    const QMargins frame = windowHandle()->frameMargins();
    QSize outer = size().grownBy(frame);
    // An X11 window manager tells the frame only once the box is on screen; until then the
    // size is rounded up to whole cells, so that the grid still reaches the client area's edges.
    if (frame.isNull()) {
        const auto wholeCells = [](int pixels, int cell) {
            return (pixels + cell - 1) / cell * cell;
        };
        outer = QSize(wholeCells(outer.width(), MatrixAnimation::charWidth),
                      wholeCells(outer.height(), MatrixAnimation::charHeight));
    }
    m_animation.InitMatrix(outer);
    NewCanvas();
    tmTimer.setObjectName(QStringLiteral("tmTimer"));
    tmTimer.setInterval(TimerIntervalMs);
    connect(&tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    tmTimer.start();
}

void TAboutBox::NewCanvas()
{
    QFont font = this->font();
    font.setPixelSize(MatrixAnimation::charHeight);
    outCanvas =
        std::make_unique<MatrixImage>(m_animation.BrandLetters, font, size(), devicePixelRatio());
    update();
}

void TAboutBox::HighDPIImageYukle()
{
    m_ui->Image2->clear();
    m_logoRatio = devicePixelRatio();
    const QIcon logo(QStringLiteral(":/about/meridax-logo-big-ai-black.svg"));
    m_ui->Image2->setPixmap(logo.pixmap(m_ui->Image2->size(), m_logoRatio));
}

void TAboutBox::FormAfterMonitorDpiChanged()
{
    if (devicePixelRatio() == m_logoRatio)
        return;
    HighDPIImageYukle();
    m_ui->Image1->setPixmap(m_content.icon.pixmap(IconSize, devicePixelRatio()));
    NewCanvas();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    connect(windowHandle(), &QWindow::screenChanged, this, &TAboutBox::FormAfterMonitorDpiChanged,
            Qt::UniqueConnection);
    FormAfterMonitorDpiChanged();
}

void TAboutBox::tmTimerTimer()
{
    m_animation.StepMatrix(*outCanvas);
    const QRegion panel(m_ui->Panel1->geometry());
    outCanvas->TakeChanges([this, &panel](const QRect& changed) {
        // The panel covers its part of the letters; repainting it would redraw all it holds.
        update(QRegion(changed).subtracted(panel));
    });
}

void TAboutBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& letters = outCanvas->Image();
    const qreal ratio = letters.devicePixelRatio();
    for (const QRect& area : event->region()) {
        const QRectF source(area.x() * ratio, area.y() * ratio, area.width() * ratio,
                            area.height() * ratio);
        painter.drawImage(QRectF(area), letters, source);
    }
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// The grid keeps the size the box had when it was made.
void TAboutBox::FormResize()
{
    if (!outCanvas)
        return;
    outCanvas->Clear();
    m_animation.ResetMatrix();
    update();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->BitBtn1 || watched == m_ui->BitBtn2)
        return event->type() == QEvent::KeyPress && BitBtnKeyDown(static_cast<QKeyEvent*>(event));
    // The link takes its own presses, so they start no drag of the panel under it.
    if (watched == m_ui->Label5) {
        if (IsLeftClickRelease(*m_ui->Label5, event))
            Label5Click();
        return event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonRelease;
    }
    return false;
}

void TAboutBox::FormMouseDown(QMouseEvent* event)
{
    m_drag.Press(*this, *event);
}

void TAboutBox::FormMouseMove(QMouseEvent* event)
{
    m_drag.Move(*this, *event);
}

void TAboutBox::FormMouseUp()
{
    m_drag.Release(*this);
}

void TAboutBox::BitBtn1Click()
{
    close();
}

bool TAboutBox::BitBtnKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}

void TAboutBox::BitBtn2Click()
{
    m_popupBelow.ShowPopupBelow(*m_ui->BitBtn2, *PopupMenu1);
}

void TAboutBox::Credits1Click()
{
    m_desktop.openUrl(QUrl(QStringLiteral("https://") + m_content.makerHost +
                           QStringLiteral("/blog/credits-and-acknowledgements/")));
}

void TAboutBox::Howtouninstall1Click()
{
    m_desktop.openUrl(QUrl(QStringLiteral("http://") + m_content.makerHost +
                           QStringLiteral("/blog/how-to-uninstall-meridax-software/")));
}

void TAboutBox::Label5Click()
{
    m_desktop.openUrl(QUrl(m_content.makerSiteAddress + u'/'));
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString path = m_content.programFolder + QStringLiteral("/license.txt");
    if (QFileInfo(path).isFile()) {
        m_desktop.openTextFile(path);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("License"),
                    QStringLiteral("File not found!"), QMessageBox::Ok, this);
    box.exec();
}
