/*
 * Tests the about box through desktop hooks that only record into m_opened and read the fake clock
 * m_now, so opening links or files and timing the Info button need no real desktop or waiting.
 * init gives each test a new box that is shown and exposed, and cleanup deletes it and removes any
 * licence file written into the temporary program folder. WhileRunning queues a zero-delay timer
 * before running an action, so a popup or modal box the action opens is read and closed from
 * inside the action's own event loop, and the action can return. The animation is checked through
 * AboutAnimation's tick count and drops, and through grabbed images compared pixel by pixel.
 */
#include "Random.h"
#include "TestFiles.h"
#include "about.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Host handed to the box; the link label shows it as plain text, and the box's pages checked below
// are addresses on it.
const QString Host = u"maker.example"_s;

// What the box asked the world to open.
struct Opened
{
    // Every URL passed to the openUrl hook, in call order.
    QList<QUrl> urls;
    // Every path passed to the openTextFile hook, in call order.
    QStringList files;
};

// What was on screen while an action ran, and closed again so the action could return.
struct PopupSeen
{
    // The class of what was shown, empty when nothing was.
    QString kind;
    // pos() of the shown widget; for a top-level popup that is screen coordinates, which is why it
    // is compared with mapToGlobal.
    QPoint position;
    // title, text and icon are filled only when the shown widget is a QMessageBox; otherwise they
    // keep their empty defaults.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs action; whatever popup or modal box it opens is noted and closed from the event loop.
PopupSeen WhileRunning(const std::function<void()>& action)
{
    // Shared, so the timer's lambda can fill it after this function has queued the timer, and it
    // is read only after processEvents.
    auto seen = std::make_shared<PopupSeen>();
    // Zero delay: the timer fires at the first pass of an event loop, which is the popup or modal
    // loop the action starts; a popup is looked for before a modal widget.
    QTimer::singleShot(0, [seen] {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (!shown)
            return;
        // className gives the most derived class, so a menu records as QMenu and a message box as
        // QMessageBox.
        seen->kind = QString::fromLatin1(shown->metaObject()->className());
        seen->position = shown->pos();
        if (auto* box = qobject_cast<QMessageBox*>(shown)) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
        }
        // Closing ends the nested loop, which lets action() below return.
        shown->close();
    });
    action();
    // An action that opened nothing returns before the timer fires.
    QCoreApplication::processEvents();
    return *seen;
}

} // namespace

// One box per test, plus the fake desktop's record and clock, which the box reads through the
// hooks made in NewBox.
class TestTAboutBox : public QObject
{
    Q_OBJECT

private:
    // QPointer, so a box that deleted itself reads as null rather than dangling.
    QPointer<TAboutBox> m_box;
    Opened m_opened;
    // Fake tick count handed out by the tickCount hook; tests add milliseconds to it to step past
    // the Info button's guard without sleeping.
    quint64 m_now = 1'000'000;
    // Program folder given to the box, where License looks for license.txt; its name holds a
    // space, so a path built from it must reach the hook as one string.
    QTemporaryDir m_programFolder{QDir::tempPath() + u"/tallowby about-XXXXXX"_s};

    // Builds a box from a name, version, empty icon, the host, its http address and the program
    // folder, with hooks that only record or read m_now; the caller owns it.
    TAboutBox* NewBox()
    {
        DesktopActions desktop;
        desktop.openUrl = [this](const QUrl& url) { m_opened.urls << url; };
        desktop.openTextFile = [this](const QString& path) { m_opened.files << path; };
        desktop.tickCount = [this] { return m_now; };
        auto* box = new TAboutBox(
            {u"Tallowby"_s, u"1.7"_s, QIcon(), Host, u"http://"_s + Host, m_programFolder.path()},
            desktop);
        box->show();
        return box;
    }

    // Looks up a child by object name; null when no child has that name.
    template <typename T> T* part(const QString& name) { return m_box->findChild<T*>(name); }

    // Searches every QAction under the box for an exact text match, returning the first or null.
    QAction* menuEntry(const QString& text)
    {
        for (QAction* action : m_box->findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Polls with the event loop running, so the animation's timer can advance, until the tick
    // count reaches ticks or QTRY's timeout fails the test.
    void waitForTicks(quint64 ticks) { QTRY_VERIFY(AboutAnimation().AnimationTick() >= ticks); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_programFolder.isValid());
        Randomize();
    }

    void init()
    {
        m_opened = {};
        // Each test starts on a box that is on screen, so its geometry and grabs are real.
        m_box = NewBox();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
    }

    void cleanup()
    {
        // After a box freed itself the QPointer is null, and deleting null does nothing.
        delete m_box;
        // Removing an absent file just returns false, so tests that never wrote the licence need
        // no check.
        QFile::remove(m_programFolder.filePath(u"license.txt"_s));
    }

    void showsTheProductAndItsLinks()
    {
        QCOMPARE(m_box->windowTitle(), u"About Tallowby"_s);
        QCOMPARE(m_box->size(), QSize(446, 374));
        // Minimum equal to maximum: the box's size is fixed at 446 x 374.
        QCOMPARE(m_box->minimumSize(), m_box->maximumSize());
        QCOMPARE(part<QLabel>(u"Label2"_s)->text(), u"Tallowby 1.7"_s);
        QCOMPARE(part<QLabel>(u"Label5"_s)->text(), Host);
        // Names from the program file and the build, never read as markup.
        QCOMPARE(part<QLabel>(u"Label2"_s)->textFormat(), Qt::PlainText);
        QCOMPARE(part<QLabel>(u"Label5"_s)->textFormat(), Qt::PlainText);
        // The tooltip carries the full address, while the label text above is the host alone.
        QCOMPARE(part<QLabel>(u"Label5"_s)->toolTip(), u"http://maker.example/"_s);
        // Rendered for the screen's scale, not stretched from a smaller picture.
        const QPixmap logo = part<QLabel>(u"Image2"_s)->pixmap();
        QCOMPARE(logo.devicePixelRatio(), m_box->devicePixelRatio());
        // At a ratio of 2 the pixmap must be 688 x 210 device pixels, drawn at that size and not
        // scaled up from 344 x 105.
        QCOMPARE(logo.size(), QSize(344, 105) * m_box->devicePixelRatio());
        auto* menu = m_box->findChild<QMenu*>();
        QStringList entries;
        for (const QAction* action : menu->actions())
            entries << action->text();
        QCOMPARE(entries, (QStringList{u"Acknowledgements..."_s, u"How to uninstall..."_s,
                                       u"License..."_s}));
    }

    // Letters come and go in the black margin; the panel in the middle stays as it was.
    void lettersFallInTheMarginOnly()
    {
        // In the grabbed pictures' device pixels.
        const qreal ratio = m_box->devicePixelRatio();
        const QRect logical = part<QWidget>(u"Panel1"_s)->geometry();
        // Scales the logical geometry to device pixels; at ratio 2 a panel at (10, 20) of 100 x 50
        // covers (20, 40) of 200 x 100 in the grab.
        const QRect panel(logical.topLeft() * ratio, logical.size() * ratio);
        waitForTicks(3);
        const QImage before = m_box->grab().toImage();
        // At least three more ticks, so letters have moved between the two grabs.
        waitForTicks(AboutAnimation().AnimationTick() + 3);
        const QImage after = m_box->grab().toImage();
        // Panel unchanged while the whole image changed, so every change lies outside the panel.
        QCOMPARE(after.copy(panel), before.copy(panel));
        QVERIFY(after != before);
        int lit = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                // Any non-black pixel outside the panel counts as a letter, which holds only while
                // the margin is drawn on black.
                if (!panel.contains(x, y) && after.pixelColor(x, y) != Qt::black)
                    ++lit;
            }
        }
        QVERIFY2(lit > 0, "no letter in the margin");
    }

    // The grid is made from the outer size, so letters fall as far as the client area's right
    // and bottom edges.
    void lettersReachTheRightAndBottomEdges()
    {
        const qreal ratio = m_box->devicePixelRatio();
        const QSize client = m_box->size();
        bool right = false;
        bool bottom = false;
        // Up to 200 ticks with one grab each, stopping once both edges have shown a lit pixel.
        for (int step = 0; step < 200 && !(right && bottom); ++step) {
            waitForTicks(AboutAnimation().AnimationTick() + 1);
            const QImage image = m_box->grab().toImage();
            for (int y = 0; y < image.height(); ++y) {
                // From 6 logical pixels before the right edge: at width 446 and ratio 1, columns
                // 440 to 445.
                for (int x = qRound((client.width() - 6) * ratio); x < image.width(); ++x)
                    right = right || image.pixelColor(x, y) != Qt::black;
            }
            // The last 2 logical rows: at height 374 and ratio 1, rows 372 and 373.
            for (int y = qRound((client.height() - 2) * ratio); y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    bottom = bottom || image.pixelColor(x, y) != Qt::black;
            }
        }
        QVERIFY2(right, "no letter in the right-hand 6 pixels");
        QVERIFY2(bottom, "no letter in the bottom 2 pixels");
    }

    // Centred when it first opens; shown again, it stays where the user put it.
    void centredOnlyWhenItFirstOpens()
    {
        const QRect area = m_box->screen()->availableGeometry();
        // Within a pixel: a screen at twice the scale rounds the frame's half.
        const QPoint offCentre = m_box->frameGeometry().center() - area.center();
        QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
        // A place 20, 30 from the available area's corner, far enough from centre that a re-centre
        // would show.
        const QPoint dragged = area.topLeft() + QPoint(20, 30);
        m_box->move(dragged);
        // Hiding and showing again is where the box would re-centre if it did so on every show.
        m_box->hide();
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box));
        QCOMPARE(m_box->pos(), dragged);
    }

    // Press "Info": the menu opens under the button. Press again while it is open: that press
    // closes the menu, and its click must not open it again. Press once more: it opens.
    void infoPressPressPress_data()
    {
        QTest::addColumn<int>("secondClickAfterMs");
        QTest::addColumn<bool>("secondOpens");

        // Milliseconds added to the fake clock between the first and second clicks; 99 is still
        // refused and 100 opens, so the guard lasts exactly 100 ms.
        QTest::newRow("the click that closed it") << 30 << false;
        QTest::newRow("99 ms after") << 99 << false;
        QTest::newRow("100 ms after") << 100 << true;
        QTest::newRow("a while later") << 5000 << true;
    }

    void infoPressPressPress()
    {
        QFETCH(int, secondClickAfterMs);
        QFETCH(bool, secondOpens);
        auto* info = part<QPushButton>(u"BitBtn2"_s);
        const auto clickInfo = [info] { QTest::mouseClick(info, Qt::LeftButton); };

        // Clicked inside WhileRunning, so the menu's popup loop is closed from the timer and the
        // click returns.
        const PopupSeen first = WhileRunning(clickInfo);
        QCOMPARE(first.kind, u"QMenu"_s);
        // The menu's top-left sits at the button's bottom-left corner, in screen coordinates.
        QCOMPARE(first.position, info->mapToGlobal(QPoint(0, info->height())));

        // Moves the fake clock that the box reads through tickCount, instead of sleeping.
        m_now += quint64(secondClickAfterMs);
        // A non-empty kind means some popup was shown by this click.
        QCOMPARE(!WhileRunning(clickInfo).kind.isEmpty(), secondOpens);
        // A click that was kept from opening the menu leaves no guard behind; one that opened
        // it starts a new guard, and this click comes within it.
        QCOMPARE(!WhileRunning(clickInfo).kind.isEmpty(), !secondOpens);
    }

    void dragsByItsSurfaces_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("drags");
        // The box itself stands for its margin in the rows below.
        const QString margin = u"TAboutBox"_s;
        const QString logo = u"Image2"_s;
        QTest::newRow("left on the margin") << margin << QPoint(20, 20) << Qt::LeftButton << true;
        QTest::newRow("middle on the margin")
            << margin << QPoint(20, 20) << Qt::MiddleButton << true;
        QTest::newRow("right on the margin")
            << margin << QPoint(20, 20) << Qt::RightButton << false;
        QTest::newRow("left on the logo") << logo << QPoint(100, 50) << Qt::LeftButton << true;
        QTest::newRow("right on the logo") << logo << QPoint(100, 50) << Qt::RightButton << false;
        QTest::newRow("left on the icon")
            << u"Image1"_s << QPoint(16, 16) << Qt::LeftButton << true;
        QTest::newRow("left on the text")
            << u"Label2"_s << QPoint(10, 10) << Qt::LeftButton << true;
        QTest::newRow("left on the panel")
            << u"Panel1"_s << QPoint(200, 190) << Qt::LeftButton << true;
        // The link label takes the press for itself, so it does not drag the box.
        QTest::newRow("left on the link")
            << u"Label5"_s << QPoint(10, 5) << Qt::LeftButton << false;
    }

    void dragsByItsSurfaces()
    {
        QFETCH(QString, where);
        QFETCH(QPoint, point);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, drags);
        // The box itself for the margin rows, otherwise the named child.
        QWidget* target = where == u"TAboutBox"_s ? m_box.data() : part<QWidget>(where);
        // Proves the point lands on the target: childAt must name it, or nothing for the margin,
        // so a changed layout cannot make a row press on some other widget.
        QCOMPARE(m_box->childAt(target->mapTo(m_box.data(), point)),
                 target == m_box ? nullptr : target);

        const QPoint start = m_box->pos();
        const QPoint grab = target->mapToGlobal(point);
        QTest::mousePress(target, button, {}, point);
        // Two moves, the last ending 45 right and 30 up from the press; a drag must follow the
        // last one.
        QTest::mouseMove(target, target->mapFromGlobal(grab + QPoint(30, 20)));
        QTest::mouseMove(target, target->mapFromGlobal(grab + QPoint(45, -30)));
        // QTRY because the window system may apply the move later.
        QTRY_COMPARE(m_box->pos(), drags ? start + QPoint(45, -30) : start);
        QTest::mouseRelease(target, button, {}, target->mapFromGlobal(grab + QPoint(45, -30)));
        QVERIFY(m_box->isVisible());
        // Neither a drag nor a press released elsewhere opens any page.
        QVERIFY(m_opened.urls.isEmpty());
    }

    // The box is shown modally and deletes itself on every way out.
    void closesAndFreesItself_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("escape");

        QTest::newRow("OK") << u"BitBtn1"_s << false;
        QTest::newRow("Escape on OK") << u"BitBtn1"_s << true;
        QTest::newRow("Escape on Info") << u"BitBtn2"_s << true;
    }

    void closesAndFreesItself()
    {
        QFETCH(QString, button);
        QFETCH(bool, escape);
        auto* target = part<QPushButton>(button);
        // Pressed from the loop exec starts, since exec does not return until the box closes; with
        // target as context, the timer is dropped if the button is gone first.
        QTimer::singleShot(0, target, [target, escape] {
            // Focus first, so the Escape rows press it with OK or Info focused.
            target->setFocus();
            if (escape)
                QTest::keyClick(target, Qt::Key_Escape);
            else
                QTest::mouseClick(target, Qt::LeftButton);
        });
        // Hidden, so that exec shows it anew, this time as a modal window.
        m_box->hide();
        m_box->exec();
        // The QPointer is null only once the box was deleted, which shows it freed itself by the
        // time exec returned.
        QVERIFY(m_box.isNull());
    }

    // A new box starts the animation over, with new random drops.
    void reopeningStartsAFreshAnimation()
    {
        waitForTicks(2);
        const auto drops = AboutAnimation().Drops();
        // Copied out, because the drops belong to the live animation that the next box starts
        // over.
        const std::vector<MatrixDrop> earlier(drops.begin(), drops.end());
        delete m_box;
        m_box = NewBox();
        // The new box resets the animation's tick count to 0.
        QCOMPARE(AboutAnimation().AnimationTick(), 0u);
        const auto fresh = AboutAnimation().Drops();
        QCOMPARE(fresh.size(), earlier.size());
        // Fails only when every drop matches the earlier one in row, speed and brightness.
        QVERIFY(!std::equal(fresh.begin(), fresh.end(), earlier.begin(),
                            [](const MatrixDrop& a, const MatrixDrop& b) {
                                return a.Row == b.Row && a.Speed == b.Speed &&
                                       a.Brightness == b.Brightness;
                            }));
    }

    void linksOpenTheMakersPages_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QUrl>("page");

        QTest::newRow("acknowledgements")
            << u"Acknowledgements..."_s
            << QUrl(u"https://maker.example/blog/credits-and-acknowledgements/"_s);
        QTest::newRow("uninstalling")
            << u"How to uninstall..."_s
            << QUrl(u"http://maker.example/blog/how-to-uninstall-meridax-software/"_s);
        // An empty entry means clicking the link label instead of a menu entry.
        QTest::newRow("the link label") << QString() << QUrl(u"http://maker.example/"_s);
    }

    void linksOpenTheMakersPages()
    {
        QFETCH(QString, entry);
        QFETCH(QUrl, page);
        if (entry.isEmpty())
            QTest::mouseClick(part<QLabel>(u"Label5"_s), Qt::LeftButton);
        else
            menuEntry(entry)->trigger();
        QCOMPARE(m_opened.urls, QList<QUrl>{page});
        QVERIFY(m_opened.files.isEmpty());
        // Opening a page leaves the box open.
        QVERIFY(m_box->isVisible());
    }

    // The licence beside the program goes to the text editor as one path; without it a box
    // says so.
    void licenseOpensTheFileBesideTheProgram_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("present") << true;
        QTest::newRow("missing") << false;
    }

    void licenseOpensTheFileBesideTheProgram()
    {
        QFETCH(bool, present);
        const QString license = m_programFolder.filePath(u"license.txt"_s);
        // The file is written only for the present row; the missing row relies on cleanup having
        // removed it.
        if (present)
            writeFile(license, "Tallowby licence\r\n");

        // Triggered inside WhileRunning, so a message box, if one appears, is read and closed.
        const PopupSeen seen = WhileRunning([this] { menuEntry(u"License..."_s)->trigger(); });
        if (present) {
            // An empty kind means nothing was shown on screen.
            QCOMPARE(seen.kind, QString());
            QCOMPARE(m_opened.files, QStringList{license});
        } else {
            QCOMPARE(seen.kind, u"QMessageBox"_s);
            QCOMPARE(seen.title, u"License"_s);
            QCOMPARE(seen.text, u"File not found!"_s);
            QCOMPARE(seen.icon, QMessageBox::Critical);
            QVERIFY(m_opened.files.isEmpty());
        }
        QVERIFY(m_opened.urls.isEmpty());
    }

    // A folder of that name is no licence either.
    void aFolderNamedLikeTheLicenseIsNotOpened()
    {
        // A directory at the licence's path, which the lookup must not take for the file.
        QVERIFY(QDir(m_programFolder.path()).mkdir(u"license.txt"_s));
        const PopupSeen seen = WhileRunning([this] { menuEntry(u"License..."_s)->trigger(); });
        // Removed before the checks, since a failing QCOMPARE returns at once and cleanup's
        // QFile::remove does not remove folders.
        QDir(m_programFolder.path()).rmdir(u"license.txt"_s);
        QCOMPARE(seen.text, u"File not found!"_s);
        QVERIFY(m_opened.files.isEmpty());
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(TestTAboutBox)
#include "TestTAboutBox.moc"
