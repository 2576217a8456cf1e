/*
 * Drives a TForm2 window through synthetic mouse events and direct calls. It checks the form's
 * design look, dragging by its surface, when its geometry is written to the ini file and how a
 * stored size is bounded. It also checks that the size ignores the label's font and text, how
 * close and StartMinimized hide the form, and the colour and opacity setters. init gives each test
 * a fresh form on an ini path whose file is removed first, so a file found later was written by
 * that test. StartupDone is a shared flag; while it is false, moves and resizes are not saved.
 */
#include "IniFile.h"
#include "UptimeFlags.h"
#include "timeleft.h"

#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Counts the layout requests posted to the object it filters.
class LayoutRequests : public QObject
{
public:
    int count = 0;
    // Returns false so every event still reaches the form; only layout requests are counted, the
    // bool comparison adding 1 or 0.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

class TestTForm2 : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TIniFile> m_ini;
    // Declared after m_ini, so when the test object ends the form is destroyed before the ini
    // object it was constructed with.
    std::unique_ptr<TForm2> m_form;

    void send(QEvent::Type type, Qt::MouseButton button, QPoint global)
    {
        // A release reports no button still held; a press or a move reports the one button as
        // held, which is what a drag sees.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        // The local position is derived from the global one, so both agree with where the form is
        // right now.
        QMouseEvent event(type, m_form->mapFromGlobal(global), global, button, held,
                          Qt::NoModifier);
        // Delivered synchronously to the form, without going through the window system.
        QApplication::sendEvent(m_form.get(), &event);
    }

    void showAt(QPoint place)
    {
        m_form->move(place);
        m_form->show();
        // Waiting for exposure lets the window system finish placing the window before any
        // position is read.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

private slots:
    void init()
    {
        // Each test starts in the start-up phase, when nothing is saved.
        StartupDone = false;
        const QString path = m_dir.filePath(QStringLiteral("settings.ini"));
        QFile::remove(path);
        m_ini = std::make_unique<TIniFile>(path);
        m_form = std::make_unique<TForm2>(*m_ini, QStringLiteral("Maker - Product"));
    }

    // Destroys the form before the next init replaces m_ini, so no form outlives the ini object it
    // was built with.
    void cleanup() { m_form.reset(); }

    void designLook()
    {
        showAt({200, 150});
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Maker - Product"));
        // 355x45 is the client size; the label fills it with a 3-pixel margin on each side: 355 -
        // 6 = 349 and 45 - 6 = 39.
        QCOMPARE(m_form->size(), QSize(355, 45));
        QCOMPARE(m_form->Label1->geometry(), QRect(3, 3, 349, 39));
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(255, 255, 128));
        QCOMPARE(m_form->Label1->palette().color(QPalette::Window), QColor(255, 255, 128));
        QCOMPARE(m_form->Label1->font().pointSize(), 12);
        QCOMPARE(m_form->Label1->font().family(), QStringLiteral("Tahoma"));
        QVERIFY(m_form->Label1->font().bold());
        QVERIFY(m_form->Label1->wordWrap());
        QVERIFY(m_form->windowFlags() & Qt::Tool);
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMinMaxButtonsHint));
    }

    void dragsByAnyButtonButTheRight_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("drags");
        QTest::newRow("left") << Qt::LeftButton << true;
        QTest::newRow("middle") << Qt::MiddleButton << true;
        // The right button moves nothing and emits RightButtonPressed instead.
        QTest::newRow("right") << Qt::RightButton << false;
    }

    void dragsByAnyButtonButTheRight()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, drags);
        showAt({200, 150});
        const QPoint start = m_form->pos();
        QSignalSpy rightPresses(m_form.get(), &TForm2::RightButtonPressed);

        const QPoint grab = m_form->mapToGlobal(QPoint(20, 10));
        send(QEvent::MouseButtonPress, button, grab);
        send(QEvent::MouseMove, button, grab + QPoint(30, 20));
        send(QEvent::MouseMove, button, grab + QPoint(45, -5));
        // Moves are taken relative to the grab point, not summed: after offsets (30, 20) and then
        // (45, -5), the window sits at start + (45, -5).
        const QPoint expected = drags ? start + QPoint(45, -5) : start;
        QTRY_COMPARE(m_form->pos(), expected);
        // Dragging must not change the size.
        QCOMPARE(m_form->size(), QSize(355, 45));
        QCOMPARE(rightPresses.count(), drags ? 0 : 1);

        send(QEvent::MouseButtonRelease, button, grab + QPoint(45, -5));
        // After the release, a move with no button held must not drag any further.
        send(QEvent::MouseMove, Qt::NoButton, grab + QPoint(300, 300));
        QCoreApplication::processEvents();
        QCOMPARE(m_form->pos(), expected);
    }

    void rightPressDuringDragKeepsDragging()
    {
        showAt({200, 150});
        const QPoint start = m_form->pos();
        const QPoint grab = m_form->mapToGlobal(QPoint(20, 10));
        send(QEvent::MouseButtonPress, Qt::LeftButton, grab);
        // The right press comes while the left button is still held. The left drag goes on from
        // the first grab point, so (10, 10) from it gives start + (10, 10).
        send(QEvent::MouseButtonPress, Qt::RightButton, grab + QPoint(10, 0));
        send(QEvent::MouseMove, Qt::LeftButton, grab + QPoint(10, 10));
        QTRY_COMPARE(m_form->pos(), start + QPoint(10, 10));
    }

    void savesGeometryOnlyAfterStartup()
    {
        showAt({200, 150});
        m_form->move(260, 170);
        m_form->resize(400, 60);
        QCoreApplication::processEvents();
        // Before StartupDone is set, nothing is written and the file is not even created.
        QVERIFY(!QFile::exists(m_ini->path()));

        StartupDone = true;
        // With no button held the window manager moves and resizes the window, not the user.
        m_form->move(280, 175);
        m_form->resize(380, 50);
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(m_ini->path()));

        // The user drags it by its surface.
        const QPoint grab = m_form->mapToGlobal(QPoint(20, 10));
        // A left press, move and release is a user drag. It writes Left and Top as the outer
        // frame's corner, while Width still reads 0.
        send(QEvent::MouseButtonPress, Qt::LeftButton, grab);
        send(QEvent::MouseMove, Qt::LeftButton, grab + QPoint(20, 5));
        send(QEvent::MouseButtonRelease, Qt::LeftButton, grab + QPoint(20, 5));
        QTRY_COMPARE(m_ini->ReadInteger(QStringLiteral("Settings"), QStringLiteral("Left"), 0),
                     m_form->frameGeometry().left());
        QCOMPARE(m_ini->ReadInteger(QStringLiteral("Settings"), QStringLiteral("Top"), 0),
                 m_form->frameGeometry().top());
        QCOMPARE(m_ini->ReadInteger(QStringLiteral("Settings"), QStringLiteral("Width"), 0), 0);

        // ...and resizes it while a button holds the frame.
        QTest::mousePress(m_form->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        m_form->resize(420, 70);
        QTest::mouseRelease(m_form->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(m_ini->ReadInteger(QStringLiteral("Settings"), QStringLiteral("Width"), 0),
                     m_form->frameGeometry().width());
        QCOMPARE(m_ini->ReadInteger(QStringLiteral("Settings"), QStringLiteral("Height"), 0),
                 m_form->frameGeometry().height());
    }

    // Applied at start-up, a stored size is bounded by the desktop, and the smallest one is no
    // fault either: no warning on the way.
    void storedSizeWithinWhatTheDesktopShows_data()
    {
        QTest::addColumn<qint32>("stored");
        QTest::addColumn<bool>("bounded");
        QTest::newRow("100000 pixels each way: the desktop's size") << 100000 << true;
        QTest::newRow("one pixel each way: kept, quietly") << 1 << false;
    }

    void storedSizeWithinWhatTheDesktopShows()
    {
        QFETCH(qint32, stored);
        QFETCH(bool, bounded);
        // Qt's warning of a negative size, and the X server's of a window too large for it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("[Nn]egative|size|xcb")));
        // The same stored value is used for both height and width, placed at 100, 100.
        m_form->PlaceAtStartup(StoredGeometry{100, 100, stored, stored});
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // virtualSize is the size of the whole virtual desktop this screen belongs to.
        const QSize desktop = m_form->screen()->virtualSize();
        const QSize outer = m_form->frameGeometry().size();
        QVERIFY2(outer.width() <= desktop.width() && outer.height() <= desktop.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(outer.width()).arg(outer.height())));
        // 100000 pixels must come out at exactly the desktop's size; the 1-pixel case only has to
        // stay within it.
        if (bounded)
            QCOMPARE(outer, desktop);
        // Placing the window at start-up writes nothing to the ini file.
        QVERIFY(!QFile::exists(m_ini->path()));
    }

    void sizeIsTheUsersAlone_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("points");
        QTest::newRow("design size, large font") << QSize(355, 45) << 40;
        QTest::newRow("small size, design font") << QSize(120, 40) << 12;
        QTest::newRow("small size, large font") << QSize(120, 40) << 40;
    }

    void sizeIsTheUsersAlone()
    {
        QFETCH(QSize, size);
        QFETCH(int, points);
        showAt({200, 150});
        m_form->resize(size);
        QTRY_COMPARE(m_form->size(), size);
        QCoreApplication::processEvents(); // the resize's own notification is start-up's
        // From here on, a resize caused by the label would show up either in the size check or as
        // a written file.
        StartupDone = true;

        QFont font = m_form->Label1->font();
        font.setPointSize(points);
        m_form->Label1->setFont(font);
        m_form->Label1->setText(QStringLiteral("49 days 17 hours 2 minutes 47 seconds"));
        QCoreApplication::processEvents();
        QCOMPARE(m_form->size(), size);
        // The label follows the window, not its text: for 120x40 its geometry is (3, 3, 114, 34).
        QCOMPARE(m_form->Label1->geometry(), QRect(QPoint(3, 3), size - QSize(6, 6)));
        QVERIFY(!QFile::exists(m_ini->path()));
    }

    // Each second's new text repaints the label and nothing else: no layout pass of the window.
    void newTextAsksNoLayout()
    {
        showAt({200, 150});
        // Flushes the layout requests from showing the window before the filter is installed, so
        // only those caused by setText are counted.
        QCoreApplication::processEvents();
        LayoutRequests requests;
        m_form->installEventFilter(&requests);
        for (const char* text : {"0 days 1 hours 2 minutes 3 seconds",
                                 "0 days 1 hours 2 minutes 4 seconds and a longer text"}) {
            m_form->Label1->setText(QLatin1String(text));
            QCoreApplication::processEvents();
        }
        QCOMPARE(requests.count, 0);
    }

    void closeOnlyHides()
    {
        showAt({200, 150});
        QSignalSpy closing(m_form.get(), &TForm2::Closing);
        // close succeeds but only hides the form: it stays alive, emits Closing once and can be
        // shown again.
        QVERIFY(m_form->close());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(closing.count(), 1);
        m_form->show();
        QVERIFY(m_form->isVisible());
    }

    void closeKeepsTheWindowWhenItCouldNotComeBack()
    {
        showAt({200, 150});
        // With a hide check that returns false, close leaves the window visible and emits no
        // Closing.
        m_form->SetCanHide([] { return false; });
        QSignalSpy closing(m_form.get(), &TForm2::Closing);
        m_form->close();
        QVERIFY(m_form->isVisible());
        QCOMPARE(closing.count(), 0);
    }

    void startMinimized_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hides");
        // A null string marks the absent row, for which the key is not written; 1 and 2 hide the
        // window, while 0 and -1 do not.
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("2 counts as on") << QStringLiteral("2") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("negative") << QStringLiteral("-1") << false;
    }

    void startMinimized()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hides);
        if (!stored.isNull())
            m_ini->WriteString(QStringLiteral("Settings"), QStringLiteral("StartMinimized"),
                               stored);
        QSignalSpy closing(m_form.get(), &TForm2::Closing);
        m_form->show(); // shown by start-up, before the event loop runs the one-shot timer
        QVERIFY(m_form->isVisible());
        // Started after the window's one-shot timer and due no sooner, so it fires after it.
        bool oneShotDue = false;
        QTimer::singleShot(1, [&oneShotDue] { oneShotDue = true; });
        QTRY_VERIFY(oneShotDue);
        // Hiding through StartMinimized emits Closing once, as a close does.
        QCOMPARE(m_form->isVisible(), !hides);
        QCOMPARE(closing.count(), hides ? 1 : 0);
    }

    void colours()
    {
        m_form->SetBackgroundColor(0x00FF0000);
        // Colour values are laid out as 0x00BBGGRR, so 0x00FF0000 is blue 255; the colour reaches
        // both the form's and the label's palettes.
        QCOMPARE(m_form->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(m_form->Label1->palette().color(QPalette::Window), QColor(0, 0, 255));
        m_form->SetTextColor(0x000000FF);
        QCOMPARE(m_form->Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // TextColor returns the value as it was given, not the converted QColor.
        QCOMPARE(m_form->TextColor(), TColor(0xFF));
        m_form->SetAlphaBlendValue(256 + 178);
        // Only the low byte is kept: 256 + 178 = 434 gives 178, and the window opacity becomes 178
        // / 255.
        QCOMPARE(m_form->AlphaBlendValue(), 178);
        QCOMPARE(qRound(m_form->windowOpacity() * 255), 178);
    }
};

QTEST_MAIN(TestTForm2)
#include "TestTForm2.moc"
