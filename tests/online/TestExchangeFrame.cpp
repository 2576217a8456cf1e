/*
 * Checks the framing used between the program and its exchange helper. Each field is written as
 * its byte count in decimal, a colon, the bytes, then a comma. Each row of the first table pairs
 * fields with their framed bytes, so one row checks that Frame writes them and that Unframe gives
 * them back unchanged. The second table lists inputs that are not a whole run of such fields, and
 * Unframe must refuse every one of them.
 */
#include "ExchangeFrame.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Fields = std::vector<std::string>;
// Registers Fields so that QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Fields)

namespace {
std::string bytes(const QByteArray& text)
{
    return text.toStdString();
}
} // namespace

class TestExchangeFrame : public QObject
{
    Q_OBJECT

private slots:
    void framesAndReadsBack_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QByteArray>("framed");

        // Empty input must read back as an empty list, not as a refusal.
        QTest::newRow("no fields: nothing") << Fields{} << QByteArray();
        QTest::newRow("an empty field keeps its place") << Fields{"", "a"} << "0:,1:a,"_ba;
        // Lengths count bytes, so a colon or comma inside a field is never taken as a delimiter:
        // "1:," is 3 bytes, giving "3:1:,,".
        QTest::newRow("separators and digits inside a field pass as they are")
            << Fields{"1:,", "12:x"} << "3:1:,,4:12:x,"_ba;
        // The explicit size of 7 (2 + 4 + 1) keeps the NUL inside the expected bytes instead of
        // ending the literal there.
        QTest::newRow("every byte value, NUL included")
            << Fields{std::string("\0\xff\r\n", 4)} << QByteArray("4:\0\xff\r\n,", 7);
        QTest::newRow("a request as the program sends it")
            << Fields{"https://localhost:1/p", "3000", "", "cmd=check&a=b+c"}
            << "21:https://localhost:1/p,4:3000,0:,15:cmd=check&a=b+c,"_ba;
    }

    void framesAndReadsBack()
    {
        QFETCH(Fields, fields);
        QFETCH(QByteArray, framed);
        // The expected bytes fix the wire form, and reading them back checks the other direction.
        QCOMPARE(exchange::Frame(fields), bytes(framed));
        const auto read = exchange::Unframe(bytes(framed));
        QVERIFY(read);
        QVERIFY(*read == fields);
    }

    void largestFieldReadsBack()
    {
        // A field of exactly maxFieldBytes must pass; the row "a length past the limit" checks
        // that one byte more is refused.
        const Fields fields{std::string(exchange::maxFieldBytes, 'x')};
        const auto read = exchange::Unframe(exchange::Frame(fields));
        QVERIFY(read && *read == fields);
    }

    void refusesAnythingButWholeFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        // "3:ab" claims three bytes, but only two remain.
        QTest::newRow("a field cut short") << "5:reply,3:ab"_ba;
        QTest::newRow("no comma after the bytes") << "2:abc"_ba;
        QTest::newRow("only the length") << "2:"_ba;
        QTest::newRow("a length without a colon") << "2"_ba;
        QTest::newRow("no digits") << ":a,"_ba;
        // Refusing leading zeros leaves each length with only one spelling.
        QTest::newRow("a leading zero") << "01:a,"_ba;
        QTest::newRow("a sign") << "+1:a,"_ba;
        QTest::newRow("a blank before the length") << " 1:a,"_ba;
        QTest::newRow("bytes after the last field") << "1:a,x"_ba;
        // The length alone must be refused, with no bytes following it.
        QTest::newRow("a length past the limit")
            << QByteArray::number(qulonglong(exchange::maxFieldBytes) + 1) + ":"_ba;
        // A length too large for any integer type must be refused rather than wrap round to a
        // small number.
        QTest::newRow("a length that would overflow") << "99999999999999999999999:a,"_ba;
        QTest::newRow("an HTTP reply") << "HTTP/1.1 200 OK\r\n\r\nOK"_ba;
    }

    void refusesAnythingButWholeFields()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!exchange::Unframe(bytes.toStdString()));
    }
};

QTEST_APPLESS_MAIN(TestExchangeFrame)
#include "TestExchangeFrame.moc"
