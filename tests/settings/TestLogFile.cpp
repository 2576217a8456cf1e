/*
 * Tests reading and writing the log. SplitLogText detects a byte-order mark, and DecodeLogLines
 * splits the text at CR LF, LF or CR and stops at the first NUL. LogFile reads its path, Append
 * queues lines, and Save rewrites the whole file with every break made CR LF, keeping the mark and
 * any bytes it cannot decode as they were. Further tests cover two objects on one path, failed
 * saves that keep lines pending, paths that are not regular files, an oversized log, a lock held
 * elsewhere, and locale-based date and time text.
 */
#include "LogText.h"
#include "TestFiles.h"
#include "logfile.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(LogEncoding)

namespace {
// Writes each UTF-16 code unit as two bytes in the chosen order, with no mark: é (U+00E9) becomes
// E9 00 little-endian and 00 E9 big-endian. Callers prepend the mark themselves.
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

    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of log.txt inside the temporary directory that init makes before each test function, so
    // every test starts with no file there.
    QString m_path;

private slots:
    void init()
    {
        // Replacing the unique_ptr deletes the previous directory and everything in it, so no test
        // sees another test's log, lock or socket.
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("log.txt"));
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<LogEncoding>("encoding");
        QTest::addColumn<QStringList>("lines");

        // Each row gives raw file bytes, the encoding SplitLogText must detect, and the lines
        // DecodeLogLines must return.
        const QStringList two{QStringLiteral("Started: a"), QStringLiteral("Closed: b")};
        QTest::newRow("CR LF") << QByteArray("Started: a\r\nClosed: b\r\n")
                               << LogEncoding::Locale8Bit << two;
        QTest::newRow("LF only") << QByteArray("Started: a\nClosed: b\n") << LogEncoding::Locale8Bit
                                 << two;
        QTest::newRow("CR only") << QByteArray("Started: a\rClosed: b\r") << LogEncoding::Locale8Bit
                                 << two;
        // CR LF counts as one break, two LFs in a row give an empty line, and text without a final
        // break still yields its last line.
        QTest::newRow("mixed, no final break")
            << QByteArray("x\r\ny\rz\n\nlast") << LogEncoding::Locale8Bit
            << QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QString(),
                           QStringLiteral("last")};
        // The explicit length keeps the NUL and the bytes after it in the array, which a plain
        // char pointer would cut off at the NUL.
        QTest::newRow("NUL ends the text")
            << QByteArray("Started: a\r\nClosed: b\r\n\0junk\r\n", 27) << LogEncoding::Locale8Bit
            << QStringList{two};
        // QByteArrayLiteral keeps the embedded NUL, and decoding returns "b" but drops "c" and
        // every line after it.
        QTest::newRow("NUL inside a line keeps what stands before it")
            << QByteArrayLiteral("a\r\nb\0c\r\nd\r\n") << LogEncoding::Locale8Bit
            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("UTF-8 mark")
            << QByteArray("\xEF\xBB\xBFStart\xC3\xA9\r\n") << LogEncoding::Utf8Bom
            << QStringList{QStringLiteral("Starté")};
        // With no mark the bytes are decoded by the locale's 8-bit codec, which this row expects
        // to be UTF-8.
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
        // A trailing byte that cannot complete a UTF-16 code unit adds no character.
        QTest::newRow("odd last byte of UTF-16 is no character")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("a\r\nb"), true) + '\x42'
            << LogEncoding::Utf16LeBom << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // An empty file has no lines, while a lone CR LF is one empty line.
        QTest::newRow("empty file") << QByteArray() << LogEncoding::Locale8Bit << QStringList{};
        QTest::newRow("one empty line")
            << QByteArray("\r\n") << LogEncoding::Locale8Bit << QStringList{QString()};
    }

    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(LogEncoding, encoding);
        QFETCH(QStringList, lines);
        const LogText text = SplitLogText(bytes);
        QCOMPARE(text.encoding, encoding);
        QCOMPARE(DecodeLogLines(text), lines);
    }

    void savingKeepsEveryByteItRead_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // With no file, Save creates one holding only the new line.
        QTest::newRow("no file: one line and CR LF") << QByteArray() << QByteArray("new\r\n");
        // Every old break is rewritten as CR LF, and a last line without a break gets one before
        // the new line.
        QTest::newRow("LF file comes back with CR LF")
            << QByteArray("old\nlast") << QByteArray("old\r\nlast\r\nnew\r\n");
        QTest::newRow("CR file comes back with CR LF")
            << QByteArray("old\rlast\r") << QByteArray("old\r\nlast\r\nnew\r\n");
        QTest::newRow("UTF-8 mark written back")
            << QByteArray("\xEF\xBB\xBFold\n") << QByteArray("\xEF\xBB\xBFold\r\nnew\r\n");
        QTest::newRow("UTF-16 LE written back")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("old\r\n"), true)
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("old\r\nnew\r\n"), true);
        QTest::newRow("UTF-16 BE written back")
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("old"), false)
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("old\r\nnew\r\n"), false);
        // Bytes that are not valid in the detected encoding go back to disk unchanged rather than
        // being re-encoded.
        QTest::newRow("Latin-1 byte in a file without a mark")
            << QByteArray("caf\xE9\n") << QByteArray("caf\xE9\r\nnew\r\n");
        QTest::newRow("byte that is no UTF-8 after a UTF-8 mark")
            << QByteArray("\xEF\xBB\xBF"
                          "caf\xE9\r\n")
            << QByteArray("\xEF\xBB\xBF"
                          "caf\xE9\r\nnew\r\n");
        QTest::newRow("lone surrogate in UTF-16 LE")
            << QByteArrayLiteral("\xFF\xFE\x00\xD8\r\x00\n\x00")
            << QByteArrayLiteral("\xFF\xFE\x00\xD8\r\x00\n\x00") +
                   utf16(QStringLiteral("new\r\n"), true);
        // Lines after a NUL, which decoding drops, are still written back, and their breaks become
        // CR LF.
        QTest::newRow("NUL and every line after it")
            << QByteArrayLiteral("a\r\nb\0c\nd") << QByteArrayLiteral("a\r\nb\0c\r\nd\r\nnew\r\n");
        // Half a character at the end stays there, so that the lines after it stay readable.
        QTest::newRow("odd last byte of UTF-16 LE")
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("old"), true) + '\x41'
            << QByteArray("\xFF\xFE") + utf16(QStringLiteral("old\r\nnew\r\n"), true) + '\x41';
        // Here the dangling byte follows a complete break and still ends up after the appended
        // line.
        QTest::newRow("odd last byte of UTF-16 BE after a line break")
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("old\r\n"), false) + '\x0D'
            << QByteArray("\xFE\xFF") + utf16(QStringLiteral("old\r\nnew\r\n"), false) + '\x0D';
    }

    void savingKeepsEveryByteItRead()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // An empty before row means no file at all, so the path is left absent.
        if (!before.isEmpty())
            writeFile(m_path, before);
        LogFile log(m_path);
        log.Append(QStringLiteral("new"));
        log.Save();
        QCOMPARE(fileContents(m_path), after);
    }

    // The file must hold every line in save order, so each Save has to merge its pending lines
    // with what the other object saved in between. LogLines of second then lists all four lines.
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
        // The folder is never created, so the first Save cannot create the file.
        const QString folder = m_dir->filePath(QStringLiteral("later"));
        const QString path = folder + QStringLiteral("/log.txt");
        LogFile log(path);
        log.Append(QStringLiteral("Closed: 1"));
        try {
            log.Save();
            QFAIL("no error raised");
        } catch (const Error& error) {
            // Only the start of the message is fixed: the quoted path and a full stop, followed by
            // a reason.
            QVERIFY2(error.message().startsWith(QStringLiteral("Cannot create file \"") + path +
                                                QStringLiteral("\". ")),
                     qPrintable(error.message()));
        }
        // The unsaved line stays pending and is written together with the next one once the folder
        // exists.
        QCOMPARE(log.LogLines(), QStringList{QStringLiteral("Closed: 1")});
        QVERIFY(QDir().mkpath(folder));
        log.Append(QStringLiteral("Closed: 2"));
        log.Save();
        QCOMPARE(fileContents(path), QByteArray("Closed: 1\r\nClosed: 2\r\n"));
    }

    void neverReplacesWhatItCannotReadOrIsNoFile_data()
    {
        QTest::addColumn<bool>("socket");
        // A socket exists but opens for nobody, root included.
        QTest::newRow("socket at the path") << true;
        QTest::newRow("link to /dev/null") << false;
    }

    // Rewritten whole at every save, a log grown past reason is left as it is.
    void neverReplacesAnOversizedLog()
    {
        // A log just over one mebibyte: Save must throw, leave the bytes as they were and keep the
        // new line pending.
        const QByteArray huge = QByteArray(1024 * 1024, 'x') + "\r\n";
        writeFile(m_path, huge);
        LogFile log(m_path);
        log.Append(QStringLiteral("Started: x"));
        QVERIFY_THROWS_EXCEPTION(Error, log.Save());
        QCOMPARE(fileContents(m_path), huge);
        QCOMPARE(log.LogLines(), QStringList{QStringLiteral("Started: x")});
    }

    void neverReplacesWhatItCannotReadOrIsNoFile()
    {
        QFETCH(bool, socket);
        // Listening at the path puts a local socket there; the other row makes the path a symbolic
        // link to /dev/null.
        QLocalServer server;
        if (socket)
            QVERIFY(server.listen(m_path));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), m_path));
        LogFile log(m_path);
        log.Append(QStringLiteral("Started: x"));
        // Save must throw and leave the socket or link in place, and filesIn must show that no
        // other file was left beside it.
        QVERIFY_THROWS_EXCEPTION(Error, log.Save());
        const QFileInfo info(m_path);
        QCOMPARE(info.isSymLink(), !socket);
        QVERIFY(!info.isFile());
        QCOMPARE(filesIn(m_dir->path()), QStringList{QStringLiteral("log.txt")});
        QCOMPARE(log.LogLines(), QStringList{QStringLiteral("Started: x")});
    }

    void lockHeldByAnotherCopyFailsTheSave()
    {
        writeFile(m_path, "old\r\n");
        LogFile log(m_path);
        log.Append(QStringLiteral("Closed: 1"));
        {
            // HeldLock holds the .lock file in the log's folder, and while it is held Save throws
            // and the log keeps its old bytes.
            const HeldLock other(m_dir->filePath(QStringLiteral(".lock")));
            QVERIFY(other.held());
            QVERIFY_THROWS_EXCEPTION(Error, log.Save());
            QCOMPARE(fileContents(m_path), QByteArray("old\r\n"));
        }
        // Once the block ends and the lock is released, the same pending line saves.
        log.Save();
        QCOMPARE(fileContents(m_path), QByteArray("old\r\nClosed: 1\r\n"));
    }

    void dateTimeText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        const QDate day(2026, 12, 17);
        const QString us = QStringLiteral("en_US");
        // Exactly midnight prints the date alone, while one millisecond later the time appears,
        // even though it reads 12:00:00 AM.
        QTest::newRow("midnight gives the date alone")
            << us << QDateTime(day, QTime(0, 0)) << QStringLiteral("12/17/26");
        QTest::newRow("a millisecond after midnight has a time")
            << us << QDateTime(day, QTime(0, 0, 0, 1)) << QStringLiteral("12/17/26 12:00:00 AM");
        // The row names tell where each locale's time format puts its zone, and the expected text
        // never contains the zone.
        QTest::newRow("zone after the day half")
            << us << QDateTime(day, QTime(1, 47, 33)) << QStringLiteral("12/17/26 1:47:33 AM");
        QTest::newRow("zone after the seconds")
            << QStringLiteral("de_DE") << QDateTime(day, QTime(2, 47, 44))
            << QStringLiteral("17.12.26 02:47:44");
        QTest::newRow("zone after a comma")
            << QStringLiteral("be_BY") << QDateTime(day, QTime(14, 5, 6))
            << QStringLiteral("17.12.26 14:05:06");
        QTest::newRow("zone in brackets")
            << QStringLiteral("eu_ES") << QDateTime(day, QTime(14, 5, 6))
            << QStringLiteral("26/12/17 14:05:06");
        QTest::newRow("zone first") << QStringLiteral("zh_CN") << QDateTime(day, QTime(14, 5, 6))
                                    << QStringLiteral("2026/12/17 14:05:06");
        // Quoted literal words in the format, such as the hour word and its full stop, are kept.
        QTest::newRow("quoted hour word and its full stop stay")
            << QStringLiteral("bg_BG") << QDateTime(day, QTime(14, 5, 6))
            << QStringLiteral("17.12.26 г. 14:05:06 ч.");
    }

    void dateTimeText()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(LogDateTimeText(moment, QLocale(locale)), text);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "TestLogFile.moc"
