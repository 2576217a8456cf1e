/*
 * Checks the pictures VirtualImageList1 hands out for each ImageEntry. initTestCase builds two
 * icon themes, "Real" and "hicolor", in a temporary folder, each holding an SVG application-exit
 * picture, and limits icon lookup to that folder. The tests then check three things: the bundled
 * pictures render at 1x, 2x and 3x without QtSvg being loaded; each pixel ratio is drawn at its
 * own resolution rather than scaled up; and only an installed theme other than hicolor supplies
 * the Exit picture. Qt Test runs the slots in declaration order, and cleanup resets the theme name
 * after each test.
 */
#include "ImageList.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Icon themes in a folder of the test's own, each holding a picture for the Exit entry.
class TestImageList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_themes;

    // Each theme has an index.theme declaring one scalable folder usable from 8 to 512 px, plus a
    // plain square SVG named application-exit.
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

    // One row of entries(): the label used in row names, the entry requested, and the logical edge
    // length in pixels it is drawn at.
    struct Entry
    {
        const char* name;
        ImageEntry entry;
        int size;
    };

    // Every entry with the size it is shown at: the menu's icon size, and the tray icon's
    // smallest size.
    static QList<Entry> entries()
    {
        return {{"Exit", ImageEntry::Exit, 16},         {"Help", ImageEntry::Help, 16},
                {"Feedback", ImageEntry::Feedback, 16}, {"About", ImageEntry::About, 16},
                {"tray icon", ImageEntry::Icon, 16},    {"Settings", ImageEntry::Settings48, 16}};
    }

    // Looks for libQt6Svg among the libraries mapped into this process; if /proc/self/maps cannot
    // be opened, the result is false.
    static bool svgRendererMapped()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Svg");
    }

private slots:
    void initTestCase()
    {
        addTheme(QStringLiteral("Real"));
        addTheme(QStringLiteral("hicolor"));
        // Only the two temporary themes can be found, and the fallback paths are cleared, so icons
        // installed on the machine cannot change any result.
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setFallbackSearchPaths({});
    }

    void cleanup() { QIcon::setThemeName(QString()); }

    // First of all: the theme test below loads the SVG renderer for its theme's picture.
    void bundledPicturesNeedNoSvgRenderer()
    {
        // This must run before themePictureOnlyFromAnInstalledTheme, whose SVG picture brings
        // QtSvg into the process; running afterwards would find it already mapped.
        QVERIFY2(!svgRendererMapped(), "QtSvg was mapped before any picture was asked for");
        for (const auto& [name, entry, size] : entries()) {
            const QIcon icon = VirtualImageList1(entry);
            for (const qreal ratio : {1.0, 2.0, 3.0})
                QVERIFY(!icon.pixmap(QSize(size, size), ratio).isNull());
        }
        QVERIFY2(!svgRendererMapped(), "the bundled pictures loaded QtSvg");
    }

    void sharpAtEveryPixelRatio_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("size");
        // The entry is stored as an int column and cast back in the test; a row name reads, for
        // example, "Exit: drawn for 16 px at 1x, 2x and 3x".
        for (const auto& [name, entry, size] : entries())
            QTest::addRow("%s: drawn for %d px at 1x, 2x and 3x", name, size)
                << static_cast<int>(entry) << size;
    }

    void sharpAtEveryPixelRatio()
    {
        QFETCH(int, entry);
        QFETCH(int, size);
        const QIcon icon = VirtualImageList1(static_cast<ImageEntry>(entry));
        QVERIFY(!icon.isNull());
        QList<QImage> smaller;
        for (const int ratio : {1, 2, 3}) {
            const QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
            // For size 16 at ratio 2, the pixmap holds 32 by 32 device pixels but still measures
            // 16 by 16 device-independent pixels.
            QCOMPARE(pixmap.size(), QSize(size * ratio, size * ratio));
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(size, size));
            const QImage image =
                pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Something is drawn, and not merely a smaller picture blown up: a picture drawn
            // for these pixels has edges no enlargement of fewer pixels reproduces.
            QImage blank(image.size(), image.format());
            blank.fill(Qt::transparent);
            // Comparing with a fully transparent image of the same size and format rejects a
            // pixmap with nothing drawn.
            QVERIFY(image != blank);
            // Each lower-ratio image is enlarged both smoothly and by nearest pixel; a match means
            // the icon only enlarged it. At ratio 3 with size 16, the 16 and 32 px images are each
            // scaled to 48 px, and the message names the smaller one by width over size, e.g. 32 /
            // 16 = 2.
            for (const QImage& below : smaller) {
                for (const auto mode : {Qt::SmoothTransformation, Qt::FastTransformation})
                    QVERIFY2(below.scaled(image.size(), Qt::IgnoreAspectRatio, mode) != image,
                             qPrintable(QStringLiteral("%1x is an enlarged %2x picture")
                                            .arg(ratio)
                                            .arg(below.width() / size)));
            }
            // Appended only after its checks, so every ratio is compared with lower ratios alone.
            smaller.append(image);
        }
    }

    void themePictureOnlyFromAnInstalledTheme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("themed");

        QTest::newRow("an installed theme supplies its picture") << "Real" << true;
        QTest::newRow("no theme named: bundled") << "" << false;
        QTest::newRow("a theme that is not installed: bundled") << "Gone" << false;
        // hicolor is installed in the test folder, yet it must still give the bundled picture.
        QTest::newRow("hicolor, named when no desktop chose a theme: bundled")
            << "hicolor" << false;
    }

    void themePictureOnlyFromAnInstalledTheme()
    {
        QFETCH(QString, theme);
        QFETCH(bool, themed);
        QIcon::setThemeName(theme);
        const QIcon exit = VirtualImageList1(ImageEntry::Exit);
        // QIcon::name() is set only for an icon taken from a theme, so an empty name means the
        // bundled picture was used.
        QCOMPARE(exit.name(), themed ? QStringLiteral("application-exit") : QString());
        // Themed or bundled, a 16 px pixmap must exist in every row.
        QVERIFY(!exit.pixmap(16).isNull());
    }
};

QTEST_MAIN(TestImageList)
#include "TestImageList.moc"
