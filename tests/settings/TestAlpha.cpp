/*
 * Checks the mapping between the nine slider positions 0 to 8 and alpha values in both directions,
 * then where PositionForAlpha places alpha values that are not in the table.
 */
#include "Alpha.h"

#include <QTest>

class TestAlpha : public QObject
{
    Q_OBJECT

private slots:
    void positions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("alpha");
        // Entry p is the alpha expected for position p, and each row checks both directions, so
        // position 2 must give 204 and 204 must give back 2.
        const int alphas[] = {255, 230, 204, 178, 153, 128, 102, 76, 51};
        for (int p = 0; p <= 8; ++p)
            QTest::addRow("position %d", p) << p << alphas[p];
    }

    void positions()
    {
        QFETCH(int, position);
        QFETCH(int, alpha);
        QCOMPARE(AlphaForPosition(position), alpha);
        QCOMPARE(PositionForAlpha(alpha), position);
    }

    void valuesNeverWritten_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("position");
        // 200 lies between the entries for positions 2 (204) and 3 (178) and is expected at 2.
        QTest::newRow("200 shows at 2") << 200 << 2;
        QTest::newRow("opaque beyond 255 holds at 0") << 300 << 0;
        QTest::newRow("nearly invisible holds at 8") << 1 << 8;
    }

    void valuesNeverWritten()
    {
        QFETCH(int, alpha);
        QFETCH(int, position);
        QCOMPARE(PositionForAlpha(alpha), position);
    }
};

QTEST_GUILESS_MAIN(TestAlpha)
#include "TestAlpha.moc"
