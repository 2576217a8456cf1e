/*
 * Runs the whole update check, through RunUpdateCheck and TChecker, against one MakerServer
 * started for the class with its certificate authority and exchange helper registered. Before each
 * test, init() makes a new temporary folder for the record file and a new UpdateCheckResults, so
 * nothing carries over from one test to the next. Each test calls script() before running, which
 * queues the server's replies and clears the requests it recorded. environment() fixes the OS
 * text, locale, machine id and date, so the posted fields are known in advance. stored() and
 * store() read and seed the record section directly to check what the check keeps or to set up a
 * case.
 */
#include "IniFile.h"
#include "MakerServer.h"
#include "check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// The record's section for the caption "MERIDAX - Tallowby", whose MD5 is taken elsewhere.
const QString recordSection =
    u"SOFTWARE\\Microsoft\\VS\\ServiceModules\\76E67F7DBA194727AEC2DBABD35F4206\\Settings"_s;

// Builds a reply of four CRLF-separated lines: version, url, news, and result 1. The rows of
// reply_data show which changes to this shape the check rejects.
QString validReply(const QString& version, const QString& url = u"https://example.com/dl"_s)
{
    return u"<version>"_s + version + u"</version>\r\n<url>"_s + url +
           u"</url>\r\n<news>none</news>\r\n<result>1</result>\r\n"_s;
}

// A script entry with "close" set. In attempts() it makes an attempt fail, so the check moves on
// to http.
QJsonObject dropped()
{
    return {{u"close"_s, true}};
}

// A script entry with "hang" set. Two of these keep both attempts unanswered until the request
// time-out.
QJsonObject hanging()
{
    return {{u"hang"_s, true}};
}

} // namespace

// The whole update check against a local stand-in of the maker's server.
class TestCheck : public QObject
{
    Q_OBJECT

    MakerServer server;
    // Replaced in init(), which deletes the previous temporary folder and its record, so every
    // test starts with no record file.
    std::unique_ptr<QTemporaryDir> m_state;
    // Replaced in init() so that flags, counters and error text from an earlier test cannot leak
    // into the next one.
    std::unique_ptr<UpdateCheckResults> m_results;

    QString recordPath() const { return m_state->filePath(u"update-state.ini"_s); }
    // Opens a new TIniFile on every call, so it sees what the check wrote to disk. It returns
    // "<absent>" for a missing key, and the tests compare against that text.
    QString stored(const QString& name) const
    {
        return TIniFile(recordPath()).ReadString(recordSection, name, u"<absent>"_s);
    }
    // Seeds the record before a run, for example ShowUpdate=0 to turn notices off.
    void store(const QString& name, const QString& value)
    {
        TIniFile(recordPath()).WriteString(recordSection, name, value);
    }

    UpdateCheckEnvironment environment(const QString& version = u"1.7"_s) const
    {
        UpdateCheckEnvironment check;
        check.Caption = u"MERIDAX - Tallowby"_s;
        check.VersionText = version;
        check.CheckAddress = server.httpsBase().mid(8) + u"/php/check2.php"_s;
        check.RecordPath = recordPath();
        // Two seconds keeps failing attempts short; the hanging-server test lowers it to 500 ms.
        check.requestTimeout = 2000;
        check.getOSDescription = [] {
            return u"Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"_s;
        };
        check.getLocaleCode = [] { return u"de-DE"_s; };
        check.readMachineId = [] { return u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_s; };
        // This text is what LastUpdateInform holds after a run that wants the pop-up.
        check.today = [] { return u"17.12.26"_s; };
        return check;
    }

    // RunUpdateCheck returns only when the check is finished, so UpdateCheckDone must already be
    // set here. A failed QVERIFY returns from run() only; the calling test carries on but is
    // already marked failed.
    void run(const UpdateCheckEnvironment& check)
    {
        RunUpdateCheck(check, *m_results);
        QVERIFY(m_results->UpdateCheckDone);
    }

private slots:
    // Runs once, so every test shares one server process and one port.
    void initTestCase() { QVERIFY2(server.startTrusted(), qPrintable(server.errorString())); }

    void init()
    {
        m_state = std::make_unique<QTemporaryDir>();
        m_results = std::make_unique<UpdateCheckResults>();
    }

    // A fresh record gives howmany=1. A reply offering 1.8 against the running 1.7 wants the
    // pop-up, and the record keeps the offered version, the date and the installed version.
    void sendsTheFieldsInOrderAndWantsThePopUp()
    {
        server.script({MakerServer::reply(200, validReply(u"1.8"_s))});
        run(environment());
        const QList<QJsonObject> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0][u"scheme"_s].toString(), u"https"_s);
        QCOMPARE(requests[0][u"path"_s].toString(), u"/php/check2.php"_s);
        QCOMPARE(MakerServer::formFields(requests[0]),
                 QStringList(
                     {u"cmd=check"_s, u"appname=MERIDAX - Tallowby"_s, u"version=1.7"_s,
                      u"os=Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"_s,
                      u"local=de-DE"_s, u"guid=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_s,
                      u"howmany=1"_s}));
        QCOMPARE(m_results->CheckErrors, QString());
        QVERIFY(m_results->ShowNewVersion);
        QCOMPARE(m_results->NewVersion, u"1.8"_s);
        QCOMPARE(m_results->NewVersionURL, u"https://example.com/dl"_s);
        QCOMPARE(stored(u"CurrentVersion"_s), u"1.8"_s);
        QVERIFY(stored(u"CurrentURL"_s) != u"https://example.com/dl"_s); // kept scrambled
        QCOMPARE(stored(u"LastUpdateInform"_s), u"17.12.26"_s);
        QCOMPARE(stored(u"InstalledVersion"_s), u"1.7"_s);
    }

    // Lets the check use the real machine-id reader and then searches the posted body, ignoring
    // case, for the raw id. The test is skipped where the file cannot be opened.
    void theRawMachineIdNeverLeaves()
    {
        QFile machineId(u"/etc/machine-id"_s);
        if (!machineId.open(QIODevice::ReadOnly))
            QSKIP("this machine has no /etc/machine-id");
        const QByteArray raw = machineId.readAll().trimmed();
        server.script({MakerServer::reply(200, validReply(u"1.7"_s))});
        UpdateCheckEnvironment check = environment();
        check.readMachineId = UpdateCheckEnvironment().readMachineId; // the real one
        run(check);
        const QList<QJsonObject> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(!requests[0][u"body"_s].toString().contains(QString::fromLatin1(raw),
                                                            Qt::CaseInsensitive));
    }

    // Runs three times against the same record: 1.7, 1.7, then 1.8. howmany, the last field sent,
    // counts 1 then 2 for the same version and starts again at 1 when the version changes.
    void runCounterNumbersTheRunsOfAVersion()
    {
        QStringList sent;
        for (const QString& version : {u"1.7"_s, u"1.7"_s, u"1.8"_s}) {
            server.script({MakerServer::reply(200, validReply(u"1.8"_s))});
            run(environment(version));
            const QStringList fields = MakerServer::formFields(server.requests().value(0));
            // value() gives an empty text when a run posted nothing, so a missing request shows up
            // as a mismatch instead of an out-of-range access.
            sent << fields.value(fields.size() - 1);
        }
        QCOMPARE(sent, QStringList({u"howmany=1"_s, u"howmany=2"_s, u"howmany=1"_s}));
        QCOMPARE(stored(u"HowMany"_s), u"1"_s);
        QCOMPARE(stored(u"InstalledVersion"_s), u"1.8"_s);
    }

    // The ShowUpdate value in the record decides what happens. Absent, or not a number, acts as 1:
    // ask and pop up. 0 sends nothing. 2 asks but wants no pop-up.
    void showUpdate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("popUp");
        QTest::newRow("absent: asks and wants the pop-up") << QString() << 1 << true;
        QTest::newRow("0: sends nothing") << u"0"_s << 0 << false;
        QTest::newRow("2: asks but wants nothing") << u"2"_s << 1 << false;
        QTest::newRow("not a number counts as 1") << u"yes"_s << 1 << true;
    }

    void showUpdate()
    {
        QFETCH(QString, stored);
        QFETCH(int, requests);
        QFETCH(bool, popUp);
        // A null QString in the first row means the key is left out entirely, which is not the
        // same as writing an empty value.
        if (!stored.isNull())
            store(u"ShowUpdate"_s, stored);
        server.script({MakerServer::reply(200, validReply(u"1.8"_s))});
        run(environment());
        QCOMPARE(server.requests().size(), requests);
        QCOMPARE(m_results->ShowNewVersion, popUp);
        // this-> is needed because QFETCH declared a local named stored that hides the member
        // function.
        QCOMPARE(this->stored(u"HowMany"_s), u"1"_s); // counted whether or not it asks
        QCOMPARE(this->stored(u"LastUpdateInform"_s), popUp ? u"17.12.26"_s : u"<absent>"_s);
    }

    // Kept read-only, the record still says that notices are off: nothing is asked.
    void readOnlyRecordIsStillRead()
    {
        store(u"ShowUpdate"_s, u"0"_s);
        // Makes the record readable only, so the check can read ShowUpdate but cannot write to the
        // record.
        QVERIFY(QFile::setPermissions(recordPath(), QFile::ReadOwner));
        server.script({MakerServer::reply(200, validReply(u"1.8"_s))});
        run(environment());
        // Write access comes back before the comparisons, so it is restored even when a comparison
        // fails and returns early.
        QFile::setPermissions(recordPath(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(m_results->ShowUpdate, 0);
        // A set Record shows the record was opened even though it could not be written.
        QVERIFY(m_results->Record);
    }

    // Copies that start together each count their run: none of the counts is lost, and no two
    // runs get the same number.
    void runsCountedTogetherLoseNone()
    {
        // Four threads of 40 runs each must hand out the numbers 1 to 160, each exactly once.
        constexpr int Copies = 4;
        constexpr int RunsEach = 40;
        // Gives the record the version the threads count, so CountRun keeps counting instead of
        // starting again at 1.
        store(u"InstalledVersion"_s, u"1.7"_s);
        std::vector<QList<qint64>> numbers(Copies);
        std::vector<std::thread> copies;
        for (int copy = 0; copy < Copies; ++copy) {
            copies.emplace_back([this, &numbers, copy] {
                // Each thread opens its own TRegIniFile on the same file, so the counting must
                // hold across separate handles, not only within one object.
                const auto record = TRegIniFile::Open(
                    recordPath(), UpdateRecordKey(u"76E67F7DBA194727AEC2DBABD35F4206"_s));
                UpdateCheckResults results;
                for (int run = 0; run < RunsEach; ++run)
                    numbers[copy] << CountRun(record.get(), u"1.7"_s, results);
            });
        }
        for (std::thread& copy : copies)
            copy.join();
        QList<qint64> all;
        for (const QList<qint64>& some : numbers)
            all << some;
        // Sorting removes the effect of how the threads interleaved. A repeated or lost count then
        // makes the list differ from 1..160.
        std::sort(all.begin(), all.end());
        QList<qint64> expected;
        for (int n = 1; n <= Copies * RunsEach; ++n)
            expected << n;
        QCOMPARE(all, expected);
        QCOMPARE(stored(u"HowMany"_s), QString::number(Copies * RunsEach));
    }

    // Only a version that differs from the running one wants the pop-up. "1.8 beta", "1.7 "
    // (stored trimmed as "1.7") and text with a NUL do not. Missing url tags leave the URL empty,
    // and result 0 is still accepted. An ERROR line, fewer than four lines, or a result other than
    // 0 or 1 gives INVALIDSERVERRESPONSE and stores no version.
    void reply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("popUp");
        QTest::addColumn<QString>("currentVersion");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("errors");
        QTest::newRow("the running version") << validReply(u"1.7"_s) << false << u"1.7"_s
                                             << u"https://example.com/dl"_s << QString();
        QTest::newRow("an older version counts")
            << validReply(u"1.6"_s) << true << u"1.6"_s << u"https://example.com/dl"_s << QString();
        QTest::newRow("a version with words") << validReply(u"1.8 beta"_s) << false << u"1.8 beta"_s
                                              << u"https://example.com/dl"_s << QString();
        QTest::newRow("a blank after the running version is no number")
            << validReply(u"1.7 "_s) << false << u"1.7"_s << u"https://example.com/dl"_s
            << QString();
        // The _s literal takes its length from the literal, so the NUL and " beta" stay in the
        // text.
        QTest::newRow("a NUL does not end the number")
            << validReply(u"1.8\0 beta"_s) << false << u"1.8\0 beta"_s
            << u"https://example.com/dl"_s << QString();
        QTest::newRow("no url tags")
            << u"<version>1.8</version>\nhttps://example.com/dl\n\n<result>0</result>"_s << true
            << u"1.8"_s << QString() << QString();
        QTest::newRow("ERROR") << u"ERROR\n<url>x</url>\n\n<result>1</result>"_s << false
                               << u"<absent>"_s << QString() << u"INVALIDSERVERRESPONSE"_s;
        QTest::newRow("fewer than four lines")
            << u"<version>1.8</version>\n<url>x</url>\n<result>1</result>"_s << false
            << u"<absent>"_s << QString() << u"INVALIDSERVERRESPONSE"_s;
        QTest::newRow("result other than 0 or 1")
            << u"<version>1.8</version>\n<url>x</url>\n\n<result>2</result>"_s << false
            << u"<absent>"_s << QString() << u"INVALIDSERVERRESPONSE"_s;
    }

    void reply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, popUp);
        QFETCH(QString, currentVersion);
        QFETCH(QString, url);
        QFETCH(QString, errors);
        server.script({MakerServer::reply(200, reply)});
        run(environment());
        QCOMPARE(m_results->ShowNewVersion, popUp);
        QCOMPARE(stored(u"CurrentVersion"_s), currentVersion);
        QCOMPARE(m_results->NewVersionURL, url);
        QCOMPARE(m_results->CheckErrors, errors);
        // Only rows without a pop-up are checked here; for them the date must stay unwritten.
        if (!popUp)
            QCOMPARE(stored(u"LastUpdateInform"_s), u"<absent>"_s);
    }

    // The first run stores URL "a". The second run's connection is dropped, yet it still reports
    // "a", taken from the record, while CheckFailed is set.
    void storedAddressIsTheStartingOne()
    {
        server.script({MakerServer::reply(200, validReply(u"1.8"_s, u"https://example.com/a"_s))});
        run(environment());
        server.script({dropped()});
        run(environment());
        QCOMPARE(m_results->NewVersionURL, u"https://example.com/a"_s);
        QVERIFY(m_results->CheckFailed);
    }

    // https is tried first. http is tried only when https gets no reply, and errors from a failed
    // https attempt are cleared if http answers. A 404 that carries a body counts as a reply, is
    // rejected as invalid, and leads to no http attempt.
    void attempts_data()
    {
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<QStringList>("schemes");
        QTest::addColumn<bool>("popUp");
        QTest::addColumn<QString>("errorsStart");
        QTest::newRow("https fails, http answers: errors forgotten")
            << QJsonArray{dropped(), MakerServer::reply(200, validReply(u"1.8"_s))}
            << QStringList{u"https"_s, u"http"_s} << true << QString();
        QTest::newRow("both fail")
            << QJsonArray{dropped(), dropped()} << QStringList{u"https"_s, u"http"_s} << false
            << u"HTTPS Response:\r"_s;
        QTest::newRow("https 404 is the reply, no http attempt")
            << QJsonArray{MakerServer::reply(404, u"<html>\nnot\nhere\n</html>"_s),
                          MakerServer::reply(200, validReply(u"1.8"_s))}
            << QStringList{u"https"_s} << false << u"INVALIDSERVERRESPONSE"_s;
    }

    void attempts()
    {
        QFETCH(QJsonArray, replies);
        QFETCH(QStringList, schemes);
        QFETCH(bool, popUp);
        QFETCH(QString, errorsStart);
        server.script(replies);
        run(environment());
        QCOMPARE(server.schemes(), schemes);
        QCOMPARE(m_results->ShowNewVersion, popUp);
        QVERIFY2(m_results->CheckErrors.startsWith(errorsStart),
                 qPrintable(m_results->CheckErrors));
        QCOMPARE(m_results->CheckFailed, !errorsStart.isEmpty());
        // When both attempts fail, both responses are kept, with the http part joined to the https
        // part by two CRs.
        if (schemes.size() == 2 && !popUp)
            QVERIFY2(m_results->CheckErrors.contains(u"\r\rHTTP Response:\r"_s),
                     qPrintable(m_results->CheckErrors));
    }

    // A locale that cannot be read drops the local= field. A record that cannot be opened, because
    // a folder sits where the file would be, still lets the request go out. In both cases the
    // recorded error keeps the reply from being used.
    void failuresBeforeTheRequest_data()
    {
        QTest::addColumn<bool>("localeFails");
        QTest::addColumn<bool>("recordFails");
        QTest::addColumn<QString>("errors");
        QTest::newRow("locale") << true << false << u"Error: LocaleName2 problem!"_s;
        QTest::newRow("record") << false << true << u"Error: Registry open problem!"_s;
    }

    // Recorded before a successful first attempt, they keep its reply from being used.
    void failuresBeforeTheRequest()
    {
        QFETCH(bool, localeFails);
        QFETCH(bool, recordFails);
        QFETCH(QString, errors);
        UpdateCheckEnvironment check = environment();
        if (localeFails)
            check.getLocaleCode = []() -> QString { throw Error(u"no locale"_s); };
        if (recordFails)
            QVERIFY(QDir().mkpath(recordPath())); // a folder where the file would be
        server.script({MakerServer::reply(200, validReply(u"1.8"_s))});
        run(check);
        const QList<QJsonObject> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(MakerServer::formFields(requests[0]).filter(u"local="_s).size(),
                 localeFails ? 0 : 1);
        QCOMPARE(m_results->CheckErrors, errors);
        QVERIFY(!m_results->ShowNewVersion);
        QCOMPARE(m_results->NewVersion, QString());
    }

    // Text that is only blanks or control characters adds nothing. Other texts are joined by
    // "\r\r" with their own spaces kept, so trimming only decides whether a text counts as empty.
    void addCheckError_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("errors");
        QTest::newRow("blanks and control characters change nothing")
            << QStringList{u" \t\r\n\x01"_s} << QString();
        QTest::newRow("two joined by two CRs")
            << QStringList{u" first "_s, u"second"_s} << u" first \r\rsecond"_s;
    }

    void addCheckError()
    {
        QFETCH(QStringList, added);
        QFETCH(QString, errors);
        for (const QString& text : added)
            m_results->AddCheckError(text);
        QCOMPARE(m_results->CheckErrors, errors);
        // CheckFailed follows whether any error text was kept.
        QCOMPARE(m_results->CheckFailed, !errors.isEmpty());
    }

    // On its own thread, against a server that never answers: the check ends within its
    // bound, and the thread it was started from keeps its pace meanwhile.
    void hangingServerNeitherHangsTheCheckNorTheCaller()
    {
        server.script({hanging(), hanging()});
        UpdateCheckEnvironment check = environment();
        check.requestTimeout = 500;
        // A 50 ms timer on this thread stores the longest gap between its ticks.
        // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it waits, so the timer keeps firing.
        // A gap of a second or more would mean this thread was blocked.
        QElapsedTimer sinceTick;
        qint64 largestGap = 0;
        QTimer ticks;
        ticks.callOnTimeout([&] { largestGap = std::max(largestGap, sinceTick.restart()); });
        sinceTick.start();
        ticks.start(50);
        // Made const and kept until the end of the test, so the checker outlives the waiting
        // below.
        const TChecker checker(check, *m_results);
        // Two attempts of at most twice the time-out each, and room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(m_results->UpdateCheckDone.load(), 8000);
        QVERIFY2(largestGap < 1000, qPrintable(QString::number(largestGap)));
        // The http part of the error text shows the second attempt also ran and ended.
        QVERIFY(m_results->CheckErrors.contains(u"HTTP Response:\r"_s));
    }
};

// Creates a QCoreApplication with no GUI, which the timer and the QTRY wait need in order to run
// events.
QTEST_GUILESS_MAIN(TestCheck)
#include "TestCheck.moc"
