// What the program does most often: the one-second refresh text, the pair of settings writes
// that every step of a drag costs, and the log save at start and exit once the log is long.
// Run: build/bench/BenchHotPaths
#include "IniFile.h"
#include "UptimeFormat.h"
#include "logfile.h"

#include <QFile>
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
        // The first write also makes the lock file; that is not what a drag step costs.
        int x = 0;
        ini.WriteInteger(section, QStringLiteral("Left"), x);
        QBENCHMARK
        {
            ini.WriteInteger(section, QStringLiteral("Left"), ++x);
            ini.WriteInteger(section, QStringLiteral("Top"), x);
        }
    }

    void logSaveWith10000LinesInTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 10000; ++line)
            file.write(line % 2 ? "Closed: 12/17/26 1:47:33 AM\r\n"
                                : "Started: 12/17/26 1:47:30 AM\r\n");
        file.close();
        LogFile log(path);
        QBENCHMARK
        {
            log.Append(QStringLiteral("Started: 12/17/26 1:48:00 AM"));
            log.Save();
        }
    }
};

QTEST_GUILESS_MAIN(BenchHotPaths)
#include "BenchHotPaths.moc"
