/*
 * Tests the feedback path from the dialog's inputs to the server. TrimmedOfBlanks and FeedbackText
 * build the message, FeedbackFields lays out the form fields, and FeedbackDelivered judges the
 * server's answer. SendFeedback tries https and then http: once with a lambda that records each
 * call and fails the first ones on demand, and once against the MakerServer scripted by each row.
 * FeedbackDelivery makes the same attempts without blocking and reports a FeedbackOutcome through
 * its finished signal; its results are compared with the schemes and form fields the server
 * recorded.
 */
#include "FeedbackRequest.h"
#include "MakerServer.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
const QString path = u"/php/feedback.php"_s;

// The non-ASCII letters, "&", "=", "+" and CR LF make any encoding fault show as a changed field
// at the server.
const QStringList fields = {u"cmd=feedback"_s, u"feedback=Gr\u00fc\u00dfe & a=b+c\r\nline two"_s,
                            u"email=first.last+tag@example.com"_s};

// Scripts the server to close the connection without answering, which counts as a failed attempt.
QJsonObject dropped()
{
    return {{u"close"_s, true}};
}
} // namespace

// Lets the QSignalSpy arguments be read back as FeedbackOutcome through value<>().
Q_DECLARE_METATYPE(FeedbackOutcome)

class TestFeedbackRequest : public QObject
{
    Q_OBJECT

    MakerServer server;

    // Host, port and path, without a scheme: what the dialog keeps.
    QString feedbackAddress() const { return server.httpsBase().mid(8) + path; }

private slots:
    // Starts the server once for all the tests, and stops the run with the server's error text if
    // it cannot start.
    void initTestCase() { QVERIFY2(server.startTrusted(), qPrintable(server.errorString())); }

    void trimsBlanksAndControlsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");

        QTest::newRow("blanks, tabs and line breaks") << u" \t\r\n a b \r\n\t "_s << u"a b"_s;
        // Control characters at both ends, NUL included, go; only "a" stays.
        QTest::newRow("every control character") << u"\u0001\u001fa\u0000\u0007"_s << u"a"_s;
        // U+00A0 is kept, unlike QString::trimmed, which counts it as white space.
        QTest::newRow("no-break space is no blank") << u"\u00a0a\u00a0"_s << u"\u00a0a\u00a0"_s;
        QTest::newRow("blanks alone give empty") << u" \r\n\t"_s << QString();
        QTest::newRow("one character") << u"x"_s << u"x"_s;
    }

    void trimsBlanksAndControlsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(TrimmedOfBlanks(text), trimmed);
    }

    void buildsTheFeedbackText_data()
    {
        QTest::addColumn<bool>("likesIt");
        QTest::addColumn<bool>("dislikesIt");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");

        // The verdict is followed by a lone CR even when the memo is empty.
        QTest::newRow("like and an empty memo") << true << false << QString() << u"I like it!\r"_s;
        QTest::newRow("dislike and a text")
            << false << true << u"too green"_s << u"I dislike it!\rtoo green"_s;
        // With no choice and a memo of blanks only, the whole text is empty, with no separator.
        QTest::newRow("no choice, blanks and line breaks only")
            << false << false << u"  \r\n\r\n \t"_s << QString();
        QTest::newRow("no choice, surrounding blanks trimmed")
            << false << false << u"\r\n  nice clock \r\n"_s << u"nice clock"_s;
        // Only the ends of the memo are trimmed; the CR LF between its lines stays, while the
        // verdict is joined by a lone CR.
        QTest::newRow("CR LF between memo lines kept")
            << true << false << u" one\r\ntwo\r\n"_s << u"I like it!\rone\r\ntwo"_s;
    }

    void buildsTheFeedbackText()
    {
        QFETCH(bool, likesIt);
        QFETCH(bool, dislikesIt);
        QFETCH(QString, memo);
        QFETCH(QString, text);
        QCOMPARE(FeedbackText(likesIt, dislikesIt, memo), text);
    }

    void buildsTheFieldsInOrder_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("fields");

        // The order is cmd, appname, version, feedback, with the email field only last and only
        // when an address is given.
        const QStringList common = {u"cmd=feedback"_s, u"appname=MERIDAX - Tallowby"_s,
                                    u"version=1.7"_s, u"feedback=I like it!\rfine"_s};
        QTest::newRow("with an address last")
            << u"a@b.c"_s << common + QStringList{u"email=a@b.c"_s};
        // An empty address leaves the field out instead of sending "email=".
        QTest::newRow("no email field without an address") << QString() << common;
    }

    void buildsTheFieldsInOrder()
    {
        QFETCH(QString, email);
        QFETCH(QStringList, fields);
        QCOMPARE(FeedbackFields(u"MERIDAX - Tallowby"_s, u"1.7"_s, u"I like it!\rfine"_s, email),
                 fields);
    }

    void judgesTheReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("delivered");

        QTest::newRow("OK") << u"OK"_s << true;
        QTest::newRow("OK and CR LF") << u"OK\r\n"_s << true;
        QTest::newRow("OK and LF") << u"OK\n"_s << true;
        // A reply counts as delivered only if it is exactly "OK" once surrounding blanks and empty
        // lines are removed; case matters, and anything after it fails.
        QTest::newRow("blanks around") << u" OK "_s << true;
        QTest::newRow("empty lines before") << u"\r\n\nOK"_s << true;
        QTest::newRow("lower case") << u"ok"_s << false;
        QTest::newRow("full stop after") << u"OK."_s << false;
        QTest::newRow("a second line") << u"OK\nmore"_s << false;
        QTest::newRow("a second line after CR") << u"OK\rmore"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void judgesTheReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, delivered);
        QCOMPARE(FeedbackDelivered(reply), delivered);
    }

    // Any failure, not only RequestError, sends the next attempt or ends as not delivered.
    void triesHttpsThenHttpWithTheFeedbackTimeout_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("delivered");

        QTest::newRow("https answers") << 0 << true;
        QTest::newRow("https fails, http answers") << 1 << true;
        QTest::newRow("both fail") << 2 << false;
    }

    void triesHttpsThenHttpWithTheFeedbackTimeout()
    {
        QFETCH(int, failures);
        QFETCH(bool, delivered);
        QStringList calls;
        // Records each call's address, timeout and fields, and throws for the first "failures"
        // calls: with failures = 1, the https call throws and the http call returns "OK".
        const auto post = [&](const QString& address, const QStringList& fields, int timeoutMs) {
            calls.append(address + u' ' + QString::number(timeoutMs) + u' ' + fields.join(u'&'));
            if (calls.size() <= failures)
                throw std::runtime_error("refused");
            return u"OK"_s;
        };
        QCOMPARE(SendFeedback(u"example.com/f"_s, {u"a=1"_s, u"b=2"_s}, post), delivered);
        const QStringList expected = {u"https://example.com/f 3000 a=1&b=2"_s,
                                      u"http://example.com/f 3000 a=1&b=2"_s};
        // first(min(failures + 1, 2)): 0 failures gives one call, 1 gives two, and 2 still gives
        // two, since no third attempt follows.
        QCOMPARE(calls, expected.first(std::min(failures + 1, 2)));
    }

    void sendsToTheServer_data()
    {
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<QStringList>("schemes");
        QTest::addColumn<bool>("delivered");

        const QJsonObject ok = MakerServer::reply(200, u"OK\r\n"_s);
        QTest::newRow("https answers OK") << QJsonArray{ok} << QStringList{u"https"_s} << true;
        QTest::newRow("https dropped, http answers OK")
            << QJsonArray{dropped(), ok} << QStringList{u"https"_s, u"http"_s} << true;
        // A 404 page over https is an answer, not a failure, so no http attempt follows; the page
        // is not "OK", so it is not delivered.
        QTest::newRow("https 404 page is final")
            << QJsonArray{MakerServer::reply(404, u"<html>not here</html>"_s), ok}
            << QStringList{u"https"_s} << false;
        // "ERROR" is likewise a final answer that is not "OK".
        QTest::newRow("https ERROR is final") << QJsonArray{MakerServer::reply(200, u"ERROR"_s), ok}
                                              << QStringList{u"https"_s} << false;
        QTest::newRow("both dropped")
            << QJsonArray{dropped(), dropped()} << QStringList{u"https"_s, u"http"_s} << false;
    }

    void sendsToTheServer()
    {
        QFETCH(QJsonArray, replies);
        QFETCH(QStringList, schemes);
        QFETCH(bool, delivered);
        // Builds the fields through the same functions the dialog's text passes through.
        const QStringList fields =
            FeedbackFields(u"MERIDAX - Tallowby"_s, u"1.7"_s,
                           FeedbackText(true, false, u"Gr\u00fc\u00dfe & a=b+c\r\nline two"_s),
                           u"first.last+tag@example.com"_s);
        server.script(replies);
        QCOMPARE(SendFeedback(feedbackAddress(), fields), delivered);
        // The schemes of the requests the server received, in order, show how many attempts went
        // out.
        QCOMPARE(server.schemes(), schemes);
        for (const QJsonObject& request : server.requests()) {
            QCOMPARE(request[u"path"_s].toString(), path);
            QCOMPARE(MakerServer::formFields(request), fields);
        }
    }

    // The dialog's way: the same attempts and outcomes, while this thread's event loop runs on.
    void deliversWithoutWaiting_data() { sendsToTheServer_data(); }

    void deliversWithoutWaiting()
    {
        QFETCH(QJsonArray, replies);
        QFETCH(QStringList, schemes);
        QFETCH(bool, delivered);
        server.script(replies);
        // Sends the file-level fields directly, so the row checks delivery alone.
        FeedbackDelivery delivery(feedbackAddress(), fields);
        QSignalSpy finished(&delivery, &FeedbackDelivery::finished);
        delivery.start();
        // Nothing has finished right after start(), so start() returned before any answer.
        QVERIFY(finished.isEmpty());
        // wait() runs this thread's event loop for up to 20 s, which leaves room for both
        // attempts.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).value<FeedbackOutcome>(),
                 delivered ? FeedbackOutcome::Delivered : FeedbackOutcome::NotDelivered);
        QCOMPARE(server.schemes(), schemes);
        for (const QJsonObject& request : server.requests())
            QCOMPARE(MakerServer::formFields(request), fields);
        // Once its helper is gone and the events it left are handled, nothing can finish again.
        QTRY_VERIFY(RunningExchangeHelpers().isEmpty());
        // Handles any events queued when the helper ended; a second finished signal would show up
        // here.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
    }
};

// The GUI-less main provides the QCoreApplication whose event loop the signal spies wait on.
QTEST_GUILESS_MAIN(TestFeedbackRequest)
#include "TestFeedbackRequest.moc"
