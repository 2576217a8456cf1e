#include "ImageList.h"

#include <QImage>
#include <QTest>
#include <algorithm>
#include <cmath>

// The tray icon over the panel colours desktops ship, dark and light. A clock whose rim melts
// into the panel looks smaller and blurred there, so the outline must stand out where the
// icon's silhouette begins, not only further in.
class TestTrayIcon : public QObject
{
    Q_OBJECT

    static double luminance(double red, double green, double blue)
    {
        return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    }

    // How much the icon's pixel, drawn over the panel, differs in brightness from the panel.
    static double contrast(QRgb pixel, QColor panel)
    {
        const double alpha = qAlpha(pixel) / 255.0;
        const auto over = [alpha](int icon, int below) {
            return icon * alpha + below * (1 - alpha);
        };
        return std::abs(luminance(over(qRed(pixel), panel.red()),
                                  over(qGreen(pixel), panel.green()),
                                  over(qBlue(pixel), panel.blue())) -
                        luminance(panel.red(), panel.green(), panel.blue()));
    }

private slots:
    void outlineStandsOutOnDarkAndLightPanels_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QColor>("panel");

        for (const int size : {16, 22, 24, 32, 48}) {
            for (const char* panel : {"#000000", "#333333", "#d6d6d6", "#ffffff"}) {
                QTest::addRow("%d px on %s", size, panel) << size << QColor(QLatin1String(panel));
            }
        }
    }

    void outlineStandsOutOnDarkAndLightPanels()
    {
        QFETCH(int, size);
        QFETCH(QColor, panel);
        const QImage image = VirtualImageList1(ImageEntry::Icon)
                                 .pixmap(QSize(size, size))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));

        // Antialiasing softens the first pixel, so the outline may begin one pixel in, or two
        // from 32 px up.
        const int depth = std::max(1, size / 16);
        struct Ray
        {
            const char* side;
            QPoint start;
            QPoint step;
        };
        const int middle = size / 2;
        for (const Ray& ray :
             {Ray{"left", {0, middle}, {1, 0}}, Ray{"right", {size - 1, middle}, {-1, 0}},
              Ray{"top", {middle, 0}, {0, 1}}, Ray{"bottom", {middle, size - 1}, {0, -1}}}) {
            QPoint at = ray.start;
            while (image.rect().contains(at) && qAlpha(image.pixel(at)) < 128)
                at += ray.step;
            QVERIFY2(image.rect().contains(at), ray.side);
            double best = 0;
            for (int inward = 0; inward <= depth; ++inward)
                best = std::max(best, contrast(image.pixel(at + ray.step * inward), panel));
            QVERIFY2(best >= 80, qPrintable(QStringLiteral("%1 edge: brightness differs by %2")
                                                .arg(QLatin1String(ray.side))
                                                .arg(best, 0, 'f', 0)));
        }
    }
};

QTEST_MAIN(TestTrayIcon)
#include "TestTrayIcon.moc"
