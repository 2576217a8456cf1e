/*
 * Checks ReadReplyTag against a table of lines and tags. A value comes back only when the whole
 * line is exactly the opening tag, the value and the closing tag, with nothing before or after.
 * The tag argument has only its ASCII letters lower-cased before matching, and the line's own tags
 * are matched as written. Every other row expects an empty result.
 */
#include "ReplyTag.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestReplyTag : public QObject
{
    Q_OBJECT

private slots:
    void readsBetweenTheTags_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");

        QTest::newRow("value between the tags")
            << u"<version>1.8</version>"_s << u"version"_s << u"1.8"_s;
        // Only the tag argument is lower-cased, so "VerSion" matches "<version>", while the next
        // row's "<Version>" in the line never matches "version".
        QTest::newRow("tag lower-cased first")
            << u"<version>1.8</version>"_s << u"VerSion"_s << u"1.8"_s;
        QTest::newRow("capital in the line's tags")
            << u"<Version>1.8</Version>"_s << u"version"_s << QString();
        // "É" is not an ASCII letter, so it stays upper case and cannot match "é" in the line; in
        // the next row only the "T" is folded, so it matches.
        QTest::newRow("only ASCII letters lower-cased")
            << u"<\u00e9t\u00e9>x</\u00e9t\u00e9>"_s << u"\u00c9T\u00c9"_s << QString();
        QTest::newRow("non-ASCII tag as given")
            << u"<\u00e9t\u00e9>x</\u00e9t\u00e9>"_s << u"\u00e9T\u00e9"_s << u"x"_s;
        QTest::newRow("nothing between") << u"<url></url>"_s << u"url"_s << QString();
        // No trimming is done: one blank before the opening tag, or a blank or CR after the
        // closing tag, is enough to give no value.
        QTest::newRow("blank before the opening") << u" <url>a</url>"_s << u"url"_s << QString();
        QTest::newRow("blank after the closing") << u"<url>a</url> "_s << u"url"_s << QString();
        QTest::newRow("line break after the closing")
            << u"<url>a</url>\r"_s << u"url"_s << QString();
        QTest::newRow("blanks between kept") << u"<url> a b </url>"_s << u"url"_s << u" a b "_s;
        QTest::newRow("other tag") << u"<url>a</url>"_s << u"version"_s << QString();
        QTest::newRow("closing missing") << u"<url>a"_s << u"url"_s << QString();
        QTest::newRow("opening missing") << u"a</url>"_s << u"url"_s << QString();
        QTest::newRow("mismatched closing") << u"<url>a</uri>"_s << u"url"_s << QString();
        // Only the outermost opening and closing tags are taken off, so nested copies of the same
        // tag stay in the value.
        QTest::newRow("tags inside the value kept")
            << u"<result><result>1</result></result>"_s << u"result"_s << u"<result>1</result>"_s;
        QTest::newRow("opening alone") << u"<url>"_s << u"url"_s << QString();
        QTest::newRow("empty line") << QString() << u"url"_s << QString();
        // With an empty tag the row still expects nothing, even though "<>" and "</>" frame a
        // value.
        QTest::newRow("empty tag") << u"<>a</>"_s << QString() << QString();
    }

    void readsBetweenTheTags()
    {
        QFETCH(QString, line);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        // QString's == treats a null string and an empty one as equal, so a "no value" row passes
        // for either.
        QCOMPARE(ReadReplyTag(line, tag), value);
    }
};

QTEST_GUILESS_MAIN(TestReplyTag)
#include "TestReplyTag.moc"
