/*
 * Checks that DigestText gives the MD5 of a text as 32 upper-case hex digits. Known digests cover
 * empty and ASCII text, and show how text outside ASCII becomes bytes first: each UTF-16 unit
 * outside ASCII becomes '?'. A seeded random run then checks the output form for arbitrary 16-bit
 * units.
 */
#include "DigestText.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDigestText : public QObject
{
    Q_OBJECT

private slots:
    // Expected digests from `printf '...' | md5sum`, in upper case.
    void digests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");

        QTest::newRow("empty text: the digest of no bytes")
            << QString() << u"D41D8CD98F00B204E9800998ECF8427E"_s;
        QTest::newRow("ASCII text") << u"The quick brown fox jumps over the lazy dog"_s
                                    << u"9E107D9D372BB6826BD81D3542A419D6"_s;
        QTest::newRow("the application caption")
            << u"MERIDAX - Tallowby"_s << u"76E67F7DBA194727AEC2DBABD35F4206"_s;
        // This row shares its digest with the next one, which shows that ü and ß each become a
        // single '?'.
        QTest::newRow("letters outside ASCII as ?")
            << u"Gr\u00fc\u00dfe"_s << u"5FBCF22217C05FCC6A2D04B1C71F5A3D"_s;
        QTest::newRow("the same with ? in their place")
            << u"Gr??e"_s << u"5FBCF22217C05FCC6A2D04B1C71F5A3D"_s;
        QTest::newRow("a surrogate pair as ??")
            << u"a\U0001F600b"_s << u"5C04ABB6B0CAB26B9DF5BAA55E1A21D7"_s;
    }

    void digests()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(DigestText(text), digest);
    }

    void alwaysThirtyTwoUpperCaseHexDigits()
    {
        static const QRegularExpression form(u"^[0-9A-F]{32}$"_s);
        // A fixed seed makes the 200 texts repeat from run to run. Each text is 0 to 63 units long
        // and may hold any 16-bit value, lone surrogates included.
        QRandomGenerator random(20240917);
        for (int i = 0; i < 200; ++i) {
            QString text;
            for (int n = random.bounded(64); n > 0; --n)
                text.append(QChar(char16_t(random.bounded(0x10000))));
            const QString digest = DigestText(text);
            QVERIFY2(form.match(digest).hasMatch(), qPrintable(digest));
        }
    }
};

QTEST_GUILESS_MAIN(TestDigestText)
#include "TestDigestText.moc"
