#include "IniFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {
const QString S = QStringLiteral("Settings");
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init() { m_path = m_dir.filePath(QStringLiteral("settings.ini")), QFile::remove(m_path); }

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
        QCOMPARE(fileContents(m_path), QByteArray("[Settings]\r\nLeft=-20\r\n"));
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Left"), 0), -20);
    }

    void everyReadSeesTheFileAsItIsNow()
    {
        TIniFile ini(m_path);
        ini.WriteInteger(S, QStringLiteral("Top"), 1);
        // Another writer (a second running copy) changes the file behind our back.
        TIniFile(m_path).WriteInteger(S, QStringLiteral("Top"), 2);
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Top"), 0), 2);
    }

    void matchesIgnoringCaseAndKeepsWrittenCase()
    {
        writeFile(m_path,
                  "; comment\n[other]\nLeft=5\n\n[SETTINGS]\nleft = 0x64 \nFontname=  Sans  \n");
        TIniFile ini(m_path);
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("LEFT"), 0), 100);
        QCOMPARE(ini.ReadString(S, QStringLiteral("fontname"), {}), QStringLiteral("Sans"));
        ini.WriteInteger(S, QStringLiteral("Left"), 3);
        ini.WriteString(S, QStringLiteral("Textcolor"), QStringLiteral("clRed"));
        QCOMPARE(fileContents(m_path),
                 QByteArray("; comment\r\n[other]\r\nLeft=5\r\n\r\n[SETTINGS]\r\n"
                            "left=3\r\nFontname=  Sans  \r\nTextcolor=clRed\r\n"));
    }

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
        QCOMPARE(TIniFile(m_path).ReadInteger(S, QStringLiteral("Width"), 9), 9);
    }

    void replacingKeepsPermissionsAndLeavesNoTemporaryFile()
    {
        writeFile(m_path, "[Settings]\r\n");
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QFile::setPermissions(m_path, mode);
        TIniFile(m_path).WriteInteger(S, QStringLiteral("Left"), 1);
        QCOMPARE(QFile::permissions(m_path) & 0x7077, mode); // owner, group, others
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("settings.ini")});
    }

    void valueCannotBreakALine()
    {
        TIniFile ini(m_path);
        ini.WriteString(S, QStringLiteral("Fontname"),
                        QStringLiteral("Evil\r\n[Settings]\nLeft=1"));
        QCOMPARE(ini.ReadInteger(S, QStringLiteral("Left"), 0), 0);
        QCOMPARE(ini.ReadString(S, QStringLiteral("Fontname"), {}),
                 QStringLiteral("Evil[Settings]Left=1"));
    }

    void nonAsciiFaceNameRoundTrips()
    {
        TIniFile ini(m_path);
        const QString face = QStringLiteral("Noto Sans CJK 日本語");
        ini.WriteString(S, QStringLiteral("Fontname"), face);
        QCOMPARE(TIniFile(m_path).ReadString(S, QStringLiteral("Fontname"), {}), face);
    }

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
        const QString locked = readOnlyFolder ? m_dir.path() : m_path;
        const auto permissions = QFile::permissions(locked);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        TIniFile ini(m_path);
        try {
            ini.WriteInteger(S, QStringLiteral("Left"), 2);
            QFile::setPermissions(locked, permissions);
            QFAIL("no error raised");
        } catch (const IniFileError& error) {
            QFile::setPermissions(locked, permissions);
            QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + m_path);
        }
        QCOMPARE(fileContents(m_path), QByteArray("[Settings]\r\nLeft=1\r\n"));
    }

    void unreachableFolderRaises_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("missing folder") << QStringLiteral("gone/settings.ini");
        QTest::newRow("folder is a file") << QStringLiteral("settings.ini/settings.ini");
    }

    void unreachableFolderRaises()
    {
        QFETCH(QString, relativePath);
        writeFile(m_path, "[Settings]\r\n");
        TIniFile ini(m_dir.filePath(relativePath));
        QVERIFY_THROWS_EXCEPTION(IniFileError, ini.WriteInteger(S, QStringLiteral("Left"), 1));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "TestIniFile.moc"
