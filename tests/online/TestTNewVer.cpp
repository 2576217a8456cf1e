// Mouse events go through the window as the desktop's would: a press lands on whatever child lies
// under the point, and the moves and the release go to the widget that took the press.
#define QTEST_QPA_MOUSE_HANDLING

#include "newversion.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The window's place at each show and hide.
class ShowsAndHides : public QObject
{
public:
    // Geometries captured at each QEvent::Show of the watched window, in arrival order; the tests
    // compare its first entry and its size.
    QList<QRect> shown;
    QList<QRect> hidden;

    // Records the geometry the window has at the moment it is shown or hidden. Returning false
    // lets every event go on to the window, so watching changes nothing.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown << static_cast<QWidget*>(watched)->geometry();
        if (event->type() == QEvent::Hide)
            hidden << static_cast<QWidget*>(watched)->geometry();
        return false;
    }
};

namespace {

// The address the pop-up is given as its site; the link-click rows expect it to be opened whenever
// the announced address is missing or is not a web address with a host.
const QString SiteAddress = QStringLiteral("http://tallowby.invalid");
// The five colours differ widely, so a sampled pixel tells icon, button, window, highlight and
// text apart.
const QColor IconColour(18, 154, 91);
const QColor ButtonColour(212, 200, 176);
const QColor WindowColour(255, 248, 224);
const QColor HighlightColour(32, 96, 224);
const QColor WindowTextColour(64, 16, 16);

// A single-colour 32 x 32 picture, so one pixel of that colour in a grab proves where the icon was
// painted.
QIcon PlainIcon()
{
    QPixmap picture(32, 32);
    picture.fill(IconColour);
    return QIcon(picture);
}

} // namespace

// init builds a fresh pop-up before every test and cleanup destroys it, so no animation, timer or
// drag outlives its test. The only state carried between pop-ups is the shared
// NewVerCloseCountdown, which init resets.
class TestTNewVer : public QObject
{
    Q_OBJECT

    // Every address the pop-up asks the desktop to open.
    QList<QUrl> m_opened;
    // Installed by create on each new pop-up. It is cleared only in init, so a test that calls
    // create again also keeps whatever events the pop-up from init produced.
    ShowsAndHides m_log;
    // Owned here; create replaces it, which destroys the previous pop-up, and cleanup resets it.
    std::unique_ptr<TNewVer> m_popup;

    // Builds a pop-up whose only way to open an address is the lambda, which records the address
    // in m_opened instead of opening anything.
    void create(const QString& product, const QString& version, const QString& url)
    {
        DesktopActions desktop;
        desktop.openUrl = [this](const QUrl& address) { m_opened << address; };
        m_popup =
            std::make_unique<TNewVer>(product, version, url, SiteAddress, PlainIcon(), desktop);
        m_popup->installEventFilter(&m_log);
    }

    // Finds a child of the pop-up by its object name and type; the names are the ones the pop-up
    // gives its parts.
    template <class Part> Part* part(const char* name) const
    {
        return m_popup->findChild<Part*>(QLatin1String(name));
    }

    // The pop-up's resting place: 320 x 68, 5 pixels in from the screen's top and right edges. On
    // a screen 1920 wide at x 0, right() is 1919, so x = 1919 + 1 - 5 - 320 = 1595 and the
    // window's last column is 1914, leaving columns 1915 to 1919 free.
    static QRect TopRight()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return QRect(screen.right() + 1 - 5 - 320, screen.top() + 5, 320, 68);
    }

    // Visible alone is not enough, because the pop-up is shown at its centre point and grows.
    // Reaching the full rectangle means the unfold has finished.
    void waitUntilUnfolded()
    {
        QTRY_VERIFY(m_popup->isVisible());
        QTRY_COMPARE(m_popup->geometry(), TopRight());
    }

    // The one-pixel window in the middle of window: where it unfolds from and folds into.
    static QRect CentrePoint(const QRect& window) { return QRect(window.center(), QSize(1, 1)); }

    // How many pixels of the link, as painted, are near colour.
    int linkPixelsNear(const QColor& colour) const
    {
        // Grabs only the link label, so pixels of the title or the frame are not counted.
        const QImage image = part<QLabel>("Label2")->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The sum of the channel differences must stay under 24, so only pixels painted in
                // or very near the colour count, not blends far from it.
                if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                        qAbs(c.blue() - colour.blue()) <
                    24)
                    ++count;
            }
        }
        return count;
    }

private slots:
    void initTestCase()
    {
        // Runs before any test changes the countdown, so it checks the value the program starts
        // with.
        QCOMPARE(NewVerCloseCountdown, qint64(11));
        // An application-wide palette with known colours, so pixel checks can compare against
        // exact values.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, ButtonColour);
        palette.setColor(QPalette::Window, WindowColour);
        palette.setColor(QPalette::Highlight, HighlightColour);
        palette.setColor(QPalette::WindowText, WindowTextColour);
        QApplication::setPalette(palette);
    }

    void init()
    {
        // The countdown outlives each pop-up, so it is put back to its starting value before each
        // test.
        NewVerCloseCountdown = 11;
        m_opened.clear();
        m_log.shown.clear();
        m_log.hidden.clear();
        // An empty version string is not used here; a real version and address give every test a
        // complete default pop-up.
        create(QStringLiteral("Tallowby"), QStringLiteral("1.8"),
               QStringLiteral("https://example.com/dl"));
    }

    void cleanup() { m_popup.reset(); }

    void createdHiddenAtTheTopRightAboveOthers()
    {
        // Right after construction the pop-up is hidden, yet it already has its final rectangle.
        QVERIFY(!m_popup->isVisible());
        QCOMPARE(m_popup->geometry(), TopRight());
        QCOMPARE(m_popup->windowType(), Qt::Tool);
        QVERIFY(m_popup->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(m_popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        const QLabel* title = part<QLabel>("Label1");
        QCOMPARE(title->text(), QStringLiteral("UPDATE AVAILABLE"));
        QCOMPARE(QFontInfo(title->font()).pixelSize(), 13);
        QVERIFY(title->font().bold());
        const QLabel* link = part<QLabel>("Label2");
        QCOMPARE(QFontInfo(link->font()).pixelSize(), 13);
        QVERIFY(link->font().underline());
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(part<QPushButton>("Button1")->cursor().shape(), Qt::PointingHandCursor);
        // The pop-up's own font is smaller than the 13-pixel title and link, which set their own
        // fonts.
        QCOMPARE(QFontInfo(m_popup->font()).pixelSize(), 11);
    }

    void looks()
    {
        waitUntilUnfolded();
        const QImage image = m_popup->grab().toImage();
        // The frame at the lower left is painted in the button colour, not the window colour.
        QCOMPARE(image.pixelColor(30, 65), ButtonColour);
        // The icon sits in the middle of its 60 x 60 square, at its own size.
        QCOMPARE(image.pixelColor(34, 34), IconColour);
        // The corner around the icon, outside the icon's 32 pixels, still shows the button colour.
        QCOMPARE(image.pixelColor(8, 8), ButtonColour);
        // The button's top-left corner mapped into the window's coordinates, joined to its 22 x 22
        // size.
        const QRect closeButton(part<QPushButton>("Button1")->mapTo(m_popup.get(), QPoint()),
                                QSize(22, 22));
        // 297 + 22 = 319, so the button ends at the last of the window's 320 columns and starts
        // one pixel below the top.
        QCOMPARE(closeButton, QRect(297, 1, 22, 22));
        // qGray below 128 means the centre of the close button is drawn dark.
        QVERIFY(qGray(image.pixel(closeButton.center())) < 128);
    }

    void linkText_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        // Whether the link text needs two or more lines at the link's fixed width.
        QTest::addColumn<bool>("wraps");
        QTest::newRow("product and version after the words")
            << QStringLiteral("Gizmo") << QStringLiteral("2.1")
            << QStringLiteral("Click to download Gizmo 2.1") << false;
        QTest::newRow("a long version wraps inside the link")
            << QStringLiteral("Tallowby")
            << QStringLiteral("1.8 preview build for testers of the long term line")
            << QStringLiteral(
                   "Click to download Tallowby 1.8 preview build for testers of the long term line")
            << true;
    }

    void linkText()
    {
        QFETCH(QString, product);
        QFETCH(QString, version);
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        // An empty address is enough here; only the link text and its layout are checked.
        create(product, version, QString());
        const QLabel* link = part<QLabel>("Label2");
        QCOMPARE(link->text(), text);

        waitUntilUnfolded();
        // The link keeps a 230 x 44 box below the 22-pixel title, however long its text is.
        QCOMPARE(link->geometry(), QRect(0, 22, 230, 44));
        const int oneLine = link->fontMetrics().height();
        // heightForWidth gives the height the text needs at the current width. Compared with two
        // line heights, it shows whether the text wrapped without depending on the font's exact
        // size.
        const int needed = link->heightForWidth(link->width());
        QVERIFY2(wraps ? needed >= 2 * oneLine : needed < 2 * oneLine,
                 qPrintable(QString::number(needed)));
        // Wrapped text must not grow the window past its fixed size.
        QCOMPARE(m_popup->size(), QSize(320, 68));
    }

    void showsItselfUnfoldingFromItsCentre()
    {
        QTRY_VERIFY(m_popup->isVisible());
        // Exactly one Show event, and at that moment the window is only the one-pixel centre point
        // of its final rectangle.
        QCOMPARE(m_log.shown.size(), 1);
        QCOMPARE(m_log.shown.first(), CentrePoint(TopRight()));
        QTRY_COMPARE(m_popup->geometry(), TopRight());
    }

    void closesItselfWhenTheCountdownRunsOut_data()
    {
        QTest::addColumn<qint64>("countdown");
        // 11 is the value the countdown has before any pop-up has used it.
        QTest::newRow("on the eleventh tick from the start of the run") << qint64(11);
        // A smaller start stands for a countdown already partly spent by an earlier window, since
        // the value is shared between pop-ups.
        QTest::newRow("counting on from where an earlier window left it") << qint64(4);
    }

    void closesItselfWhenTheCountdownRunsOut()
    {
        QFETCH(qint64, countdown);
        NewVerCloseCountdown = countdown;
        create(QStringLiteral("Tallowby"), QStringLiteral("1.8"), QString());
        // The timer found by name is the one whose ticks lower NewVerCloseCountdown.
        auto* timer = part<QTimer>("TimerClose");
        QSignalSpy ticks(timer, &QTimer::timeout);
        // Shortening the interval only speeds the test; the number of ticks to closing stays the
        // countdown's value.
        timer->setInterval(30);

        QTRY_VERIFY(m_popup->isVisible());
        QTRY_VERIFY(!m_popup->isVisible());
        QVERIFY(!timer->isActive()); // so no tick comes after these
        // One tick per unit of the countdown: starting from 4 the pop-up hides on the fourth
        // timeout and the counter ends at 0.
        QCOMPARE(ticks.count(), countdown);
        QCOMPARE(NewVerCloseCountdown, 0);
        // One Hide, at the centre point: the pop-up folds back to its middle before it is hidden.
        QCOMPARE(m_log.hidden, QList<QRect>{CentrePoint(TopRight())});
        QCOMPARE(m_log.shown.size(), 1);
    }

    void closeButtonHidesAndTheLaterCountdownEndShowsNothing()
    {
        waitUntilUnfolded();
        QTest::mouseClick(part<QPushButton>("Button1"), Qt::LeftButton);
        // The click hides the pop-up at once, without waiting for a fold.
        QVERIFY(!m_popup->isVisible());

        // The countdown keeps running after the close button; it is made short to reach its end
        // quickly.
        NewVerCloseCountdown = 3;
        auto* timer = part<QTimer>("TimerClose");
        timer->setInterval(20);
        QTRY_COMPARE(NewVerCloseCountdown, 0);
        // The fold and the close after it have run their course.
        auto* fold = m_popup->findChild<QPropertyAnimation*>();
        // QTRY waits for the fold animation to stop; processEvents then delivers anything it
        // queued, before visibility is checked.
        QTRY_COMPARE(fold->state(), QAbstractAnimation::Stopped);
        QCoreApplication::processEvents();
        QVERIFY(!m_popup->isVisible());
        // A single Show means the end of the countdown did not bring back a pop-up the user had
        // closed.
        QCOMPARE(m_log.shown.size(), 1);
        QVERIFY(m_opened.isEmpty());
    }

    void linkClickOpensOnlyAWebAddress_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("opened");
        QTest::newRow("a web address is opened as it is")
            << QStringLiteral("https://example.com/dl") << QStringLiteral("https://example.com/dl");
        // QUrl lower-cases the scheme and the host, so the opened address compares equal to the
        // lower-case form.
        QTest::newRow("upper-case scheme and host are a web address")
            << QStringLiteral("HTTP://EXAMPLE.COM/x") << QStringLiteral("http://example.com/x");
        // With no announced address the site address is used instead.
        QTest::newRow("no address opens the site") << QString() << SiteAddress;
        QTest::newRow("a local file opens the site")
            << QStringLiteral("file:///etc/passwd") << SiteAddress;
        QTest::newRow("a script opens the site")
            << QStringLiteral("javascript:alert(1)") << SiteAddress;
        QTest::newRow("a web address without a host opens the site")
            << QStringLiteral("https:///dl") << SiteAddress;
    }

    void linkClickOpensOnlyAWebAddress()
    {
        QFETCH(QString, announced);
        QFETCH(QString, opened);
        create(QStringLiteral("Tallowby"), QStringLiteral("1.8"), announced);
        waitUntilUnfolded();
        QTest::mouseClick(part<QLabel>("Label2"), Qt::LeftButton);
        // Exactly one address opened per click, compared as QUrl values.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
        // Clicking the link also hides the pop-up.
        QVERIFY(!m_popup->isVisible());
    }

    void dragsByTheSurfaceOnly_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QPoint>("point");
        // Left and middle drag the window from its surface; the right button never does in these
        // rows.
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("drags");
        const QString frame = QStringLiteral("Panel1");
        const QString icon = QStringLiteral("Image1");
        const QString link = QStringLiteral("Label2");
        const QString close = QStringLiteral("Button1");
        // Points are in each widget's own coordinates.
        QTest::newRow("left on the frame") << frame << QPoint(30, 65) << Qt::LeftButton << true;
        QTest::newRow("middle on the icon") << icon << QPoint(30, 30) << Qt::MiddleButton << true;
        QTest::newRow("left on the title")
            << QStringLiteral("Label1") << QPoint(20, 8) << Qt::LeftButton << true;
        QTest::newRow("middle below the close button")
            << QStringLiteral("Panel3") << QPoint(11, 40) << Qt::MiddleButton << true;
        QTest::newRow("right on the frame") << frame << QPoint(30, 65) << Qt::RightButton << false;
        QTest::newRow("right on the icon") << icon << QPoint(30, 30) << Qt::RightButton << false;
        QTest::newRow("left on the link") << link << QPoint(10, 5) << Qt::LeftButton << false;
        QTest::newRow("middle on the link") << link << QPoint(10, 5) << Qt::MiddleButton << false;
        // Panel2 is a gap between the title and the link, yet a press there does not drag.
        QTest::newRow("left between title and link")
            << QStringLiteral("Panel2") << QPoint(5, 20) << Qt::LeftButton << false;
        QTest::newRow("left on the close button")
            << close << QPoint(11, 11) << Qt::LeftButton << false;
        QTest::newRow("middle on the close button")
            << close << QPoint(11, 11) << Qt::MiddleButton << false;
    }

    void dragsByTheSurfaceOnly()
    {
        QFETCH(QString, where);
        QFETCH(QPoint, point);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, drags);
        waitUntilUnfolded();
        QWidget* target = m_popup->findChild<QWidget*>(where);
        // Guards the row itself: the point must land on the named widget and not on a child
        // covering it, or the row would test a different widget.
        QCOMPARE(m_popup->childAt(target->mapTo(m_popup.get(), point)), target);

        const QRect start = m_popup->geometry();
        const QPoint grab = target->mapToGlobal(point);
        QTest::mousePress(target, button, {}, point);
        // Two moves: the window follows the pointer's total offset from the press, so only the
        // last offset, (45, -30), decides where it ends.
        QTest::mouseMove(target, target->mapFromGlobal(grab + QPoint(30, 20)));
        QTest::mouseMove(target, target->mapFromGlobal(grab + QPoint(45, -30)));
        // Rows that must not drag expect the window to stay exactly where it started.
        const QRect expected = drags ? start.translated(45, -30) : start;
        QTRY_COMPARE(m_popup->geometry(), expected);
        // Away from where it was pressed, so that no release here is a click.
        QTest::mouseRelease(target, button, {}, target->mapFromGlobal(grab + QPoint(45, -30)));

        // Neither the drag nor the press and release on the link may open an address or close the
        // pop-up.
        QVERIFY(m_popup->isVisible());
        QVERIFY(m_opened.isEmpty());
    }

    void releaseOfAnyButtonEndsTheDrag()
    {
        waitUntilUnfolded();
        auto* icon = part<QLabel>("Image1");
        const QPoint grab = icon->mapToGlobal(QPoint(30, 30));
        // The icon is pressed at (30, 30) in its own coordinates; the left-button press starts a
        // drag.
        QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseMove(icon, icon->mapFromGlobal(grab + QPoint(10, 10)));
        const QRect dragged = TopRight().translated(10, 10);
        // A 10, 10 move takes the window 10, 10 from its resting place.
        QTRY_COMPARE(m_popup->geometry(), dragged);

        const QPoint there = icon->mapFromGlobal(grab + QPoint(10, 10));
        // A right-button release while the left is still held must end the drag.
        QTest::mousePress(icon, Qt::RightButton, {}, there);
        QTest::mouseRelease(icon, Qt::RightButton, {}, there);
        // A later move, with the left button never released, must no longer move the window.
        QTest::mouseMove(icon, there + QPoint(40, 40));
        QCoreApplication::processEvents();
        QCOMPARE(m_popup->geometry(), dragged);
        // Releases the left button so that no pointer state carries into the next test.
        QTest::mouseRelease(icon, Qt::LeftButton, {}, there + QPoint(40, 40));
    }

    void linkColourFollowsThePointer()
    {
        waitUntilUnfolded();
        const QLabel* link = part<QLabel>("Label2");
        // The real pointer is moved so the pop-up sees the pointer enter the link.
        QCursor::setPos(link->mapToGlobal(link->rect().center()));
        // Hovering swaps the link's text colour in its own palette to the highlight colour.
        QTRY_COMPARE(link->palette().color(QPalette::WindowText), HighlightColour);
        // What the screen shows: the text and its underline in the highlight, nothing in the
        // plain text colour.
        QTRY_VERIFY(linkPixelsNear(HighlightColour) > 20);
        QCOMPARE(linkPixelsNear(WindowTextColour), 0);
        // Moving onto the title leaves the link, which must bring back the plain text colour.
        QCursor::setPos(part<QLabel>("Label1")->mapToGlobal(QPoint(5, 5)));
        QTRY_COMPARE(link->palette().color(QPalette::WindowText), WindowTextColour);
        QTRY_VERIFY(linkPixelsNear(WindowTextColour) > 20);
        QCOMPARE(linkPixelsNear(HighlightColour), 0);
    }

    // The announced version is the server's text: markup in it shows as written.
    void serverTextIsShownAsItIs()
    {
        // The version holds rich-text markup that would paint red if it were rendered.
        const QString version = QStringLiteral("2<h1><font color=#ff0000>red</font></h1>");
        create(QStringLiteral("Tallowby"), version, QString());
        waitUntilUnfolded();
        // No red pixels: the markup was not rendered.
        QCOMPARE(linkPixelsNear(QColor(255, 0, 0)), 0);
        QVERIFY(linkPixelsNear(WindowTextColour) > 20);
        QCOMPARE(part<QLabel>("Label2")->textFormat(), Qt::PlainText);
    }
};

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(TestTNewVer)
#include "TestTNewVer.moc"
