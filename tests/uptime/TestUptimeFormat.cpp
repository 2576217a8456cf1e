/*
 * Checks FormatUptime on millisecond counts in two forms. Passing false gives the long form with
 * unit words; passing true gives digits only, with " : " between days, hours, minutes and seconds.
 * Each row holds a count and both expected strings, and formats() compares both forms for every
 * row.
 */
#include "UptimeFormat.h"

#include <QTest>

class TestUptimeFormat : public QObject
{
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<quint64>("ticks");
        QTest::addColumn<QString>("longForm");
        QTest::addColumn<QString>("digitsOnly");

        // Adds one row, turning the Latin-1 literals into QStrings.
        auto row = [](const char* name, quint64 ticks, const char* longForm, const char* digits) {
            QTest::newRow(name) << ticks << QString::fromLatin1(longForm)
                                << QString::fromLatin1(digits);
        };
        row("zero shows all four parts", 0, "0 days 0 hours 0 minutes 0 seconds", "0 : 0 : 0 : 0");
        row("milliseconds are dropped", 999, "0 days 0 hours 0 minutes 0 seconds", "0 : 0 : 0 : 0");
        row("seconds truncate, never round up", 59'999, "0 days 0 hours 0 minutes 59 seconds",
            "0 : 0 : 0 : 59");
        // 3,723,000 ms is 3,723 s, which is 3,600 + 120 + 3, so 1 hour 2 minutes 3 seconds.
        row("plural words also for 1, no leading zeros", 3'723'000,
            "0 days 1 hours 2 minutes 3 seconds", "0 : 1 : 2 : 3");
        row("last millisecond of a day", 86'399'999, "0 days 23 hours 59 minutes 59 seconds",
            "0 : 23 : 59 : 59");
        row("a whole day", 86'400'000, "1 days 0 hours 0 minutes 0 seconds", "1 : 0 : 0 : 0");
        row("largest 32-bit count", 4'294'967'295ull, "49 days 17 hours 2 minutes 47 seconds",
            "49 : 17 : 2 : 47");
        // One past 2^32 - 1 still gives 49 days 17 hours 2 minutes 47 seconds, so the count does
        // not wrap to zero at 32 bits.
        row("first count past 32 bits keeps counting", 4'294'967'296ull,
            "49 days 17 hours 2 minutes 47 seconds", "49 : 17 : 2 : 47");
        // 5,000,000 s less 57 days (4,924,800 s) leaves 75,200 s, which is 20 hours and 3,200 s,
        // or 53 minutes 20 seconds.
        row("five billion ms", 5'000'000'000ull, "57 days 20 hours 53 minutes 20 seconds",
            "57 : 20 : 53 : 20");
    }

    void formats()
    {
        QFETCH(quint64, ticks);
        QFETCH(QString, longForm);
        QFETCH(QString, digitsOnly);
        QCOMPARE(FormatUptime(ticks, false), longForm);
        QCOMPARE(FormatUptime(ticks, true), digitsOnly);
    }
};

QTEST_GUILESS_MAIN(TestUptimeFormat)
#include "TestUptimeFormat.moc"
