/*
 * Checks ChoosePlatform, which sets QT_QPA_PLATFORM from WAYLAND_DISPLAY and DISPLAY, and
 * DisplayGiven, which reports whether any of the three variables offers a place for windows. Each
 * test sets the variables for its row, calls the function, and reads the result back.
 * QTEST_APPLESS_MAIN creates no application object, as these functions work from the environment
 * alone.
 */
#include "WindowHints.h"

#include <QTest>

// The platform asked of Qt for each session, from the environment before Qt starts.
class TestChoosePlatform : public QObject
{
    Q_OBJECT

private slots:
    void choosesBySession_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("platform");

        // Only an X display: QT_QPA_PLATFORM stays unset and Qt picks for itself.
        QTest::newRow("X11 session: Qt's own choice")
            << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray();
        // When both are present, xcb is preferred over wayland.
        QTest::newRow("Wayland session with XWayland: xcb")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":1") << QByteArray("xcb");
        QTest::newRow("Wayland session without X: wayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray("wayland");
        QTest::newRow("the user's choice stays")
            << QByteArray("offscreen") << QByteArray("wayland-0") << QByteArray(":1")
            << QByteArray("offscreen");
    }

    void choosesBySession()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, platform);
        // An empty value unsets the variable, so the rows can stand for absent variables.
        const auto set = [](const char* name, const QByteArray& value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("QT_QPA_PLATFORM", chosen);
        set("WAYLAND_DISPLAY", wayland);
        set("DISPLAY", display);
        ChoosePlatform();
        // qgetenv returns an empty array for an unset variable, which matches the X11 row's empty
        // expectation.
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
    }

    // Any one of them gives Qt a place for windows; an empty variable is as good as none.
    void findsADisplay_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<bool>("found");

        // All three set but empty, so none of them offers a display.
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("X server") << QByteArray() << QByteArray() << QByteArray(":0") << true;
        QTest::newRow("Wayland compositor")
            << QByteArray() << QByteArray("wayland-0") << QByteArray() << true;
        QTest::newRow("a platform chosen, such as offscreen")
            << QByteArray("offscreen") << QByteArray() << QByteArray() << true;
    }

    void findsADisplay()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(bool, found);
        // Set but empty, as "DISPLAY= tallowby" leaves them.
        qputenv("QT_QPA_PLATFORM", chosen);
        qputenv("WAYLAND_DISPLAY", wayland);
        qputenv("DISPLAY", display);
        // Unlike choosesBySession, this test sets every variable, even to an empty value, so the
        // rows check that empty counts as absent.
        QCOMPARE(DisplayGiven(), found);
    }
};

QTEST_APPLESS_MAIN(TestChoosePlatform)
#include "TestChoosePlatform.moc"
