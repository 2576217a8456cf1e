/*
 * Tests RewriteFile, which passes a file's bytes through a function and writes the result back;
 * here the function appends "Left=2". init gives each test a fresh folder holding settings.ini
 * with one section header. The rows show which leftover temporaries a rewrite deletes. A temporary
 * is a regular file named ".", the file's name, "." and seven zero-padded lowercase base-36 digits
 * of a 32-bit value, found beside the file a link leads to. While another copy holds .lock, the
 * rewrite fails and the temporary stays.
 */
#include "RewriteFile.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// What a write that was killed between creating its temporary and renaming it leaves behind,
// and what the next write of the file clears away.
class TestRewriteFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Path of an entry inside this test's temporary folder.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    static bool rewrite(const QString& path)
    {
        QString error;
        return RewriteFile(
            path, [](const QByteArray& bytes) { return bytes + "Left=2\r\n"; }, FileSync::CacheOnly,
            &error);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        writeFile(path(QStringLiteral("settings.ini")), "[Settings]\r\n");
    }

    // 1z141z3 in base 36 is 4294967295, the largest 32-bit value. Eight digits, capitals, a
    // missing leading dot, another file's name, or a folder or link of the right name are all
    // kept.
    void nextWriteRemovesOnlyTheFilesLeftTemporaries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, folder or link
        QTest::addColumn<bool>("removed");
        const auto row = [](const char* what, const char* name, const char* kind, bool removed) {
            QTest::newRow(what) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << removed;
        };
        row("the file's left temporary", ".settings.ini.0k2j4x1", "file", true);
        row("one with the largest random part", ".settings.ini.1z141z3", "file", true);
        row("the user's backup", ".settings.ini.bak", "file", false);
        row("not from a 32-bit random part", ".settings.ini.0k2j4x1z", "file", false);
        row("capital letters", ".settings.ini.0K2J4X1", "file", false);
        row("not hidden", "settings.ini.0k2j4x1", "file", false);
        row("another file's temporary", ".log.txt.0k2j4x1", "file", false);
        row("a folder of that name", ".settings.ini.0k2j4x1", "folder", false);
        row("a link of that name", ".settings.ini.0k2j4x1", "link", false);
    }

    void nextWriteRemovesOnlyTheFilesLeftTemporaries()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        if (kind == QStringLiteral("folder"))
            QVERIFY(QDir(m_dir->path()).mkdir(name));
        else if (kind == QStringLiteral("link"))
            QVERIFY(QFile::link(path(QStringLiteral("settings.ini")), path(name)));
        else
            writeFile(path(name), "[Settings]\r\nLeft=");

        QVERIFY(rewrite(path(QStringLiteral("settings.ini"))));
        // exists() follows links, so isSymLink also counts a link that was left in place.
        QCOMPARE(QFileInfo::exists(path(name)) || QFileInfo(path(name)).isSymLink(), !removed);
        QCOMPARE(fileContents(path(QStringLiteral("settings.ini"))),
                 QByteArray("[Settings]\r\nLeft=2\r\n"));
    }

    // The file lives in dotfiles behind a link, and the leftover temporary in dotfiles is removed,
    // so temporaries are looked for beside the target rather than beside the link.
    void temporaryBesideALinksTargetGoes()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dotfiles")));
        QVERIFY(QFile::rename(path(QStringLiteral("settings.ini")),
                              path(QStringLiteral("dotfiles/settings.ini"))));
        QVERIFY(QFile::link(QStringLiteral("dotfiles/settings.ini"),
                            path(QStringLiteral("settings.ini"))));
        // 00000ab is a small value padded to seven digits.
        writeFile(path(QStringLiteral("dotfiles/.settings.ini.00000ab")), "");

        QVERIFY(rewrite(path(QStringLiteral("settings.ini"))));
        QCOMPARE(filesIn(path(QStringLiteral("dotfiles"))),
                 QStringList{QStringLiteral("settings.ini")});
    }

    // With .lock held the rewrite returns false, and the temporary survives because it may be the
    // other copy's write in progress.
    void anotherCopysTemporaryStaysWhileItHoldsTheLock()
    {
        // The other copy is between creating its temporary and renaming it.
        const HeldLock other(path(QStringLiteral(".lock")));
        QVERIFY(other.held());
        writeFile(path(QStringLiteral(".settings.ini.0k2j4x1")), "[Settings]\r\nLeft=");

        QVERIFY(!rewrite(path(QStringLiteral("settings.ini"))));
        QVERIFY(QFileInfo::exists(path(QStringLiteral(".settings.ini.0k2j4x1"))));
    }
};

QTEST_GUILESS_MAIN(TestRewriteFile)
#include "TestRewriteFile.moc"
