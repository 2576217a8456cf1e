/*
 * Checks ReplaceFile, which writes the given bytes to a path. A new file gets the mode the umask
 * allows. A symbolic link, even a chain or a dangling one, has its final target replaced while the
 * link itself stays. Anything that is not a regular file is left alone, and ReplaceFile returns
 * false with an error text. init gives each test a fresh temporary folder with a dotfiles
 * subfolder, and replace counts success only when ReplaceFile returns true and leaves the error
 * empty.
 */
#include "ReplaceFile.h"
#include "TestFiles.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class TestReplaceFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    static bool replace(const QString& path)
    {
        QString error;
        const bool replaced = ReplaceFile(path, "new\r\n", FileSync::CacheOnly, &error);
        return replaced && error.isEmpty();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dotfiles")));
    }

    // The expected modes are read and write for everyone less the umask bits: 0666 with 022
    // removed gives rw-r--r--.
    void newFileTakesTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<QFile::Permissions>("permissions");
        const auto owner = QFile::ReadOwner | QFile::WriteOwner;
        QTest::newRow("umask 077: the owner's alone") << 077 << owner;
        QTest::newRow("umask 022: others may read")
            << 022 << (owner | QFile::ReadGroup | QFile::ReadOther);
        QTest::newRow("umask 002: the group may write")
            << 002 << (owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther);
    }

    void newFileTakesTheUmask()
    {
        QFETCH(int, umask);
        QFETCH(QFile::Permissions, permissions);
        // The umask is process-wide, so the old value is restored before any check can leave the
        // function.
        const mode_t before = ::umask(mode_t(umask));
        const bool replaced = replace(path(QStringLiteral("settings.ini")));
        ::umask(before);
        QVERIFY(replaced);
        QCOMPARE(QFile::permissions(path(QStringLiteral("settings.ini"))) & 0x7077, permissions);
    }

    void replacesTheFileALinkLeadsTo_data()
    {
        QTest::addColumn<QStringList>("links"); // what each link in the chain holds
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("relative link into another folder")
            << QStringList{QStringLiteral("dotfiles/settings.ini")} << true;
        QTest::newRow("link to a link")
            << QStringList{QStringLiteral("middle.ini"), QStringLiteral("dotfiles/settings.ini")}
            << true;
        QTest::newRow("dangling link: its target is created")
            << QStringList{QStringLiteral("dotfiles/settings.ini")} << false;
    }

    // Each entry is the text a new link holds, relative to the temporary folder, and the next link
    // is made at the path it names. Two entries chain settings.ini to middle.ini to
    // dotfiles/settings.ini.
    void replacesTheFileALinkLeadsTo()
    {
        QFETCH(QStringList, links);
        QFETCH(bool, targetExists);
        const QString target = path(QStringLiteral("dotfiles/settings.ini"));
        if (targetExists) {
            writeFile(target, "old\r\n");
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        }
        QString link = path(QStringLiteral("settings.ini"));
        for (const QString& to : links) {
            QCOMPARE(
                ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(link).constData()),
                0);
            link = path(to);
        }

        QVERIFY(replace(path(QStringLiteral("settings.ini"))));
        QCOMPARE(fileContents(target), QByteArray("new\r\n"));
        // The link at settings.ini is still a link after the target was replaced.
        QVERIFY(QFileInfo(path(QStringLiteral("settings.ini"))).isSymLink());
        // An existing target keeps its rw-r----- mode through the replacement.
        if (targetExists)
            QCOMPARE(QFile::permissions(target) & 0x7077,
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // dotfiles holds only the target, so no temporary is left beside it.
        QCOMPARE(filesIn(path(QStringLiteral("dotfiles"))),
                 QStringList{QStringLiteral("settings.ini")});
    }

    void neverReplacesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/null") << QStringLiteral("null link");
        QTest::newRow("link to a folder") << QStringLiteral("folder link");
        QTest::newRow("socket") << QStringLiteral("socket");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    // For each kind the path keeps its link and folder flags and is still no regular file, and the
    // folder gains no extra entry.
    void neverReplacesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        const QString at = path(QStringLiteral("settings.ini"));
        QLocalServer socket;
        if (kind == QStringLiteral("null link"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), at));
        else if (kind == QStringLiteral("folder link"))
            QVERIFY(QFile::link(path(QStringLiteral("dotfiles")), at));
        else if (kind == QStringLiteral("socket"))
            QVERIFY(socket.listen(at));
        else
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("settings.ini")));
        const QFileInfo before(at);
        const bool wasLink = before.isSymLink();
        const bool wasFolder = before.isDir();

        QString error;
        QVERIFY(!ReplaceFile(at, "new\r\n", FileSync::CacheOnly, &error));
        QVERIFY(!error.isEmpty());
        const QFileInfo after(at);
        QCOMPARE(after.isSymLink(), wasLink);
        QCOMPARE(after.isDir(), wasFolder);
        QVERIFY(!after.isFile());
        QCOMPARE(filesIn(m_dir->path()),
                 (QStringList{QStringLiteral("dotfiles"), QStringLiteral("settings.ini")}));
    }
};

QTEST_GUILESS_MAIN(TestReplaceFile)
#include "TestReplaceFile.moc"
