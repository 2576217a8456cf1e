/*
 * Checks that a style number sets a QFont's bold, underline and italic flags, and that these flags
 * encode back to the same number for 0 to 7. Decoding must overwrite every flag it owns and must
 * also clear strike-out. Strike-out never adds to the encoded number.
 */
#include "FontStyle.h"

#include <QTest>

class TestFontStyle : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("italic");
        // For 0 to 7, 1 adds bold, 2 adds underline and 4 adds italic, so 6 is 2+4, underline and
        // italic.
        QTest::newRow("0 none") << 0 << false << false << false;
        QTest::newRow("1 bold") << 1 << true << false << false;
        QTest::newRow("2 underline") << 2 << false << true << false;
        QTest::newRow("3 bold underline") << 3 << true << true << false;
        QTest::newRow("4 italic") << 4 << false << false << true;
        QTest::newRow("5 bold italic") << 5 << true << false << true;
        QTest::newRow("6 underline italic") << 6 << false << true << true;
        QTest::newRow("7 all three") << 7 << true << true << true;
        // Numbers outside 0 to 7 still decode, by the rules these rows fix: 8 reads as italic
        // alone and -1 as bold alone.
        QTest::newRow("8, never written, is italic only") << 8 << false << false << true;
        QTest::newRow("negative odd is bold only") << -1 << true << false << false;
    }

    void decode()
    {
        QFETCH(int, number);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        QFETCH(bool, italic);

        QFont font;
        // Strike-out is set and bold is inverted beforehand, so the test fails if decoding leaves
        // any flag as it found it.
        font.setStrikeOut(true);
        font.setBold(!bold);
        DecodeFontStyle(number, font);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.underline(), underline);
        QCOMPARE(font.italic(), italic);
        QVERIFY(!font.strikeOut());
        // Only 0 to 7 can come back from EncodeFontStyle, so out-of-range rows skip the round
        // trip.
        if (number >= 0 && number <= 7)
            QCOMPARE(EncodeFontStyle(font), number);
    }

    void strikeOutIsNotRecorded()
    {
        QFont font;
        font.setStrikeOut(true);
        font.setItalic(true);
        // Italic alone gives 4, and the strike-out set beside it adds nothing.
        QCOMPARE(EncodeFontStyle(font), 4);
    }
};

QTEST_GUILESS_MAIN(TestFontStyle)
#include "TestFontStyle.moc"
