/*
 * Tables the texts ParseIntegerText accepts as a 32-bit int and those it rejects, then checks that
 * IntegerTextToInt raises a ConvertError quoting the text. Leading blanks, a sign, decimal digits,
 * or hex after $, x, X, 0x or 0X are accepted. Any trailing character rejects the whole text.
 */
#include "Error.h"
#include "IntegerText.h"

#include <QTest>

class TestIntegerText : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");

        auto ok = [](const char* name, const char* text, qint32 value) {
            QTest::newRow(name) << QString::fromLatin1(text) << true << int(value);
        };
        auto bad = [](const char* name, const char* text) {
            QTest::newRow(name) << QString::fromLatin1(text) << false << 0;
        };
        ok("decimal", "100", 100);
        ok("negative decimal", "-1024", -1024);
        ok("plus sign", "+7", 7);
        ok("leading blanks and tab", "  \t42", 42);
        ok("dollar hex", "$64", 100);
        ok("x hex", "x64", 100);
        ok("X hex", "X64", 100);
        ok("0x hex", "0x64", 100);
        ok("0X hex, mixed-case digits", "0XaBc", 0xABC);
        // Hex is taken as a 32-bit pattern, so $FFFFFFFF gives -1. Decimal must fit the signed
        // range, so 2147483648 fails.
        ok("hex is a 32-bit pattern", "$FFFFFFFF", -1);
        ok("negated hex", "-$10", -16);
        // Leading zeros are skipped before the digits are counted: these 11 digits still give 255,
        // while $1FFFFFFFF has nine significant digits and fails.
        ok("leading zeros do not count as digits", "$000000000FF", 255);
        ok("largest int", "2147483647", 2147483647);
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
        ok("smallest int", "-2147483648", -2147483647 - 1);
        bad("empty", "");
        bad("blanks only", "   ");
        bad("sign only", "-");
        bad("prefix only", "0x");
        bad("trailing blank", "12 ");
        bad("trailing letters", "12px");
        bad("decimal overflow", "2147483648");
        bad("nine hex digits", "$1FFFFFFFF");
        bad("hex digit in decimal", "1F");
        bad("name", "red");
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto parsed = ParseIntegerText(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, value);
    }

    void conversionErrorNamesTheText()
    {
        try {
            IntegerTextToInt(QStringLiteral("12px"));
            QFAIL("no error raised");
        } catch (const ConvertError& error) {
            QCOMPARE(error.message(), QStringLiteral("'12px' is not a valid integer value"));
        }
    }
};

QTEST_GUILESS_MAIN(TestIntegerText)
#include "TestIntegerText.moc"
