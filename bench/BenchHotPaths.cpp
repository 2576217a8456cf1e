// What the program does most often: the one-second refresh text, and the pair of settings
// writes that every step of a drag costs. Run: build/bench/BenchHotPaths
#include "IniFile.h"
#include "UptimeFormat.h"

#include <QTemporaryDir>
#include <QTest>

class BenchHotPaths : public QObject
{
    Q_OBJECT

private slots:
    void formatUptime()
    {
        quint64 ticks = 5'000'000'000ull;
        QBENCHMARK
        {
            FormatUptime(ticks += 1000, false);
        }
    }

    void dragStepWritesLeftAndTop()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath(QStringLiteral("settings.ini")));
        const QString section = QStringLiteral("Settings");
        for (const char* key : {"DigitsOnly", "Height", "Width", "Transparency", "Textcolor"})
            ini.WriteString(section, QLatin1String(key), QStringLiteral("1"));
        int x = 0;
        QBENCHMARK
        {
            ini.WriteInteger(section, QStringLiteral("Left"), ++x);
            ini.WriteInteger(section, QStringLiteral("Top"), x);
        }
    }
};

QTEST_GUILESS_MAIN(BenchHotPaths)
#include "BenchHotPaths.moc"
