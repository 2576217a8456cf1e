/*
 * Checks FileLock and HeldLock: how long a lock waits, the lock file's permissions, and refusing
 * lock paths that are not a plain file of this account. init gives each test a fresh temporary
 * folder, so no lock file or lock carries over between tests.
 */
#include "FileLock.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

class TestFileLock : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

private slots:
    void init()
    {
        // A new folder per test, so each starts without a lock file.
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral(".lock"));
    }

    void waitsNoLongerThanAllowed()
    {
        {
            // While this lock is held, an exclusive lock waits 50 ms and fails with EWOULDBLOCK,
            // and even a shared lock with no wait fails.
            const HeldLock other(m_path);
            QVERIFY(other.held());
            const FileLock exclusive(m_path, FileLock::Mode::Exclusive, 50ms);
            QVERIFY(!exclusive.held());
            QCOMPARE(exclusive.error(), EWOULDBLOCK);
            QVERIFY(!FileLock(m_path, FileLock::Mode::Shared, 0ms).held());
        }
        // The inner scope has ended, releasing the lock, so the same request now succeeds and in
        // turn blocks a new HeldLock.
        const FileLock exclusive(m_path, FileLock::Mode::Exclusive, 50ms);
        QVERIFY(exclusive.held());
        QVERIFY(!HeldLock(m_path).held());
    }

    void lockFileIsTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("created under umask 0") << false;
        QTest::newRow("found open to everyone") << true;
    }

    void lockFileIsTheOwnersAlone()
    {
        QFETCH(bool, existing);
        // Umask 0 means the mode of a new file comes only from FileLock, not from the process
        // mask.
        const mode_t before = ::umask(0);
        if (existing) {
            writeFile(m_path, {});
            // Read and write for owner, user, group and others.
            QFile::setPermissions(m_path, QFile::Permissions(0x6666));
        }
        const bool held = FileLock(m_path, FileLock::Mode::Exclusive, 0ms).held();
        ::umask(before);
        QVERIFY(held);
        // The mask keeps the owner, group and others bits and drops Qt's user bits; only owner
        // read and write may remain.
        QCOMPARE(QFile::permissions(m_path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }

    void refusesALockFileThatIsNotItsOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << QStringLiteral("link");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("FIFO, which must not block the open") << QStringLiteral("fifo");
        QTest::newRow("another account's file") << QStringLiteral("foreign");
    }

    void refusesALockFileThatIsNotItsOwn()
    {
        QFETCH(QString, kind);
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        const QByteArray name = QFile::encodeName(m_path);
        if (kind == QStringLiteral("link")) {
            // The link points at a name that does not exist; the last check shows it was not
            // followed to create that file.
            QVERIFY(QFile::link(elsewhere, m_path));
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkdir(m_path));
        } else if (kind == QStringLiteral("fifo")) {
            // A FIFO with no writer; opening it for the lock must not hang the test.
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            // Changing a file's owner needs root.
            if (geteuid() != 0)
                QSKIP("only root can give a file to another account");
            writeFile(m_path, {});
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        }
        // For each kind, no lock is taken.
        QVERIFY(!FileLock(m_path, FileLock::Mode::Exclusive, 0ms).held());
        QVERIFY(!QFile::exists(elsewhere));
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "TestFileLock.moc"
