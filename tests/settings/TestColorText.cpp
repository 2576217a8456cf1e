/*
 * Checks conversion of TColor values to and from text: known plain and system colours get names,
 * and other values get a dollar sign and eight upper-case hex digits. Parsing ignores ASCII case
 * in names and also accepts hex and decimal text. Unknown text must raise ConvertError with a
 * fixed message, and every system index up to 30 must survive a round trip. Conversion to and from
 * QColor is checked against fixed values and against the running application's palette.
 */
#include "ColorText.h"
#include "Error.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTest>

class TestColorText : public QObject
{
    Q_OBJECT

private slots:
    void toText_data()
    {
        QTest::addColumn<uint>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain named") << uint(0x0000FF) << "clRed";
        QTest::newRow("last plain name") << uint(0xA4A0A0) << "clMedGray";
        // Rows with 0xFF in the top byte are system colours chosen by their low index, and an
        // index with no name, such as 25, falls back to hex text.
        QTest::newRow("system colour by index") << uint(0xFF000008) << "clWindowText";
        QTest::newRow("system index 30") << uint(0xFF00001E) << "clMenuBar";
        QTest::newRow("index 25 has no name") << uint(0xFF000019) << "$FF000019";
        QTest::newRow("clNone") << uint(0x1FFFFFFF) << "clNone";
        QTest::newRow("clDefault") << uint(0x20000000) << "clDefault";
        // 8454143 is 0x80FFFF, so the text is padded to eight digits.
        QTest::newRow("design background, eight upper-case digits") << uint(8454143) << "$0080FFFF";
        QTest::newRow("small unnamed value keeps leading zeros") << uint(0x10) << "$00000010";
    }

    void toText()
    {
        QFETCH(uint, color);
        QFETCH(QString, text);
        QCOMPARE(ColorToText(color), text);
        // Every text must also parse back to its value, so each row checks the round trip from
        // both sides.
        QCOMPARE(TextToColor(text), TColor(color));
    }

    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("color");
        QTest::newRow("name in lower case") << "clwindowtext" << uint(0xFF000008);
        QTest::newRow("name in upper case") << "CLRED" << uint(0x0000FF);
        QTest::newRow("hex text") << "$000000FF" << uint(0x0000FF);
        QTest::newRow("decimal text") << "255" << uint(0x0000FF);
        // Decimal text is read as a signed 32-bit number whose bit pattern becomes the colour, so
        // -1 gives 0xFFFFFFFF.
        QTest::newRow("negative decimal is a 32-bit pattern") << "-1" << uint(0xFFFFFFFF);
    }

    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(uint, color);
        QCOMPARE(TextToColor(text), TColor(color));
    }

    void unknownTextFails_data()
    {
        QTest::addColumn<QString>("text");
        // Names carry the cl prefix, so a bare "red" matches nothing.
        QTest::newRow("no such name") << QStringLiteral("red");
        // Only ASCII letters ignore case: KELVIN SIGN folds to "k" in Unicode but is no "K".
        QTest::newRow("name with a KELVIN SIGN") << QStringLiteral("clBlac\u212A");
    }

    void unknownTextFails()
    {
        QFETCH(QString, text);
        try {
            TextToColor(text);
            QFAIL("no error raised");
        } catch (const ConvertError& error) {
            // The message quotes the text exactly as given, with its case unchanged.
            QCOMPARE(error.message(),
                     QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
        }
    }

    void namesAreUnique()
    {
        // Every value that has a name must come back from its name: a duplicate value would
        // make ColorToText name the first entry only.
        for (quint32 value = 0xFF000000; value <= 0xFF00001E; ++value) {
            // The loop covers indices 0 to 30, and unnamed ones must also come back from their hex
            // text.
            const QString text = ColorToText(value);
            QCOMPARE(TextToColor(text), value);
        }
    }

    void screenColours()
    {
        // Red sits in the low byte of the stored value, so 0x80FFFF is red 255, green 255 and blue
        // 128 on screen.
        QCOMPARE(ToQColor(0x80FFFF), QColor(255, 255, 128));
        QCOMPARE(FromQColor(QColor(255, 255, 128)), TColor(0x80FFFF));
        // A system colour takes its QColor from the application palette, so this test needs the
        // QGuiApplication that QTEST_MAIN creates.
        QCOMPARE(ToQColor(clWindowText), QGuiApplication::palette().color(QPalette::WindowText));
    }
};

QTEST_MAIN(TestColorText)
#include "TestColorText.moc"
