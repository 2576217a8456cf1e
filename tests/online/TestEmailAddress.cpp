/*
 * Records, row by row, which addresses IsValidEmail accepts and which it rejects, as a table of
 * data rows. Among the accepted rows are repeated dots later in the domain and one final line
 * break. Among the rejected rows are letters outside ASCII, blanks, a dot right after @, a hyphen
 * or dot at the end, and empty input.
 */
#include "EmailAddress.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestEmailAddress : public QObject
{
    Q_OBJECT

private slots:
    void matchesThePattern_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("passes");

        QTest::newRow("single letters") << u"a@b.c"_s << true;
        QTest::newRow("dotted local part with plus") << u"first.last+tag@example.com"_s << true;
        QTest::newRow("underscore and hyphen before @") << u"a_b-c@d.e"_s << true;
        QTest::newRow("several dots in the domain") << u"a@mail.example.co.uk"_s << true;
        // A dot may not come straight after @, but later dots may repeat, as this row and the next
        // show.
        QTest::newRow("two dots in a row after the first") << u"a@b.c..d"_s << true;
        QTest::newRow("second dot right after the first") << u"a@b..c"_s << true;
        QTest::newRow("hyphens inside the domain") << u"a@b-c.d-e.f"_s << true;
        QTest::newRow("capital letters as they are") << u"A@B.C"_s << true;
        // Only a single final line break is allowed; text after it fails, as a row below shows.
        QTest::newRow("a final line break, as Perl's $ allows") << u"a@b.c\n"_s << true;

        QTest::newRow("no dot after @") << u"a@b"_s << false;
        QTest::newRow("dot right after @") << u"a@.b.c"_s << false;
        QTest::newRow("last character hyphen") << u"a@b.c-"_s << false;
        QTest::newRow("last character dot") << u"a@b.c."_s << false;
        QTest::newRow("non-ASCII letter before @") << u"j\u00fcrgen@example.com"_s << false;
        QTest::newRow("non-ASCII letter in the domain") << u"a@b\u00fc.c"_s << false;
        QTest::newRow("blank inside") << u"a b@c.d"_s << false;
        QTest::newRow("blank around") << u" a@b.c"_s << false;
        QTest::newRow("nothing before @") << u"@b.c"_s << false;
        QTest::newRow("two @") << u"a@b@c.d"_s << false;
        QTest::newRow("more after a final line break") << u"a@b.c\nx"_s << false;
        // A null QString stands in for empty input.
        QTest::newRow("empty") << QString() << false;
    }

    void matchesThePattern()
    {
        QFETCH(QString, address);
        QFETCH(bool, passes);
        QCOMPARE(IsValidEmail(address), passes);
    }
};

QTEST_GUILESS_MAIN(TestEmailAddress)
#include "TestEmailAddress.moc"
