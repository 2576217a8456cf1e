#include "ImageList.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Icon themes in a folder of the test's own, each holding a picture for the Exit entry.
class TestImageList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_themes;

    void addTheme(const QString& name)
    {
        const QString folder = m_themes.filePath(name);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/scalable/actions")));
        writeFile(folder + QStringLiteral("/index.theme"),
                  "[Icon Theme]\nName=Test\nDirectories=scalable/actions\n\n"
                  "[scalable/actions]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        writeFile(folder + QStringLiteral("/scalable/actions/application-exit.svg"),
                  "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                  "<rect width='48' height='48'/></svg>");
    }

private slots:
    void initTestCase()
    {
        addTheme(QStringLiteral("Real"));
        addTheme(QStringLiteral("hicolor"));
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setFallbackSearchPaths({});
    }

    void cleanup() { QIcon::setThemeName(QString()); }

    void themePictureOnlyFromAnInstalledTheme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("themed");

        QTest::newRow("an installed theme supplies its picture") << "Real" << true;
        QTest::newRow("no theme named: bundled") << "" << false;
        QTest::newRow("a theme that is not installed: bundled") << "Gone" << false;
        QTest::newRow("hicolor, named when no desktop chose a theme: bundled")
            << "hicolor" << false;
    }

    void themePictureOnlyFromAnInstalledTheme()
    {
        QFETCH(QString, theme);
        QFETCH(bool, themed);
        QIcon::setThemeName(theme);
        const QIcon exit = VirtualImageList1(ImageEntry::Exit);
        QCOMPARE(exit.name(), themed ? QStringLiteral("application-exit") : QString());
        QVERIFY(!exit.pixmap(16).isNull());
    }
};

QTEST_MAIN(TestImageList)
#include "TestImageList.moc"
