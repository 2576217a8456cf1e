/*
 * Tests the main controller's start-up, tray menu and update check, each building it with start()
 * against a fresh temporary home, a separate state folder and injected hooks for posting
 * update-check requests, opening URLs and text files and reading the tick count. The hooks only
 * record into the test's fields or replay m_checkReply, m_ticks and m_tickFails, and the error-box
 * handler set in init collects each message into m_errorBoxes, so tests assert on what would have
 * been shown. init also resets the DigitsOnlyMode and StartupDone flags, which outlive each
 * controller. Files are checked directly on disk: settings.ini and the log in the data folder, and
 * the update-state record under the state folder.
 */
#include "ColorText.h"
#include "ErrorBox.h"
#include "IniFile.h"
#include "PostRequest.h"
#include "TallowbyApplication.h"
#include "TestFiles.h"
#include "UptimeFlags.h"
#include "UptimeFormat.h"
#include "appform.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <sys/stat.h>

namespace {
// The update-state record's section for "MERIDAX - Tallowby", whose MD5 is taken elsewhere.
const QString recordSection = QStringLiteral(
    "SOFTWARE\\Microsoft\\VS\\ServiceModules\\76E67F7DBA194727AEC2DBABD35F4206\\Settings");
} // namespace

// Start-up as the program runs it, against the real program file and a temporary home.
class TestAppForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Messages the error-box handler received, in order; empty means no error was shown.
    QStringList m_errorBoxes;
    // Milliseconds the fake clock returns; 3 723 000 ms is 3 723 s, read as 1 hour 2 minutes 3
    // seconds.
    quint64 m_ticks = 3'723'000;
    // When set, the clock throws SystemError(EIO) instead of returning a count.
    bool m_tickFails = false;
    QString m_checkReply; // null: every request fails
    // Each address the update check posted to, in order, including those whose request then
    // failed.
    QStringList m_addressesAsked;
    // Every URL and file path the desktop hooks were asked to open, in call order.
    QList<QUrl> m_urlsOpened;
    QStringList m_filesOpened;

    // Per-user data folder under the temporary home, holding settings.ini and log.txt.
    QString dataFolder() const { return m_home->filePath(QStringLiteral("MERIDAX/Tallowby")); }
    QString settingsPath() const { return dataFolder() + QStringLiteral("/settings.ini"); }

    // Writes the given lines under one [Settings] section, so each test's lines should end in CR
    // LF like the header.
    void storeSettings(const QByteArray& lines)
    {
        QVERIFY(QDir().mkpath(dataFolder()));
        writeFile(settingsPath(), "[Settings]\r\n" + lines);
    }

    // Every outside effect goes to the test: requests throw RequestError while m_checkReply is
    // null and otherwise all return it; the default executable is the built program, whose version
    // data start-up reads.
    std::unique_ptr<TAppForm> start(const QString& executable = QStringLiteral(TALLOWBY_EXECUTABLE))
    {
        UpdateCheckEnvironment check;
        // The posted fields and the int argument are ignored; only the address is recorded.
        check.postRequest = [this](const QString& address, const QStringList&, int) {
            m_addressesAsked << address;
            if (m_checkReply.isNull())
                throw RequestError(QStringLiteral("offline"));
            return m_checkReply;
        };
        DesktopActions desktop;
        desktop.openUrl = [this](const QUrl& url) { m_urlsOpened << url; };
        desktop.openTextFile = [this](const QString& path) { m_filesOpened << path; };
        desktop.tickCount = [this] {
            if (m_tickFails)
                throw SystemError(EIO);
            return m_ticks;
        };
        return std::make_unique<TAppForm>(AppEnvironment{.executablePath = executable,
                                                         .homeFolder = m_home->path(),
                                                         .stateFolder = stateFolder(),
                                                         .desktop = desktop,
                                                         .updateCheck = check});
    }

    // Waits for the refresh timer's next tick, whose handler has run when the wait returns.
    static void waitForRefresh(TAppForm& app)
    {
        // The spy connects after the controller connected its handler at construction, and slots
        // run in connection order, so the handler has run when the spy sees the tick.
        QSignalSpy ticks(&app.Timer1, &QTimer::timeout);
        // Fails the test if no tick comes within 2 s.
        QVERIFY(ticks.wait(2000));
    }

    // Exact caption match, & mnemonic marks included; null when no entry has that caption.
    static QAction* entry(const TAppForm& app, const QString& caption)
    {
        const QList<QAction*> entries = app.PopupMenu1.actions();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](QAction* e) { return e->text() == caption; });
        return found == entries.end() ? nullptr : *found;
    }

    // Counts visible top-level QDialogs, so a command that made a second window shows up as 2.
    static int openDialogs()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return int(std::count_if(windows.begin(), windows.end(), [](QWidget* w) {
            return w->isVisible() && qobject_cast<QDialog*>(w);
        }));
    }

    // Passed as stateFolder, apart from the data folder; the update-state record lives under it.
    QString stateFolder() const { return m_home->filePath(QStringLiteral("state")); }
    QString recordPath() const
    {
        return stateFolder() + QStringLiteral("/MERIDAX/Tallowby/update-state.ini");
    }

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tallowby")); }

    void init()
    {
        // Globals shared with the code under test; a test that sets them would leak into the next
        // without this.
        DigitsOnlyMode = false;
        StartupDone = false;
        m_ticks = 3'723'000;
        m_tickFails = false;
        m_checkReply = QString();
        m_addressesAsked.clear();
        m_urlsOpened.clear();
        m_filesOpened.clear();
        // A new empty home per test; replacing the old QTemporaryDir removes its folder.
        m_home = std::make_unique<QTemporaryDir>();
        m_errorBoxes.clear();
        // Collects messages instead of showing boxes, so no test blocks on a modal box.
        SetErrorBoxHandler([this](const QString& message) { m_errorBoxes << message; });
    }

    void firstStartWithoutSettings()
    {
        // The window must hold the uptime text when it is first shown.
        QString textWhenShown;
        // Notes Label1's text at the uptime window's Show event, before any refresh tick could set
        // it.
        struct ShowWatcher : QObject
        {
            QString* text;
            bool eventFilter(QObject* object, QEvent* event) override
            {
                if (auto* form = qobject_cast<TForm2*>(object);
                    form && event->type() == QEvent::Show)
                    *text = form->Label1->text();
                // Returning false lets the event go on to its object.
                return false;
            }
        } watcher;
        watcher.text = &textWhenShown;
        // A filter on the application sees every object's events, so it catches the window created
        // inside start.
        qApp->installEventFilter(&watcher);
        const auto app = start();
        qApp->removeEventFilter(&watcher);

        QVERIFY(app->Started());
        QVERIFY(m_errorBoxes.isEmpty());
        QCOMPARE(app->AppIdentity.Caption, QStringLiteral("MERIDAX - Tallowby"));
        QCOMPARE(app->AppIdentity.VersionText, QStringLiteral("1.7"));
        QCOMPARE(app->AppIdentity.LogPath, dataFolder() + QStringLiteral("/log.txt"));
        QVERIFY(QFileInfo(dataFolder()).isDir());
        QCOMPARE(textWhenShown, QStringLiteral("0 days 1 hours 2 minutes 3 seconds"));
        QVERIFY(app->Form2->isVisible());
        QCOMPARE(app->Form2->windowTitle(), QStringLiteral("MERIDAX - Tallowby"));
        // 255 is fully opaque, the value with no Transparency stored.
        QCOMPARE(app->Form2->AlphaBlendValue(), 255);
        QVERIFY(StartupDone);
        QVERIFY(!DigitsOnlyMode);
        // Nothing is written once the window is on screen and its events are handled.
        QVERIFY(QTest::qWaitForWindowExposed(app->Form2.get()));
        QCoreApplication::processEvents();
        // An untouched first run writes no settings file, even after the window's first events.
        QVERIFY(!QFile::exists(settingsPath()));
    }

    void refreshRepaintsOnlyAChangedText()
    {
        const auto app = start();
        QVERIFY(QTest::qWaitForWindowExposed(app->Form2.get()));
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                // The bool adds as 0 or 1.
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        app->Form2->Label1->installEventFilter(&counter);
        QCoreApplication::processEvents();
        // Paints from showing the window are handled first, then counting starts from zero.
        counter.paints = 0;

        m_ticks += 999; // same second: same text
        waitForRefresh(*app);
        // A repaint asked for would be a posted event, handled here.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);

        // One more millisecond reaches 3 724 000, so the text ends in 4 seconds and Label1 must
        // repaint.
        m_ticks += 1;
        waitForRefresh(*app);
        QCOMPARE(app->Form2->Label1->text(), QStringLiteral("0 days 1 hours 2 minutes 4 seconds"));
        // QTRY, since the paint arrives as a posted event.
        QTRY_VERIFY(counter.paints > 0);

        // Setting the flag alone leaves the text; it takes effect at the next refresh.
        DigitsOnlyMode = true;
        QCOMPARE(app->Form2->Label1->text(), QStringLiteral("0 days 1 hours 2 minutes 4 seconds"));
        waitForRefresh(*app);
        // Digits-only form joins days, hours, minutes and seconds with " : ".
        QCOMPARE(app->Form2->Label1->text(), QStringLiteral("0 : 1 : 2 : 4"));
    }

    void failedRefreshShowsTheError()
    {
        m_tickFails = true;
        const auto app = start();
        // With the clock failing from the first refresh, start still returns and the label shows
        // the error's class and message instead of a time.
        QCOMPARE(app->Form2->Label1->text(),
                 QStringLiteral("SystemError: ") + SystemError(EIO).message());
    }

    void storedSettingsApply_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("digitsOnly");
        QTest::newRow("transparency 178") << QByteArray("Transparency=178\r\n") << 178 << false;
        // 434 is 256 + 178, so only the low byte is kept.
        QTest::newRow("transparency wraps to the low byte")
            << QByteArray("Transparency=434\r\n") << 178 << false;
        // 0 and negative values leave the window at 255.
        QTest::newRow("transparency 0 stays opaque")
            << QByteArray("Transparency=0\r\n") << 255 << false;
        QTest::newRow("negative transparency stays opaque")
            << QByteArray("Transparency=-5\r\n") << 255 << false;
        // Any DigitsOnly value above 0 turns the mode on.
        QTest::newRow("digits only above 0") << QByteArray("DigitsOnly=5\r\n") << 255 << true;
        // Unparsable numbers fall back to defaults with no error box, as the empty m_errorBoxes
        // check requires.
        QTest::newRow("malformed numbers read as defaults")
            << QByteArray("DigitsOnly=yes\r\nTransparency=half\r\n") << 255 << false;
    }

    void storedSettingsApply()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, alpha);
        QFETCH(bool, digitsOnly);
        storeSettings(stored);
        const auto app = start();
        QCOMPARE(app->Form2->AlphaBlendValue(), alpha);
        QCOMPARE(DigitsOnlyMode, digitsOnly);
        // The label's text must be what FormatUptime gives for the same ticks and mode.
        QCOMPARE(app->Form2->Label1->text(), FormatUptime(m_ticks, digitsOnly));
        QVERIFY(m_errorBoxes.isEmpty());
    }

    void storedLookApplies()
    {
        // "$00FF0000" comes out as pure blue below, so the stored value's low byte is red and its
        // third byte blue; Fontstyle=6 comes out italic and underlined, not bold.
        storeSettings("Textcolor=clred\r\nBackgroundColor=$00FF0000\r\nFontname=DejaVu Serif\r\n"
                      "Fontsize=40\r\nFontstyle=6\r\n");
        // Snapshot before start, to show that applying the look writes nothing back.
        const QByteArray stored = fileContents(settingsPath());
        const auto app = start();
        const QLabel* label = app->Form2->Label1;
        QVERIFY(QTest::qWaitForWindowExposed(app->Form2.get()));
        QCoreApplication::processEvents();
        // The font changes neither the window's place nor its size.
        QCOMPARE(app->Form2->size(), QSize(355, 45));
        QCOMPARE(fileContents(settingsPath()), stored);
        QVERIFY(m_errorBoxes.isEmpty());
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(app->Form2->palette().color(QPalette::Window), QColor(0, 0, 255));
        // The label's background follows the window's.
        QCOMPARE(label->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(label->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(label->font().pointSize(), 40);
        QVERIFY(!label->font().bold());
        QVERIFY(label->font().underline());
        QVERIFY(label->font().italic());
    }

    void unconvertibleLookStopsTheRest_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("backgroundApplied");
        // A bad text colour stops before the background, which keeps its design colour; a bad font
        // size comes after the background, which is therefore applied.
        QTest::newRow("text colour") << QByteArray("Textcolor=red\r\nBackgroundColor=clBlue\r\n")
                                     << "'red' is not a valid integer value" << false;
        QTest::newRow("font size, after the colours")
            << QByteArray("BackgroundColor=clBlue\r\nFontsize=big\r\nFontstyle=1\r\n")
            << "'big' is not a valid integer value" << true;
    }

    void unconvertibleLookStopsTheRest()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        QFETCH(bool, backgroundApplied);
        storeSettings(stored);
        const auto app = start();
        // Exactly one error box, with the conversion message, and start-up still completes.
        QCOMPARE(m_errorBoxes, QStringList{message});
        QVERIFY(app->Started());
        QVERIFY(app->Form2->isVisible());
        QCOMPARE(app->Form2->BackgroundColor(),
                 backgroundApplied ? TColor(0xFF0000) : TForm2::DesignBackgroundColor);
        QVERIFY(app->Form2->Label1->font().bold()); // the style after the failure is not applied
        QCOMPARE(app->Log->LogLines().size(), 1);   // the start is recorded all the same
    }

    void startupPlacementIsNotWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QRect>("frame");
        // The offscreen screen is 800 x 800, and its frame adds 2 pixels on every side.
        QTest::newRow("hexadecimal place")
            << QByteArray("Left=0x64\r\nTop=$64\r\n") << QRect(100, 100, 359, 49);
        QTest::newRow("stored size, default place from the design size")
            << QByteArray("Height=80\r\nWidth=500\r\n") << QRect(800 - 359, 800 - 49, 500, 80);
    }

    void startupPlacementIsNotWrittenBack()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QRect, frame);
        storeSettings(stored);
        const QByteArray before = fileContents(settingsPath());
        const auto app = start();
        QVERIFY(QTest::qWaitForWindowExposed(app->Form2.get()));
        // QTRY, since the window system places the window later.
        QTRY_COMPARE(app->Form2->frameGeometry(), frame);
        QCoreApplication::processEvents();
        // Placing the window at start-up writes nothing back to the file.
        QCOMPARE(fileContents(settingsPath()), before);
    }

    void refusedWriteOfTheWindowIsReportedOnce()
    {
        storeSettings("Left=100\r\nTop=100\r\n");
        const auto app = start();
        QVERIFY(QTest::qWaitForWindowExposed(app->Form2.get()));
        const QByteArray before = fileContents(settingsPath());
        // Owner read only, so writes to the settings file are refused.
        QFile::setPermissions(settingsPath(), QFile::ReadOwner);
        // The user holds it while it moves: only such a move is written.
        QTest::mousePress(app->Form2.get(), Qt::LeftButton);
        app->Form2->move(140, 120);
        // Waits until the move has been handled and its failed write reported.
        QTRY_VERIFY(!m_errorBoxes.isEmpty());
        // More events are handled, so a second report would show in the compare below.
        QCoreApplication::processEvents();
        QTest::mouseRelease(app->Form2.get(), Qt::LeftButton);
        // Write access is restored before any check can return early.
        QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
        // "Left" failed, so "Top" was never tried; the window stays where it went.
        QCOMPARE(m_errorBoxes, QStringList{QStringLiteral("Unable to write to ") + settingsPath()});
        QCOMPARE(fileContents(settingsPath()), before);
        QCOMPARE(app->Form2->pos(), QPoint(140, 120));
    }

    void trayMenu()
    {
        const auto app = start();
        const QList<QAction*> entries = app->PopupMenu1.actions();
        QStringList captions;
        for (const QAction* entry : entries)
            captions << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        // Separators show as "-"; & marks the mnemonic letters in the captions.
        QCOMPARE(captions.join(QLatin1Char('|')),
                 QStringLiteral("Show &Form|Copy to Clipboard|Open Log File|Settings...|-|"
                                "Update Notifications|-|Online Help|S&end Feedback...|&About...|-|"
                                "E&xit"));
        // These five entries carry icons; Show Form has none.
        for (QAction* pictured :
             {app->Settings1, app->Help1, app->SendFeedback1, app->About1, app->Exit1})
            QVERIFY2(!pictured->icon().isNull(), qPrintable(pictured->text()));
        QVERIFY(app->ShowWindow1->icon().isNull());
        // Exit is the menu's default action.
        QCOMPARE(app->PopupMenu1.defaultAction(), app->Exit1);
        // Before any check has run, the update entry is hidden and disabled yet already checked.
        QVERIFY(!app->UpdateNotifications1->isVisible());
        QVERIFY(!app->UpdateNotifications1->isEnabled());
        QVERIFY(app->UpdateNotifications1->isChecked());
        QVERIFY(!app->UpdateNotificationsBar->isVisible());
        QCOMPARE(app->TrayIcon1.toolTip(), QStringLiteral("Tallowby"));
        QVERIFY(!app->TrayIcon1.icon().isNull());
    }

    void copiesTheLabelEvenWhenHidden()
    {
        const auto app = start();
        app->Form2->hide();
        // 86 400 000 ms is exactly 1 day.
        m_ticks = 86'400'000;
        waitForRefresh(*app);
        // Copy takes the label's text, which the timer refreshed though the window is hidden.
        app->Copy1->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("1 days 0 hours 0 minutes 0 seconds"));
    }

    void showingBringsTheWindowBack_data()
    {
        QTest::addColumn<bool>("byTrayClick");
        QTest::addColumn<bool>("minimize");
        QTest::newRow("Show Form, hidden") << false << false;
        QTest::newRow("Show Form, minimised") << false << true;
        QTest::newRow("tray click, minimised") << true << true;
    }

    void showingBringsTheWindowBack()
    {
        QFETCH(bool, byTrayClick);
        QFETCH(bool, minimize);
        const auto app = start();
        QVERIFY(QTest::qWaitForWindowExposed(app->Form2.get()));
        if (minimize)
            app->Form2->showMinimized();
        else
            app->Form2->hide();
        // Emitting activated with Trigger plays a plain click on the tray icon.
        if (byTrayClick)
            emit app->TrayIcon1.activated(QSystemTrayIcon::Trigger);
        else
            app->ShowWindow1->trigger();
        QVERIFY(app->Form2->isVisible());
        QVERIFY(!app->Form2->isMinimized());
    }

    void onlineHelpAndTheLogOpenOnTheDesktop()
    {
        const auto app = start();
        app->Help1->trigger();
        // TALLOWBY_MAKER_HOST is a build definition joined to the literals by string
        // concatenation.
        QCOMPARE(m_urlsOpened, QList<QUrl>{QUrl(QStringLiteral("http://" TALLOWBY_MAKER_HOST
                                                               "/help/tallowby/"))});
        app->OpenLogFile1->trigger();
        // The log is handed to the desktop as a text file, by its path.
        QCOMPARE(m_filesOpened, QStringList{dataFolder() + QStringLiteral("/log.txt")});
    }

    void startAndExitAreLogged()
    {
        const auto app = start();
        // Start-up writes one line to the log.
        QCOMPARE(app->Log->LogLines().size(), 1);
        QVERIFY(app->Log->LogLines().first().startsWith(QStringLiteral("Started: ")));
        app->Exit1->trigger();
        // Read from disk, after Exit wrote the Closed line.
        const QList<QByteArray> lines = fileContents(app->AppIdentity.LogPath).split('\n');
        QCOMPARE(lines.size(), 3); // two lines, each ended by CR LF
        QVERIFY(lines[0].startsWith("Started: "));
        QVERIFY(lines[1].startsWith("Closed: "));
    }

    void exitEndsTheRun_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("dialogEntry"); // opened before Exit; empty for none
        QTest::newRow("with a tray") << true << QString();
        QTest::newRow("without a tray") << false << QString();
        QTest::newRow("settings dialog open") << true << QStringLiteral("Settings...");
        QTest::newRow("feedback dialog open") << true << QStringLiteral("S&end Feedback...");
        QTest::newRow("about box open") << true << QStringLiteral("&About...");
    }

    // Through the event loop, as the program runs it: ending the run must not depend on the
    // windows agreeing to close.
    void exitEndsTheRun()
    {
        QFETCH(bool, tray);
        QFETCH(QString, dialogEntry);
        auto app = start();
        // The row's tray flag is the answer the window gets when it asks whether it may hide.
        app->Form2->SetCanHide([tray] { return tray; });
        QSignalSpy closing(app->Form2.get(), &TForm2::Closing);
        if (!dialogEntry.isEmpty()) {
            // The dialog opens from the loop; 50 ms later it must be the active modal widget, and
            // at 100 ms Exit is triggered while it is still open.
            QTimer::singleShot(0, entry(*app, dialogEntry), &QAction::trigger);
            QTimer::singleShot(50, [] { QVERIFY(QApplication::activeModalWidget()); });
        }
        QTimer::singleShot(100, app->Exit1, &QAction::trigger);
        QTimer runsOn; // ends only this loop, and dies with the test
        // Exit code 99 marks a loop ended by this guard after 5 s, so the compare with 0 fails
        // instead of hanging.
        runsOn.callOnTimeout([] { QCoreApplication::exit(99); });
        runsOn.start(5000);
        // 0 means Exit ended the loop.
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(closing.count(), 0); // no "Still Here" balloon on the way out
        // One Closed line: the way out writes the log once.
        QCOMPARE(fileContents(app->AppIdentity.LogPath).count("Closed: "), 1);
        // The dialog is still alive after the loop, until the controller is reset.
        const QPointer<QWidget> dialog = QApplication::activeModalWidget();
        QCOMPARE(bool(dialog), !dialogEntry.isEmpty());
        app.reset();
        QVERIFY(!dialog); // freed with the controller, not left behind
    }

    void dialogCommandsOpenOneWindowEach_data()
    {
        QTest::addColumn<QString>("dialogEntry");
        QTest::newRow("settings") << QStringLiteral("Settings...");
        QTest::newRow("feedback") << QStringLiteral("S&end Feedback...");
        QTest::newRow("about") << QStringLiteral("&About...");
    }

    // A panel offers the tray menu while a dialog is open: the same command again brings the
    // open dialog forward, minimised or behind the uptime window, and makes no second one.
    void dialogCommandsOpenOneWindowEach()
    {
        QFETCH(QString, dialogEntry);
        const auto app = start();
        QAction* command = entry(*app, dialogEntry);
        // trigger returns with the dialog open, so it is shown without a blocking exec.
        command->trigger();
        QPointer<QWidget> dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE(QApplication::activeWindow(), dialog.get());

        // The dialog is minimised and the uptime window brought to the front, so the dialog is
        // both minimised and behind.
        dialog->showMinimized();
        app->ShowWindow1->trigger(); // the other commands go on working meanwhile
        QTRY_COMPARE(QApplication::activeWindow(), app->Form2.get());
        command->trigger();
        // The same dialog object comes forward, not a new one.
        QCOMPARE(QApplication::activeModalWidget(), dialog.get());
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isMinimized());
        QTRY_COMPARE(QApplication::activeWindow(), dialog.get());
        QCOMPARE(openDialogs(), 1);

        // Closed, it is gone, and the command opens a new one.
        dialog->close();
        // The QPointer nulls when the dialog is deleted, so closing frees it.
        QTRY_VERIFY(!dialog);
        command->trigger();
        QVERIFY(QApplication::activeModalWidget());
        QCOMPARE(openDialogs(), 1);
    }

    void updateCheckShowsTheEntry_data()
    {
        QTest::addColumn<QString>("showUpdate");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("checked");
        // The address has no scheme; the check tries https first, then http when https fails.
        const QString address = QStringLiteral(TALLOWBY_MAKER_HOST "/php/check2.php");
        // With m_checkReply null every request throws, so both schemes are asked.
        QTest::newRow("notices on: https, then http")
            << QString()
            << QStringList{QStringLiteral("https://") + address,
                           QStringLiteral("http://") + address}
            << true;
        // ShowUpdate=0 in the record turns the check off: nothing is asked, yet the entry still
        // shows, unchecked.
        QTest::newRow("notices off: nothing asked")
            << QStringLiteral("0") << QStringList() << false;
    }

    // Through the event loop: the first tick of the check timer starts the check, a later one
    // collects it, and the entry then stores the user's choice.
    void updateCheckShowsTheEntry()
    {
        QFETCH(QString, showUpdate);
        QFETCH(QStringList, asked);
        QFETCH(bool, checked);
        TIniFile record(recordPath());
        // The record is written only for rows that give a value; the first row starts with none.
        if (!showUpdate.isNull()) {
            QVERIFY(QDir().mkpath(QFileInfo(recordPath()).path()));
            record.WriteString(recordSection, QStringLiteral("ShowUpdate"), showUpdate);
        }
        const auto app = start();
        // Up to 5 s, longer than QTRY's default, for the check timer's ticks to start and collect
        // the check.
        QTRY_VERIFY_WITH_TIMEOUT(app->UpdateNotifications1->isVisible(), 5000);
        QVERIFY(app->UpdateNotifications1->isEnabled());
        QCOMPARE(app->UpdateNotifications1->isChecked(), checked);
        // The check timer is stopped once the result is collected.
        QVERIFY(!app->TimerChecker.isActive());
        QCOMPARE(m_addressesAsked, asked);

        app->UpdateNotifications1->trigger();
        QCOMPARE(app->UpdateNotifications1->isChecked(), !checked);
        // The toggled choice is stored as "0" or "1" under ShowUpdate.
        QCOMPARE(record.ReadString(recordSection, QStringLiteral("ShowUpdate"), {}),
                 checked ? QStringLiteral("0") : QStringLiteral("1"));
        QVERIFY(m_errorBoxes.isEmpty());
    }

    void popUpOnlyForAnotherVersion_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<bool>("popUp");
        QTest::newRow("another version") << QStringLiteral("1.8") << true;
        QTest::newRow("the running version") << QStringLiteral("1.7") << false;
    }

    void popUpOnlyForAnotherVersion()
    {
        QFETCH(QString, announced);
        QFETCH(bool, popUp);
        // A reply announcing the row's version, with a download address and a result of 1.
        m_checkReply = QStringLiteral("<version>%1</version>\n<url>https://example.com/dl</url>\n"
                                      "\n<result>1</result>")
                           .arg(announced);
        const auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(app->UpdateNotifications1->isVisible(), 5000);
        // NewVer exists only when the announced version differs from the running 1.7.
        QCOMPARE(bool(app->NewVer), popUp);
        if (popUp)
            QTRY_VERIFY(app->NewVer->isVisible());
    }

    void updateNoticesChoiceNotStoredIsReported_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("a folder where the record's file would be") << QStringLiteral("folder");
        QTest::newRow("a FIFO, which opens for no one") << QStringLiteral("fifo");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero link");
        QTest::newRow("a record that is read but not written") << QStringLiteral("read-only");
    }

    // The mark always shows what the record holds; a choice it did not take is an error.
    void updateNoticesChoiceNotStoredIsReported()
    {
        QFETCH(QString, record);
        QVERIFY(QDir().mkpath(QFileInfo(recordPath()).path()));
        // Each row makes the record's path unwritable in its own way: a directory, a FIFO, a
        // symlink to /dev/zero, or an owner-read-only file.
        if (record == QStringLiteral("folder")) {
            QVERIFY(QDir().mkpath(recordPath()));
        } else if (record == QStringLiteral("fifo")) {
            // mkfifo returns 0 on success; 0600 gives the owner read and write.
            QCOMPARE(::mkfifo(QFile::encodeName(recordPath()).constData(), 0600), 0);
        } else if (record == QStringLiteral("zero link")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), recordPath()));
        } else {
            // The read-only record holds ShowUpdate=1, so the entry starts checked from it.
            writeFile(recordPath(), "[" + recordSection.toUtf8() + "]\r\nShowUpdate=1\r\n");
            QVERIFY(QFile::setPermissions(recordPath(), QFile::ReadOwner));
        }
        const auto app = start();
        QTRY_VERIFY_WITH_TIMEOUT(app->UpdateNotifications1->isVisible(), 5000);
        QVERIFY(app->UpdateNotifications1->isChecked());
        app->UpdateNotifications1->trigger();
        // Write access is restored before the checks can return early.
        QFile::setPermissions(recordPath(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(m_errorBoxes, QStringList{QStringLiteral("Unable to write to ") + recordPath()});
        // Still checked, because the record did not take the change.
        QVERIFY(app->UpdateNotifications1->isChecked());
        const QString kept =
            TIniFile(recordPath()).ReadString(recordSection, QStringLiteral("ShowUpdate"), {});
        // Only the read-only file can be read back for a value to compare.
        if (record == QStringLiteral("read-only"))
            QCOMPARE(kept, QStringLiteral("1"));
    }

    void failedExitKeepsRunningAndTheLinePending()
    {
        const auto app = start();
        QVERIFY(QFile::remove(app->AppIdentity.LogPath));
        // With the log and its folder gone, writing the Closed line cannot create the file.
        QVERIFY(QDir(dataFolder()).removeRecursively()); // the log's folder is gone
        app->Exit1->trigger();
        // Exit fails with one error box and the program keeps running.
        QCOMPARE(m_errorBoxes.size(), 1);
        QVERIFY2(m_errorBoxes.first().startsWith(QStringLiteral("Cannot create file \"") +
                                                 app->AppIdentity.LogPath),
                 qPrintable(m_errorBoxes.first()));
        QVERIFY(QDir().mkpath(dataFolder()));
        app->Exit1->trigger();
        // Once the folder is back, Exit writes the pending Closed line and its own, giving two.
        QCOMPARE(fileContents(app->AppIdentity.LogPath).count("Closed: "), 2);
    }

    void withoutVersionDataTheProgramDoesNotStart()
    {
        const QString notAProgram = m_home->filePath(QStringLiteral("script"));
        // A shell script carries no version data for start-up to read.
        writeFile(notAProgram, "#!/bin/sh\n");
        const auto app = start(notAProgram);
        QVERIFY(!app->Started());
        QCOMPARE(m_errorBoxes.size(), 1);
        QVERIFY2(m_errorBoxes.first().startsWith(QStringLiteral("System Error. Code: ")),
                 qPrintable(m_errorBoxes.first()));
        // A failed start creates no folder under the home.
        QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("MERIDAX"))));
    }
};

// The program's own application object, which shows errors escaping a handler.
int main(int argc, char* argv[])
{
    TallowbyApplication application(argc, argv);
    TestAppForm test;
    // QTEST_SET_MAIN_SOURCE_PATH records this source's folder for QFINDTESTDATA.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "TestAppForm.moc"
