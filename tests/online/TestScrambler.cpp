/*
 * Checks that UnscrambleValue undoes ScrambleValue, and that the scrambled form is two hex
 * characters per UTF-8 byte, read in either letter case. Exact outputs are compared with values
 * worked out by hand, and unscrambling of malformed input is tested, but only when the build uses
 * the default scrambler constants, because other constants give other hex. Random rows come from a
 * fixed seed, so every run checks the same strings.
 */
#include "Scrambler.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

// The literal scrambled values below hold for the build's default constants only.
static bool builtWithDefaultConstants()
{
    // The expected hex strings in the fixed-value tests depend on all three compile-time
    // constants, so a build with any other value skips those tests instead of failing.
    return TALLOWBY_SCRAMBLE_KEY == 167 && TALLOWBY_SCRAMBLE_MULTIPLIER == 27453 &&
           TALLOWBY_SCRAMBLE_ADDEND == 12011;
}

class TestScrambler : public QObject
{
    Q_OBJECT

private slots:
    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << QString();
        QTest::newRow("one letter") << u"a"_s;
        QTest::newRow("address") << u"https://tallowby.invalid/download/tallowby-1.8.zip"_s;
        QTest::newRow("letters outside ASCII") << u"Gr\u00fc\u00dfe \u20ac \U0001F600"_s;
        QTest::newRow("control characters") << u"a\r\nb\tc"_s + QChar(0) + u"d"_s;
        QTest::newRow("a leading byte-order mark") << u"\uFEFFx"_s;
        QTest::newRow("long") << u"0123456789abcdef"_s.repeated(4096);
        // Seed 7 makes the twenty random rows the same on every run.
        QRandomGenerator random(7);
        for (int row = 0; row < 20; ++row) {
            QString text;
            for (int n = random.bounded(1, 200); n > 0; --n)
                text.append(QChar(char16_t(random.bounded(0x20, 0xD800))));
            QTest::addRow("random %d", row) << text;
        }
    }

    void roundTrips()
    {
        QFETCH(QString, text);
        const QString scrambled = ScrambleValue(text);
        // Each UTF-8 byte becomes two hex characters. For example, "Grüße" has 7 bytes (ü and ß
        // take two each), which gives the 14 characters seen in the "UTF-8 bytes" row.
        QCOMPARE(scrambled.size(), 2 * text.toUtf8().size());
        QCOMPARE(UnscrambleValue(scrambled), text);
        // Lower-case hex must unscramble to the same text, so letter case is ignored when reading
        // pairs.
        QCOMPARE(UnscrambleValue(scrambled.toLower()), text);
    }

    // Computed apart from this code, by the steps written out in Python.
    void scramblesAsComputedByHand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrambled");

        QTest::newRow("address")
            << u"https://tallowby.invalid/download/tallowby-1.8.zip"_s
            << u"68C03CEE1884246A8C6B1C9F8BABBD8467555607997997B138695AA28A423F19281B387C7CD940"
               u"9C546073C05E1E9F9E17EF"_s;
        QTest::newRow("UTF-8 bytes") << u"Gr\u00fc\u00dfe"_s << u"47931222AF1E7A"_s;
    }

    void scramblesAsComputedByHand()
    {
        if (!builtWithDefaultConstants())
            QSKIP("built with other scrambler constants");
        QFETCH(QString, text);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleValue(text), scrambled);
        QCOMPARE(UnscrambleValue(scrambled), text);
    }

    void unscramblesBadInput_data()
    {
        QTest::addColumn<QString>("scrambled");
        QTest::addColumn<QString>("text");

        const QString grusse = u"Gr\u00fc\u00dfe"_s;
        // A lone trailing character is dropped, whether it is a hex digit or not, and the 14
        // characters before it still decode.
        QTest::newRow("odd last character ignored") << u"47931222AF1E7A9"_s << grusse;
        QTest::newRow("odd last non-hex character ignored") << u"47931222AF1E7A\u00df"_s << grusse;
        // Any pair that is not two hex digits, even one holding a blank or a sign, empties the
        // whole result instead of giving a partial one.
        QTest::newRow("a non-hex pair empties all") << u"47931222AF1E7G"_s << QString();
        QTest::newRow("a blank in a pair empties all") << u"47931222AF1E 7"_s << QString();
        QTest::newRow("a sign in a pair empties all") << u"47931222AF1E+7"_s << QString();
        // A single character forms no pair, so nothing is decoded.
        QTest::newRow("one character") << u"4"_s << QString();
        // "/q" and the first two bytes of a three-byte character, each replaced, not dropped.
        QTest::newRow("a character cut short is replaced") << u"2FA201EA"_s << u"/q\uFFFD\uFFFD"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void unscramblesBadInput()
    {
        if (!builtWithDefaultConstants())
            QSKIP("built with other scrambler constants");
        QFETCH(QString, scrambled);
        QFETCH(QString, text);
        QCOMPARE(UnscrambleValue(scrambled), text);
    }
};

QTEST_GUILESS_MAIN(TestScrambler)
#include "TestScrambler.moc"
