/*
 * Exercises TIniFile, an INI reader and writer, against real files in a temporary folder. Each
 * test builds a file's bytes, reads and writes through fresh or long-lived TIniFile objects, then
 * checks the returned values and the exact bytes on disk. The tests show that every read reopens
 * the file, that writes rewrite the whole file under a lock file named .lock beside it, and that
 * refused writes raise IniFileError with "Unable to write to " plus the path. One test opens a
 * TRegIniFile over the same kind of file. init() runs before every test and removes the file, so
 * no test sees another's leftovers.
 */
#include "IniFile.h"
#include "RegIniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {
// The section name most tests use; other tests write it in a different case or spelling to show
// which matches count.
const QString S = QStringLiteral("Settings");
} // namespace

// QTest runs each private slot as a test, and each _data slot feeds rows to the slot of the same
// name without the suffix.
class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of settings.ini inside m_dir, set again by init before every test.
    QString m_path;

private slots:
    // The comma operator runs both steps in order: the path is set first, then any file a previous
    // test left there is removed.
    void init() { m_path = m_dir.filePath(QStringLiteral("settings.ini")), QFile::remove(m_path); }

    // Reading returns the defaults and must not create the file; only writes touch the disk.
    void absentFileReadsDefaultsAndIsNotCreated()
    {
        const TIniFile ini(m_path);
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Left"), 7), 7);
        QCOMPARE(ini.ReadString(S, QStringLiteral("Fontname"), QStringLiteral("x")),
                 QStringLiteral("x"));
        QVERIFY(!QFile::exists(m_path));
    }

    void firstWriteCreatesSectionAndKey()
    {
        TIniFile ini(m_path);
        ini.WriteInteger(S, QStringLiteral("Left"), -20);
        // A first write creates the section header and the key, with CRLF line ends.
        QCOMPARE(fileContents(m_path), QByteArray("[Settings]\r\nLeft=-20\r\n"));
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Left"), 0), -20);
    }

    // TIniFile keeps no cached copy: ini writes 1, a second object writes 2, and ini then reads 2.
    void everyReadSeesTheFileAsItIsNow()
    {
        TIniFile ini(m_path);
        ini.WriteInteger(S, QStringLiteral("Top"), 1);
        // Another writer (a second running copy) changes the file behind our back.
        TIniFile(m_path).WriteInteger(S, QStringLiteral("Top"), 2);
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Top"), 0), 2);
    }

    // Section and key lookup ignore ASCII case, blanks around "=" and the value are trimmed, and
    // 0x64 reads as 100. Writing an existing key rewrites only that line, keeping the spelling
    // "left" and dropping its blanks. Untouched lines keep their blanks, a new key goes at the end
    // of its section, and LF line ends become CRLF.
    void matchesIgnoringCaseAndKeepsWrittenCase()
    {
        writeFile(m_path,
                  "; comment\n[other]\nLeft=5\n\n[SETTINGS]\nleft = 0x64 \nFontname=  Sans  \n");
        TIniFile ini(m_path);
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("LEFT"), 0), 100);
        QCOMPARE(ini.ReadString(S, QStringLiteral("fontname"), {}), QStringLiteral("Sans"));
        // Only ASCII letters ignore case: a long s folds to "s" in Unicode but is no "S".
        QCOMPARE(ini.ReadInteger(QStringLiteral("\u017Fettings"), QStringLiteral("Left"), 0), 0);
        ini.WriteInteger(S, QStringLiteral("Left"), 3);
        ini.WriteString(S, QStringLiteral("Textcolor"), QStringLiteral("clRed"));
        QCOMPARE(fileContents(m_path),
                 QByteArray("; comment\r\n[other]\r\nLeft=5\r\n\r\n[SETTINGS]\r\n"
                            "left=3\r\nFontname=  Sans  \r\nTextcolor=clRed\r\n"));
    }

    // Each row gives Width a value that is not a whole 32-bit integer; 99999999999 is larger than
    // 2147483647.
    void malformedIntegersReadAsDefault_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty value") << QByteArray("Width=");
        QTest::newRow("not a number") << QByteArray("Width=wide");
        QTest::newRow("number with unit") << QByteArray("Width=12px");
        QTest::newRow("overflow") << QByteArray("Width=99999999999");
    }

    void malformedIntegersReadAsDefault()
    {
        QFETCH(QByteArray, line);
        writeFile(m_path, "[Settings]\n" + line + "\n");
        // A bad value gives back the default 9 rather than raising.
        QCOMPARE(TIniFile(m_path).ReadInteger(S, QStringLiteral("Width"), 9), 9);
    }

    // A rewrite keeps the file's mode rw-r----- instead of giving it a new file's mode, and the
    // temporary used for the rewrite is gone afterwards.
    void replacingKeepsPermissionsAndLeavesNoTemporaryFile()
    {
        writeFile(m_path, "[Settings]\r\n");
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QFile::setPermissions(m_path, mode);
        TIniFile(m_path).WriteInteger(S, QStringLiteral("Left"), 1);
        // 0x7077 keeps Qt's owner, group and others bits and masks out the 0x0700 user bits, which
        // Qt reports for the current user.
        QCOMPARE(QFile::permissions(m_path) & 0x7077, mode); // owner, group, others
        QCOMPARE(filesIn(m_dir.path()), QStringList{QStringLiteral("settings.ini")});
    }

    // CR and LF are dropped from a written value, so the text stays on the Fontname line. It
    // cannot add a second section header or a Left key, and Left still reads as its default 0.
    void valueCannotBreakALine()
    {
        TIniFile ini(m_path);
        ini.WriteString(S, QStringLiteral("Fontname"),
                        QStringLiteral("Evil\r\n[Settings]\nLeft=1"));
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Left"), 0), 0);
        QCOMPARE(ini.ReadString(S, QStringLiteral("Fontname"), {}),
                 QStringLiteral("Evil[Settings]Left=1"));
    }

    // A non-ASCII value written by one object reads back unchanged through a fresh one, so the
    // encoding on disk round-trips.
    void nonAsciiFaceNameRoundTrips()
    {
        TIniFile ini(m_path);
        const QString face = QStringLiteral("Noto Sans CJK 日本語");
        ini.WriteString(S, QStringLiteral("Fontname"), face);
        QCOMPARE(TIniFile(m_path).ReadString(S, QStringLiteral("Fontname"), {}), face);
    }

    // A line the write does not change keeps its bytes even when they are not UTF-8. A changed
    // line is written as UTF-8, so é becomes the bytes C3 A9. A UTF-8 byte order mark at the start
    // of the file is kept.
    void keepsTheBytesOfLinesItDoesNotChange_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("Latin-1 comment and value stay when another key changes")
            << QByteArray("; r\xE9glage\r\n[Settings]\r\nFontname=Caf\xE9\r\n")
            << QStringLiteral("Left") << QStringLiteral("1")
            << QByteArray("; r\xE9glage\r\n[Settings]\r\nFontname=Caf\xE9\r\nLeft=1\r\n");
        QTest::newRow("changed Latin-1 line is written as UTF-8")
            << QByteArray("[Settings]\r\nFontname=Caf\xE9\r\n") << QStringLiteral("Fontname")
            << QStringLiteral("Caf\u00E9 Bold")
            << QByteArray("[Settings]\r\nFontname=Caf\xC3\xA9 Bold\r\n");
        QTest::newRow("UTF-8 mark stays")
            << QByteArray("\xEF\xBB\xBF[Settings]\r\nLeft=1\r\n") << QStringLiteral("Left")
            << QStringLiteral("2") << QByteArray("\xEF\xBB\xBF[Settings]\r\nLeft=2\r\n");
    }

    void keepsTheBytesOfLinesItDoesNotChange()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        writeFile(m_path, before);
        TIniFile(m_path).WriteString(S, key, value);
        QCOMPARE(fileContents(m_path), after);
    }

    // A line that is not valid UTF-8 is decoded as Latin-1, so the byte E9 reads as é.
    void readsALatin1LineAsLatin1()
    {
        writeFile(m_path, "[Settings]\r\nFontname=Caf\xE9\r\n");
        QCOMPARE(TIniFile(m_path).ReadString(S, QStringLiteral("Fontname"), {}),
                 QStringLiteral("Caf\u00E9"));
    }

    void twoWritersKeepEveryKey()
    {
        // Two running copies, each writing keys of its own as fast as a drag does.
        const auto writeKeys = [this](QChar copy) {
            // Each thread has its own TIniFile and writes keys A0 to A149 or B0 to B149, so the
            // two threads never share a key. A whole-file rewrite based on a copy read before the
            // other thread's write would drop that key, which the final loop would catch.
            TIniFile ini(m_path);
            for (int i = 0; i < 150; ++i)
                ini.WriteInteger(S, copy + QString::number(i), i);
        };
        std::thread first(writeKeys, QLatin1Char('A'));
        std::thread second(writeKeys, QLatin1Char('B'));
        first.join();
        second.join();
        // Read only after both joins, so all 300 keys must be present.
        const TIniFile ini(m_path);
        for (const QChar copy : {QLatin1Char('A'), QLatin1Char('B')}) {
            for (int i = 0; i < 150; ++i)
                QCOMPARE(ini.ReadInteger(S, copy + QString::number(i), -1), i);
        }
    }

    // HeldLock takes the .lock file beside settings.ini, as a second running copy would. The write
    // then raises IniFileError and the file keeps its old bytes.
    void lockHeldByAnotherCopyFailsTheWrite()
    {
        writeFile(m_path, "[Settings]\r\nLeft=1\r\n");
        const HeldLock other(m_dir.filePath(QStringLiteral(".lock")));
        QVERIFY(other.held());
        QVERIFY_THROWS_EXCEPTION(IniFileError,
                                 TIniFile(m_path).WriteInteger(S, QStringLiteral("Left"), 2));
        QCOMPARE(fileContents(m_path), QByteArray("[Settings]\r\nLeft=1\r\n"));
    }

    // Each kind puts something at the path that is not a readable regular file.
    void unreadableOrOddFilesAreNeverReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        // A socket exists but opens for nobody, root included.
        QTest::newRow("socket at the path") << QStringLiteral("socket");
        QTest::newRow("write-only file") << QStringLiteral("write-only");
        QTest::newRow("link to /dev/null") << QStringLiteral("null link");
        QTest::newRow("FIFO, which must not block") << QStringLiteral("fifo");
    }

    // For each kind the read gives the default 7 and the write raises with the path in its
    // message. The path keeps its link flag, regular-file flag and size, and no temporary is left
    // in the folder.
    void unreadableOrOddFilesAreNeverReplaced()
    {
        QFETCH(QString, kind);
        // The server lives for the whole test so its socket stays at the path until the checks are
        // done.
        QLocalServer socket;
        if (kind == QStringLiteral("socket")) {
            QVERIFY(socket.listen(m_path));
        } else if (kind == QStringLiteral("null link")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), m_path));
        } else if (kind == QStringLiteral("fifo")) {
            // Opening a FIFO for reading waits for a writer, so this row hangs unless TIniFile
            // avoids a blocking open.
            QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
        } else {
            // Root ignores permission bits, so the file would be readable and the row would test
            // nothing.
            if (geteuid() == 0)
                QSKIP("root reads a write-only file");
            writeFile(m_path, "[Settings]\r\nTop=5\r\n");
            QFile::setPermissions(m_path, QFile::WriteOwner);
        }
        // A snapshot of the path taken before and after the calls; comparing tuples checks all
        // three values at once.
        const auto state = [this] {
            const QFileInfo info(m_path);
            return std::tuple(info.isSymLink(), info.isFile(), info.size());
        };
        const auto before = state();
        TIniFile ini(m_path);
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Top"), 7), 7);
        try {
            ini.WriteInteger(S, QStringLiteral("Left"), 2);
            QFAIL("no error raised");
        } catch (const IniFileError& error) {
            QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + m_path);
        }
        QCOMPARE(state(), before);
        QCOMPARE(filesIn(m_dir.path()), QStringList{QStringLiteral("settings.ini")});
        // Gives the owner read and write back so the write-only file can be removed along with the
        // temporary folder.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // A store that can be read but not written still gives its values; only writes fail.
    void readOnlyStoreOpensForReading()
    {
        // The section name is the root key Key joined to Settings by a backslash, which is how the
        // store opened with root Key finds its Settings section.
        writeFile(m_path, "[Key\\Settings]\r\nShowUpdate=0\r\n");
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
        // Open reports failure by throwing. The catch gives write permission back first, because
        // QFAIL leaves the function.
        std::unique_ptr<TRegIniFile> store;
        try {
            store = TRegIniFile::Open(m_path, QStringLiteral("Key"));
        } catch (const Error& error) {
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
            QFAIL(qPrintable(error.message()));
        }
        QCOMPARE(store->ReadInteger(QStringLiteral("Settings"), QStringLiteral("ShowUpdate"), 1),
                 0);
        QVERIFY_THROWS_EXCEPTION(IniFileError, store->WriteInteger(QStringLiteral("Settings"),
                                                                   QStringLiteral("HowMany"), 1));
        // Write permission is restored before the byte check so the file can be cleaned up even if
        // the comparison fails.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(fileContents(m_path), QByteArray("[Key\\Settings]\r\nShowUpdate=0\r\n"));
    }

    // The limit is inclusive: 1048576 bytes are read and replaced, 1048577 bytes are neither.
    void onlyAFileOfASaneSizeIsReadOrReplaced_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("readable");
        QTest::newRow("exactly 1 MiB is read and written") << qint64(1024 * 1024) << true;
        QTest::newRow("a byte more is neither read nor replaced")
            << qint64(1024 * 1024 + 1) << false;
    }

    void onlyAFileOfASaneSizeIsReadOrReplaced()
    {
        QFETCH(qint64, size);
        QFETCH(bool, readable);
        // Builds a file of exactly size bytes. The header, the key and the ";" that opens a
        // comment take 20 bytes, so the comment gets size - 22 x's and the closing CRLF makes up
        // the total. For 1 MiB that is 1048554 x's.
        QByteArray bytes = "[Settings]\r\nTop=5\r\n;";
        bytes += QByteArray(size - bytes.size() - 2, 'x') + "\r\n";
        writeFile(m_path, bytes);
        TIniFile ini(m_path);
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Top"), 7), readable ? 5 : 7);
        if (readable) {
            // A value of the same length keeps the file at its size.
            ini.WriteInteger(S, QStringLiteral("Top"), 6);
            QCOMPARE(ini.ReadInteger(S, QStringLiteral("Top"), 7), 6);
        } else {
            // The oversized file is not replaced: the write raises and the bytes stay as written.
            QVERIFY_THROWS_EXCEPTION(IniFileError, ini.WriteInteger(S, QStringLiteral("Left"), 2));
            QCOMPARE(fileContents(m_path), bytes);
        }
    }

    // Refuses the write in two ways: the file itself is read-only, or its folder is, so no new
    // entry can be created or renamed there.
    void refusedWritesRaiseAndLeaveTheFile_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void refusedWritesRaiseAndLeaveTheFile()
    {
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder && geteuid() == 0)
            QSKIP("root may write into a read-only folder");
        writeFile(m_path, "[Settings]\r\nLeft=1\r\n");
        // Whichever of the file or the folder is made read-only for this row.
        const QString locked = readOnlyFolder ? m_dir.path() : m_path;
        const auto permissions = QFile::permissions(locked);
        // r-x for the owner only: a folder stays searchable, so the file can still be opened and
        // read.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        TIniFile ini(m_path);
        try {
            ini.WriteInteger(S, QStringLiteral("Left"), 2);
            // Permissions are restored in both branches before QFAIL or QCOMPARE, since either may
            // leave the function and cleanup needs the folder writable.
            QFile::setPermissions(locked, permissions);
            QFAIL("no error raised");
        } catch (const IniFileError& error) {
            QFile::setPermissions(locked, permissions);
            QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + m_path);
        }
        QCOMPARE(fileContents(m_path), QByteArray("[Settings]\r\nLeft=1\r\n"));
    }

    // Rows whose parent folder cannot hold the file: it does not exist, or it is the regular file
    // settings.ini.
    void unreachableFolderRaises_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing folder") << QStringLiteral("gone/settings.ini");
        QTest::newRow("folder is a file") << QStringLiteral("settings.ini/settings.ini");
    }

    void unreachableFolderRaises()
    {
        QFETCH(QString, relativePath);
        // This file makes the parent of settings.ini/settings.ini a regular file in the second
        // row.
        writeFile(m_path, "[Settings]\r\n");
        TIniFile ini(m_dir.filePath(relativePath));
        QVERIFY_THROWS_EXCEPTION(IniFileError, ini.WriteInteger(S, QStringLiteral("Left"), 1));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "TestIniFile.moc"
