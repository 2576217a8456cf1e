/*
 * Checks that StartupGeometry turns a stored place and size into the window's outer rectangle, and
 * that ReadStoredGeometry reads them from the Settings section of an ini file. Each row of
 * place_data goes through place(). place() always passes a design outer size of 361x71, a work
 * area of 1280x776 and a screen of 1280x800. The StoredGeometry fields run left, top, height,
 * width, so the third value is the height.
 */
#include "IniFile.h"
#include "StartupGeometry.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <limits>

// Registers StoredGeometry with Qt's meta-type system so QTest can hold it in a data column.
Q_DECLARE_METATYPE(StoredGeometry)

class TestStartupGeometry : public QObject
{
    Q_OBJECT

private slots:
    void place_data()
    {
        QTest::addColumn<StoredGeometry>("stored");
        QTest::addColumn<QRect>("expected");

        // Design outer size 361x71, work area 1280x776, screen 1280x800.
        QTest::newRow("nothing stored: bottom-right of the work area")
            << StoredGeometry{} << QRect(919, 705, 361, 71);
        QTest::newRow("stored place") << StoredGeometry{100, 100, 0, 0} << QRect(100, 100, 361, 71);
        // Only the zero coordinate falls back; the stored top of 50 is kept, so each coordinate is
        // judged on its own.
        QTest::newRow("left 0 means not stored")
            << StoredGeometry{0, 50, 0, 0} << QRect(919, 50, 361, 71);
        QTest::newRow("left beyond the screen falls back")
            << StoredGeometry{1281, 50, 0, 0} << QRect(919, 50, 361, 71);
        // The bound is the screen, not the work area, and it is inclusive: a left of 1280 and a
        // top of 800 are both kept.
        QTest::newRow("left at the screen's width is kept")
            << StoredGeometry{1280, 800, 0, 0} << QRect(1280, 800, 361, 71);
        QTest::newRow("top beyond the screen falls back")
            << StoredGeometry{10, 801, 0, 0} << QRect(10, 705, 361, 71);
        QTest::newRow("negative left, monitor on the left, is kept")
            << StoredGeometry{-300, 10, 0, 0} << QRect(-300, 10, 361, 71);
        // The fallback place still comes from the 361x71 design size, not from the stored 500x120.
        QTest::newRow("stored size without place: default from the design size")
            << StoredGeometry{0, 0, 120, 500} << QRect(919, 705, 500, 120);

        constexpr qint32 Max = std::numeric_limits<qint32>::max();
        constexpr qint32 Min = std::numeric_limits<qint32>::min();
        // 100 + Max would overflow qint32, so the width is shortened to Max - 100.
        QTest::newRow("width past the largest x is cut to end there")
            << StoredGeometry{100, 100, 0, Max} << QRect(100, 100, Max - 100, 71);
        QTest::newRow("height past the largest y is cut to end there")
            << StoredGeometry{100, 100, Max, 0} << QRect(100, 100, 361, Max - 100);
        QTest::newRow("negative sizes at the smallest place give the smallest window")
            << StoredGeometry{Min, Min, -5, Min} << QRect(Min, Min, 1, 1);
    }

    void place()
    {
        QFETCH(StoredGeometry, stored);
        QFETCH(QRect, expected);
        QCOMPARE(StartupGeometry(stored, QSize(361, 71), QSize(1280, 776), QSize(1280, 800)),
                 expected);
    }

    void readsTheFourKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        // 0x64 and $64 are both read as hexadecimal 100, an unreadable value reads as 0, and the
        // keys may come in any order.
        writeFile(path, "[Settings]\r\nLeft=0x64\r\nTop=$64\r\nHeight=junk\r\nWidth=400\r\n");
        const StoredGeometry stored = ReadStoredGeometry(TIniFile(path));
        QCOMPARE(stored.left, 100);
        QCOMPARE(stored.top, 100);
        QCOMPARE(stored.height, 0);
        QCOMPARE(stored.width, 400);
    }
};

QTEST_GUILESS_MAIN(TestStartupGeometry)
#include "TestStartupGeometry.moc"
