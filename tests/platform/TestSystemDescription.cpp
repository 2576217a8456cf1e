/*
 * Checks DescribeOS, which builds a one-line description from os-release text, a kernel release
 * and a machine name, and checks GetLocaleCode. The description is the PRETTY_NAME value, or
 * "Linux" when that is absent or empty, followed by "(Version major.minor, Build patch, N-bit
 * Edition)".
 */
#include "SystemDescription.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSystemDescription : public QObject
{
    Q_OBJECT

private slots:
    void describesTheSystem_data()
    {
        QTest::addColumn<QString>("osRelease");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("description");

        const QString debian = u"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                               u"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"_s;
        // The numbers come from the kernel release: 6.1.0-18-amd64 gives Version 6.1 and Build 0,
        // and everything after the third number is ignored.
        QTest::newRow("distribution kernel")
            << debian << u"6.1.0-18-amd64"_s << u"x86_64"_s
            << u"Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"_s;
        // The patch number 44 is read up to the "-", so the suffix does not affect it.
        QTest::newRow("patch level with a suffix")
            << debian << u"6.18.44-fc-v2771"_s << u"aarch64"_s
            << u"Debian GNU/Linux 12 (bookworm) (Version 6.18, Build 44, 64-bit Edition)"_s;
        // Parts that are missing count as 0: "5.10" has no patch, and "custom" has no numbers at
        // all.
        QTest::newRow("no patch level") << u"PRETTY_NAME=Gentoo\n"_s << u"5.10"_s << u"i686"_s
                                        << u"Gentoo (Version 5.10, Build 0, 32-bit Edition)"_s;
        QTest::newRow("no numbers at all") << u"PRETTY_NAME=Gentoo"_s << u"custom"_s << u"armv7l"_s
                                           << u"Gentoo (Version 0.0, Build 0, 32-bit Edition)"_s;
        // The word size follows the machine name: s390x is 64-bit without "64" in its name, while
        // i686 and armv7l are 32-bit.
        QTest::newRow("64-bit without 64 in its name")
            << u"PRETTY_NAME=Gentoo"_s << u"6.5.0"_s << u"s390x"_s
            << u"Gentoo (Version 6.5, Build 0, 64-bit Edition)"_s;
        QTest::newRow("escapes within double quotes")
            << u"PRETTY_NAME=\"Say \\\"hi\\\" for \\$5 \\\\ \\`x\\`\""_s << u"6.1.2"_s
            << u"riscv64"_s << u"Say \"hi\" for $5 \\ `x` (Version 6.1, Build 2, 64-bit Edition)"_s;
        QTest::newRow("nothing escaped within single quotes")
            << u"PRETTY_NAME='A \\\"B\\\" C'"_s << u"6.1.2"_s << u"x86_64"_s
            << u"A \\\"B\\\" C (Version 6.1, Build 2, 64-bit Edition)"_s;
        // Only a line that starts with exactly PRETTY_NAME= counts; a longer key or a line
        // commented with # does not.
        QTest::newRow("no pretty name")
            << u"NAME=Foo\nX_PRETTY_NAME=Bar\n#PRETTY_NAME=Baz\n"_s << u"6.1.2"_s << u"x86_64"_s
            << u"Linux (Version 6.1, Build 2, 64-bit Edition)"_s;
        QTest::newRow("empty pretty name") << u"PRETTY_NAME=\"\"\n"_s << u"6.1.2"_s << u"x86_64"_s
                                           << u"Linux (Version 6.1, Build 2, 64-bit Edition)"_s;
        QTest::newRow("no os-release") << QString() << u"6.1.2"_s << u"x86_64"_s
                                       << u"Linux (Version 6.1, Build 2, 64-bit Edition)"_s;
    }

    void describesTheSystem()
    {
        QFETCH(QString, osRelease);
        QFETCH(QString, kernel);
        QFETCH(QString, machine);
        QFETCH(QString, description);
        QCOMPARE(DescribeOS(osRelease, kernel, machine), description);
    }

    // Runs against the real machine, so only the shape is checked, including that no line break
    // came through from the files read.
    void describesThisMachineOnOneLine()
    {
        static const QRegularExpression form(
            u"^[^\r\n]+ \\(Version \\d+\\.\\d+, Build \\d+, (64|32)-bit Edition\\)$"_s);
        const QString description = GetOSDescription();
        QVERIFY2(form.match(description).hasMatch(), qPrintable(description));
    }

    // The code is the language and region joined by "-", with any script dropped. Three-letter
    // languages and numeric regions pass through unchanged. The C locale and an unknown name both
    // give "xx".
    void localeCodes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("code");

        QTest::newRow("English, United States") << QLocale(u"en_US"_s) << u"en-US"_s;
        QTest::newRow("German, Germany") << QLocale(u"de_DE"_s) << u"de-DE"_s;
        QTest::newRow("script left out") << QLocale(u"sr_Latn_RS"_s) << u"sr-RS"_s;
        QTest::newRow("language without a two-letter code") << QLocale(u"haw_US"_s) << u"haw-US"_s;
        QTest::newRow("region by number") << QLocale(u"es_419"_s) << u"es-419"_s;
        QTest::newRow("C locale") << QLocale::c() << u"xx"_s;
        QTest::newRow("unknown name") << QLocale(u"zz_ZZ"_s) << u"xx"_s;
    }

    void localeCodes()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, code);
        QCOMPARE(GetLocaleCode(locale), code);
    }

    // CTest runs this test with LC_ALL=fr_CA.UTF-8.
    void takesTheSystemLocale()
    {
        // Skips unless the environment sets the locale this check expects.
        if (qEnvironmentVariable("LC_ALL") != u"fr_CA.UTF-8")
            QSKIP("needs LC_ALL=fr_CA.UTF-8");
        QCOMPARE(GetLocaleCode(), u"fr-CA"_s);
    }
};

QTEST_GUILESS_MAIN(TestSystemDescription)
#include "TestSystemDescription.moc"
