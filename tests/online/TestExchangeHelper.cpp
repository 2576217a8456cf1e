#include "MakerServer.h"
#include "PostRequest.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The exchange helper on its own: what it refuses to do once confined, and whom it serves.
class TestExchangeHelper : public QObject
{
    Q_OBJECT

    MakerServer server;

private slots:
    void initTestCase() { QVERIFY2(server.startTrusted(), qPrintable(server.errorString())); }

    // The test build of the helper tries, after its confinement and before any exchange, each
    // thing that must be refused in a folder the test may write, and a read that must not be.
    // It answers a failure whose text reports each attempt as "name=ok" or "name=<errno>".
    void confinedHelperCannotWriteOrStartPrograms()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile existing(folder.filePath(u"existing"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();

        const auto restore =
            qScopeGuard([] { SetExchangeHelper(QStringLiteral(EXCHANGE_HELPER)); });
        SetExchangeHelper(QStringLiteral(EXCHANGE_PROBE));
        QString report;
        try {
            PostRequest(u"probe:"_s + folder.path(), {}, 5000);
            QFAIL("the probe answered a reply");
        } catch (const RequestError& error) {
            report = error.message();
        }

        QMap<QString, QString> outcomes;
        for (const QString& item : report.split(u' ')) {
            const QStringList pair = item.split(u'=');
            QVERIFY2(pair.size() == 2, qPrintable(report));
            outcomes[pair[0]] = pair[1];
        }
        const QStringList refused = {u"create"_s, u"write"_s, u"empty"_s, u"rename"_s,
                                     u"remove"_s, u"mkdir"_s, u"link"_s,  u"exec"_s};
        for (const QString& attempt : refused) {
            const QString outcome = outcomes.value(attempt);
            QVERIFY2(outcome == u"EPERM" || outcome == u"EACCES",
                     qPrintable(attempt + u": "_s + report));
        }
        QCOMPARE(outcomes.value(u"read"_s), u"ok"_s);
        QCOMPARE(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{u"existing"_s});
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), "kept"_ba);
    }

    // The helper serves only the program that started it, named as its one argument; one
    // started otherwise (by hand, or by a process that is gone) neither reads nor sends.
    void servesOnlyItsParent_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no parent named") << QStringList{} << 2;
        QTest::newRow("a parent that is not its parent") << QStringList{u"1"_s} << 3;
        QTest::newRow("a parent id that is no number") << QStringList{u"x"_s} << 2;
    }

    void servesOnlyItsParent()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        server.script({MakerServer::reply(200, u"fine"_s)});
        QProcess helper;
        helper.start(QStringLiteral(EXCHANGE_HELPER), arguments);
        QVERIFY(helper.waitForStarted());
        const QString address = server.httpsBase() + u"/php/check2.php"_s;
        helper.write(QByteArray::number(address.size()) + ':' + address.toUtf8() +
                     ",4:5000,0:,0:,");
        helper.closeWriteChannel();
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), exitCode);
        QCOMPARE(helper.readAllStandardOutput(), QByteArray());
        QVERIFY(server.requests().isEmpty());
    }

    // A helper whose program dies (killed, so nothing ends it by hand) goes with it, even while
    // it still waits for its request: its standard input is a pipe that this test keeps open,
    // so only the program's death can end it.
    void diesWithItsProgram()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QByteArray pipe = QFile::encodeName(folder.filePath(u"request"_s));
        QCOMPARE(mkfifo(pipe.constData(), 0600), 0);
        const int writer = open(pipe.constData(), O_RDWR);
        QVERIFY(writer >= 0);
        const auto closeWriter = qScopeGuard([writer] { close(writer); });
        QProcess program;
        program.start(QStringLiteral(MAKER_SERVER_PYTHON),
                      {u"-c"_s,
                       u"import os, subprocess, sys\n"
                       "request = open(sys.argv[2], 'rb')\n"
                       "helper = subprocess.Popen([sys.argv[1], str(os.getpid())], stdin=request)\n"
                       "print(helper.pid, flush=True)\n"
                       "helper.wait()\n"_s,
                       QStringLiteral(EXCHANGE_HELPER), QFile::decodeName(pipe)});
        QVERIFY(program.waitForReadyRead(10000));
        const QString helper = QString::fromLatin1(program.readLine().trimmed());
        const auto state = [&helper] {
            QFile stat(u"/proc/"_s + helper + u"/stat"_s);
            if (!stat.open(QIODevice::ReadOnly))
                return QByteArray("gone");
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2, 1);
        };
        // Blocked in its read of the request, and staying so while the program lives.
        QTRY_COMPARE(state(), "S"_ba);
        QTest::qWait(200);
        QCOMPARE(state(), "S"_ba);
        program.kill();
        QVERIFY(program.waitForFinished(10000));
        QTRY_VERIFY2(state() == "gone" || state() == "Z", state().constData());
    }
};

QTEST_GUILESS_MAIN(TestExchangeHelper)
#include "TestExchangeHelper.moc"
