#include "LogText.h"
#include "TestFiles.h"
#include "logfile.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(LogEncoding)

namespace {
QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}
} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("log.txt"));
        QFile::remove(m_path);
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<LogEncoding>("encoding");
        QTest::addColumn<QStringList>("lines");

        const QStringList two{QStringLiteral("Started: a"), QStringLiteral("Closed: b")};
        QTest::newRow("CR LF") << QByteArray("Started: a\r\nClosed: b\r\n")
                               << LogEncoding::Locale8Bit << two;
        QTest::newRow("LF only") << QByteArray("Started: a\nClosed: b\n") << LogEncoding::Locale8Bit
                                 << two;
        QTest::newRow("CR only") << QByteArray("Started: a\rClosed: b\r") << LogEncoding::Locale8Bit
                                 << two;
        QTest::newRow("mixed, no final break")
            << QByteArray("x\r\ny\rz\n\nlast") << LogEncoding::Locale8Bit
            << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QString(),
                           QStringLiteral("last")};
        QTest::newRow("NUL ends the text")
            << QByteArray("Started: a\r\nClosed: b\r\n\0junk\r\n", 27) << LogEncoding::Locale8Bit
            << QStringList{two};
        QTest::newRow("UTF-8 mark")
            << QByteArray("\xEF\xBB\xBFStart\xC3\xA9\r\n") << LogEncoding::Utf8Bom
            << QStringList{QStringLiteral("Starté")};
        QTest::newRow("no mark is the locale's UTF-8")
            << QByteArray("Start\xC3\xA9\r\n") << LogEncoding::Locale8Bit
            << QStringList{QStringLiteral("Starté")};
        QTest::newRow("UTF-16 LE mark")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("Starté\r\nb\r\n"), true)
            << LogEncoding::Utf16LeBom
            << QStringList{QStringLiteral("Starté"), QStringLiteral("b")};
        QTest::newRow("UTF-16 BE mark")
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("Starté\r\nb\r\n"), false)
            << LogEncoding::Utf16BeBom
            << QStringList{QStringLiteral("Starté"), QStringLiteral("b")};
        QTest::newRow("empty file") << QByteArray() << LogEncoding::Locale8Bit << QStringList{};
        QTest::newRow("one empty line")
            << QByteArray("\r\n") << LogEncoding::Locale8Bit << QStringList{QString()};
    }

    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(LogEncoding, encoding);
        QFETCH(QStringList, lines);
        const LogText text = DecodeLogText(bytes);
        QCOMPARE(text.encoding, encoding);
        QCOMPARE(text.lines, lines);
    }

    void savingKeepsTheMarkAndWritesCrLf_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no file: one line and CR LF") << QByteArray() << QByteArray("new\r\n");
        QTest::newRow("LF file comes back with CR LF")
            << QByteArray("old\nlast") << QByteArray("old\r\nlast\r\nnew\r\n");
        QTest::newRow("UTF-8 mark written back")
            << QByteArray("\xEF\xBB\xBFold\n") << QByteArray("\xEF\xBB\xBFold\r\nnew\r\n");
        QTest::newRow("UTF-16 LE written back")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("old\r\n"), true)
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("old\r\nnew\r\n"), true);
        QTest::newRow("UTF-16 BE written back")
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("old"), false)
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("old\r\nnew\r\n"), false);
    }

    void savingKeepsTheMarkAndWritesCrLf()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            writeFile(m_path, before);
        LogFile log(m_path);
        log.Append(QStringLiteral("new"));
        log.Save();
        QCOMPARE(fileContents(m_path), after);
    }

    void twoRunningCopiesLoseNoLine()
    {
        LogFile first(m_path);
        LogFile second(m_path);
        first.Append(QStringLiteral("Started: 1"));
        first.Save();
        second.Append(QStringLiteral("Started: 2"));
        second.Save();
        first.Append(QStringLiteral("Closed: 1"));
        first.Save();
        second.Append(QStringLiteral("Closed: 2"));
        second.Save();
        QCOMPARE(fileContents(m_path),
                 QByteArray("Started: 1\r\nStarted: 2\r\nClosed: 1\r\nClosed: 2\r\n"));
        QCOMPARE(second.LogLines().size(), 4);
    }

    void failedSaveKeepsTheLinePending()
    {
        const QString folder = m_dir.filePath(QStringLiteral("later"));
        const QString path = folder + QStringLiteral("/log.txt");
        LogFile log(path);
        log.Append(QStringLiteral("Closed: 1"));
        try {
            log.Save();
            QFAIL("no error raised");
        } catch (const Error& error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Cannot create file \"") + path +
                                                QStringLiteral("\". ")),
                     qPrintable(error.message()));
        }
        QCOMPARE(log.LogLines(), QStringList{QStringLiteral("Closed: 1")});
        QVERIFY(QDir().mkpath(folder));
        log.Append(QStringLiteral("Closed: 2"));
        log.Save();
        QCOMPARE(fileContents(path), QByteArray("Closed: 1\r\nClosed: 2\r\n"));
    }

    void unreadableFileIsNotReplaced()
    {
        // A socket exists but opens for nobody, root included.
        QLocalServer socket;
        QVERIFY(socket.listen(m_path));
        LogFile log(m_path);
        log.Append(QStringLiteral("Started: x"));
        QVERIFY_THROWS_EXCEPTION(Error, log.Save());
        QVERIFY(QFileInfo(m_path).exists());
        QVERIFY(!QFileInfo(m_path).isFile());
    }

    void dateTimeText_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QDate day(2026, 12, 16);
        QTest::newRow("midnight gives the date alone")
            << QDateTime(day, QTime(0, 0)) << us.toString(day, QLocale::ShortFormat);
        QTest::newRow("a millisecond after midnight has a time")
            << QDateTime(day, QTime(0, 0, 0, 1))
            << us.toString(day, QLocale::ShortFormat) + QLatin1Char(' ') +
                   us.toString(QTime(0, 0, 0, 1), QLocale::LongFormat);
        QTest::newRow("afternoon") << QDateTime(day, QTime(15, 4, 5))
                                   << us.toString(day, QLocale::ShortFormat) + QLatin1Char(' ') +
                                          us.toString(QTime(15, 4, 5), QLocale::LongFormat);
    }

    void dateTimeText()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(LogDateTimeText(moment, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "TestLogFile.moc"
