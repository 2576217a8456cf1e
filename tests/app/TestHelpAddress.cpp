/*
 * Table-driven check of HelpSlug and HelpAddress. Each row pairs a product name with its expected
 * slug. The test compares the slug on its own, then the full address: the base URL, "/help/", the
 * slug and a closing slash.
 */
#include "HelpAddress.h"

#include <QTest>

class TestHelpAddress : public QObject
{
    Q_OBJECT

private slots:
    void slug_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("slug");
        QTest::newRow("one word is only lowered") << "Tallowby"
                                                  << "tallowby";
        QTest::newRow("blanks become dashes") << "Big Clock"
                                              << "big-clock";
        // Letters outside A to Z and digits pass through unchanged, so only the final "X" is
        // lowered here.
        QTest::newRow("only A to Z are lowered") << "Ünï Ö2 X"
                                                 << "Ünï-Ö2-x";
        // Runs of blanks are not merged: two blanks give two dashes.
        QTest::newRow("each blank counts") << "A  B"
                                           << "a--b";
    }

    void slug()
    {
        QFETCH(QString, product);
        QFETCH(QString, slug);
        QCOMPARE(HelpSlug(product), slug);
        QCOMPARE(HelpAddress(QStringLiteral("http://maker.test"), product),
                 QStringLiteral("http://maker.test/help/") + slug + QLatin1Char('/'));
    }
};

QTEST_GUILESS_MAIN(TestHelpAddress)
#include "TestHelpAddress.moc"
