#include "FeedbackRequest.h"
#include "MakerServer.h"
#include "PostRequest.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QString path = u"/php/check2.php"_s;
// Far longer than the test waits for anything: an exchange that ends within the test's waits
// was ended, not timed out.
constexpr int longTimeoutMs = 60000;

bool processGone(qint64 pid)
{
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

Q_DECLARE_METATYPE(FeedbackOutcome)

// EndAllExchanges() holds for the rest of the run, hence a test program of its own whose one
// function ends the run's exchanges midway.
class TestEndAllExchanges : public QObject
{
    Q_OBJECT

    MakerServer server;

private slots:
    void initTestCase() { QVERIFY2(server.startTrusted(), qPrintable(server.errorString())); }

    // The update check's way (https, then http when that fails, waiting on its own thread) and
    // the feedback dialog's (an asynchronous delivery) both wait on a server that never
    // answers when the program ends its exchanges: both helpers die at once, neither fallback
    // to http leaves, and nothing started later reaches a helper or the server.
    void endingKillsRunningExchangesAndRefusesLaterOnes()
    {
        const QJsonObject hang{{u"hang"_s, true}};
        server.script({hang, hang, hang, hang});

        QStringList checkFailures;
        std::unique_ptr<QThread> checker(QThread::create([&] {
            for (const QString& base : {server.httpsBase(), server.httpBase()}) {
                try {
                    PostRequest(base + path, {u"cmd=check"_s}, longTimeoutMs);
                    checkFailures << u"a reply"_s;
                } catch (const RequestError& error) {
                    checkFailures << error.message();
                }
            }
        }));
        checker->start();
        FeedbackDelivery delivery(server.httpsBase().mid(8) + u"/php/feedback.php"_s,
                                  {u"cmd=feedback"_s});
        QSignalSpy delivered(&delivery, &FeedbackDelivery::finished);
        delivery.start();

        QTRY_COMPARE(server.requests().size(), 2);
        const QList<qint64> helpers = RunningExchangeHelpers();
        QCOMPARE(helpers.size(), 2);
        EndAllExchanges();

        QVERIFY(checker->wait(10000));
        QVERIFY(delivered.wait(10000));
        QCOMPARE(delivered.at(0).at(0).value<FeedbackOutcome>(), FeedbackOutcome::Ended);
        QCOMPARE(checkFailures.size(), 2);
        QVERIFY2(checkFailures[0].contains(u"ended"_s), qPrintable(checkFailures[0]));
        QVERIFY2(checkFailures[1].contains(u"ending"_s), qPrintable(checkFailures[1]));
        for (const qint64 pid : helpers)
            QTRY_VERIFY2(processGone(pid), qPrintable(QString::number(pid)));
        QVERIFY(RunningExchangeHelpers().isEmpty());
        QCOMPARE(server.schemes(), (QStringList{u"https"_s, u"https"_s}));

        // Later exchanges fail at once, in either form, and start no helper.
        server.script({MakerServer::reply(200, u"fine"_s)});
        ServerExchange later;
        QSignalSpy finished(&later, &ServerExchange::finished);
        later.start(server.httpsBase() + path, {u"cmd=check"_s}, longTimeoutMs);
        QCOMPARE(later.helperId(), 0);
        QVERIFY(RunningExchangeHelpers().isEmpty());
        QVERIFY(finished.wait(10000));
        QVERIFY(later.wasEnded());
        QVERIFY(!later.succeeded());
        QVERIFY_THROWS_EXCEPTION(RequestError,
                                 PostRequest(server.httpBase() + path, {}, longTimeoutMs));
        QCOMPARE(server.schemes(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestEndAllExchanges)
#include "TestEndAllExchanges.moc"
