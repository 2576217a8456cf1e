/*
 * Tests PostRequest, which posts form fields as url-encoded text and returns the reply text or
 * throws a RequestError. It runs against a MakerServer that answers as each test scripts it and
 * records each request's method, path, scheme, headers and body. Lowercase "https" takes its own
 * branch: it asks to close the connection, declares UTF-8, returns error pages as replies, follows
 * redirects only to https and reads undeclared text as UTF-8. Any other spelling takes the http
 * branch. The exchange itself runs in a helper program; tests that swap the helper or the extra
 * certificate authority restore them through qScopeGuard, so later tests see the usual setup.
 */
#include "ExtraAuthority.h"
#include "MakerServer.h"
#include "PostRequest.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Generous for exchanges expected to succeed; the timing test uses its own shorter value.
constexpr int timeoutMs = 5000;
const QString path = u"/php/check2.php"_s;
} // namespace

class TestPostRequest : public QObject
{
    Q_OBJECT

    MakerServer server;

    // "HTTPS" reaches the same server port with a capital scheme, which shows that the scheme is
    // compared by exact spelling.
    QString base(const QString& scheme) const
    {
        if (scheme == u"https")
            return server.httpsBase();
        if (scheme == u"HTTPS")
            return server.httpsBase().replace(u"https"_s, u"HTTPS"_s);
        return server.httpBase();
    }

    // The message of the RequestError that posting to the address raises, or a failure.
    static QString failureOf(const QString& address, int timeout = timeoutMs)
    {
        // qFail records the failure but does not leave the function, so the empty string returned
        // below also makes the caller's checks fail.
        try {
            const QString reply = PostRequest(address, {u"cmd=check"_s}, timeout);
            QTest::qFail(qPrintable(u"no error; the reply was: "_s + reply.left(80)), __FILE__,
                         __LINE__);
        } catch (const RequestError& error) {
            return error.message();
        }
        return QString();
    }

private slots:
    void initTestCase() { QVERIFY2(server.startTrusted(), qPrintable(server.errorString())); }

    // Expected body from Python's urllib.parse.urlencode of the same pairs.
    void encodesTheFormOnTheWire()
    {
        // Each test scripts the server's next replies before it posts.
        server.script({MakerServer::reply(200, u"fine"_s)});
        // Traced against the expected body: spaces become "+", "x=y+z" becomes x%3Dy%2Bz because
        // only the first "=" splits the name, "e" is sent as "e=", "~" stays as it is, and the
        // non-ASCII letters go as percent-encoded UTF-8 bytes.
        const QStringList fields = {
            u"a=fish & chips"_s, u"b=x=y+z"_s, u"c=Gr\u00fc\u00dfe"_s, u"d="_s, u"e"_s,
            u"f g=1~2*3\r\n"_s};
        QCOMPARE(PostRequest(server.httpsBase() + path, fields, timeoutMs), u"fine"_s);
        const QList<QJsonObject> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0][u"method"_s].toString(), u"POST"_s);
        QCOMPARE(requests[0][u"path"_s].toString(), path);
        QCOMPARE(requests[0][u"body"_s].toString(),
                 u"a=fish+%26+chips&b=x%3Dy%2Bz&c=Gr%C3%BC%C3%9Fe&d=&e=&f+g=1~2%2A3%0D%0A"_s);
    }

    void fieldsArriveIntactAndInOrder_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("https") << u"https"_s;
        QTest::newRow("http") << u"http"_s;
    }

    void fieldsArriveIntactAndInOrder()
    {
        QFETCH(QString, scheme);
        server.script({MakerServer::reply(200, u"fine"_s)});
        // Covers empty values, an empty name, and "&", "=", "+", "%", line breaks and a character
        // outside the BMP; formFields parses the body back, so each one must arrive identical and
        // in place.
        const QStringList fields = {u"cmd=check"_s,
                                    u"appname=MERIDAX - Tallowby"_s,
                                    u"amp=a&b&&"_s,
                                    u"eq==a=b="_s,
                                    u"plus=+1 + 1+"_s,
                                    u"lines=one\r\ntwo\nthree\r"_s,
                                    u"percent=100%25%"_s,
                                    u"text=Gr\u00fc\u00dfe \u2713 \U0001F600"_s,
                                    u"empty="_s,
                                    u"=no name"_s,
                                    u"guid="_s};
        PostRequest(base(scheme) + path, fields, timeoutMs);
        const QList<QJsonObject> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        // The recorded scheme shows that the request used the branch asked for.
        QCOMPARE(requests[0][u"scheme"_s].toString(), scheme);
        QCOMPARE(MakerServer::formFields(requests[0]), fields);
    }

    void headersOfEachBranch_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("contentType");

        const QString plainType = u"application/x-www-form-urlencoded"_s;
        QTest::newRow("https asks to close and declares UTF-8")
            << u"https"_s << u"close"_s << plainType + u"; charset=utf-8"_s;
        QTest::newRow("http adds nothing") << u"http"_s << QString() << plainType;
        // Only lowercase "https" selects the https branch, so this row gets the http headers.
        QTest::newRow("capital HTTPS is the http branch") << u"HTTPS"_s << QString() << plainType;
    }

    void headersOfEachBranch()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, connection);
        QFETCH(QString, contentType);
        server.script({MakerServer::reply(200, u"fine"_s)});
        PostRequest(base(scheme) + path, {u"cmd=check"_s}, timeoutMs);
        const QList<QJsonObject> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject headers = requests[0][u"headers"_s].toObject();
        QCOMPARE(headers[u"connection"_s].toString(), connection);
        QCOMPARE(headers[u"content-type"_s].toString(), contentType);
        QVERIFY(!headers.contains(u"expect"_s));
    }

    void errorStatusByBranch_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");

        // Over https an error page is returned as the reply; over http it throws, with the status
        // number in the message.
        QTest::newRow("https 404 returns its body") << u"https"_s << 404 << false;
        QTest::newRow("https 500 returns its body") << u"https"_s << 500 << false;
        QTest::newRow("http 404 fails") << u"http"_s << 404 << true;
        QTest::newRow("http 500 fails") << u"http"_s << 500 << true;
        QTest::newRow("capital HTTPS 404 fails as http does") << u"HTTPS"_s << 404 << true;
    }

    void errorStatusByBranch()
    {
        QFETCH(QString, scheme);
        QFETCH(int, status);
        QFETCH(bool, fails);
        const QString page = u"<html>not here</html>"_s;
        server.script({MakerServer::reply(status, page)});
        if (fails)
            QVERIFY(failureOf(base(scheme) + path).contains(QString::number(status)));
        else
            QCOMPARE(PostRequest(base(scheme) + path, {u"cmd=check"_s}, timeoutMs), page);
    }

    void redirections_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("schemes");

        QTest::newRow("https follows to https")
            << u"https"_s << u"https"_s << u"arrived"_s << QStringList{u"https"_s, u"https"_s};
        // Following a redirect to http is refused with an error, so the server sees only the first
        // request.
        QTest::newRow("https never follows to http")
            << u"https"_s << u"http"_s << QString() << QStringList{u"https"_s};
        // The http branch follows no redirect and returns the redirect's own body.
        QTest::newRow("http follows nothing")
            << u"http"_s << u"http"_s << u"moved"_s << QStringList{u"http"_s};
    }

    void redirections()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reply);
        QFETCH(QStringList, schemes);
        server.script({MakerServer::redirect(base(to) + u"/elsewhere"_s),
                       MakerServer::reply(200, u"arrived"_s)});
        // An empty reply column marks the row where an error is expected instead.
        if (reply.isEmpty())
            QVERIFY(!failureOf(base(from) + path).isEmpty());
        else
            QCOMPARE(PostRequest(base(from) + path, {u"cmd=check"_s}, timeoutMs), reply);
        QCOMPARE(server.schemes(), schemes);
    }

    void replySizeLimit_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("fails");

        // 1048576 bytes (1024 × 1024) is the largest reply accepted; one byte more fails with a
        // message naming the limit, on either branch.
        QTest::newRow("exactly 1 MiB arrives") << u"https"_s << 1048576 << false;
        QTest::newRow("a byte over 1 MiB fails") << u"https"_s << 1048577 << true;
        QTest::newRow("2 MiB over http fails") << u"http"_s << 2097152 << true;
    }

    void replySizeLimit()
    {
        QFETCH(QString, scheme);
        QFETCH(int, size);
        QFETCH(bool, fails);
        // The scripted size gives a body of that many "x" characters, which is what the success
        // branch compares against.
        server.script({QJsonObject{{u"size"_s, size}}});
        if (fails)
            QVERIFY(failureOf(base(scheme) + path).contains(u"larger than 1048576 bytes"_s));
        else
            QCOMPARE(PostRequest(base(scheme) + path, {}, timeoutMs), QString(size, u'x'));
    }

    // Connecting may take the time-out, the whole exchange twice that; four times is the
    // outer limit here, so that a slow machine does not fail a correct bound.
    void failuresEndWithinTheBound_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");

        const QJsonObject hang{{u"hang"_s, true}};
        // This server keeps sending a little at a time and still must fail as timed out within the
        // bound.
        const QJsonObject trickle{{u"trickle"_s, 300}, {u"body"_s, QString(50, u'x')}};
        const QJsonObject close{{u"close"_s, true}};
        QTest::newRow("hanging server, https") << u"https"_s << hang << u"timed out"_s;
        QTest::newRow("hanging server, http") << u"http"_s << hang << u"timed out"_s;
        QTest::newRow("trickling server, https") << u"https"_s << trickle << u"timed out"_s;
        QTest::newRow("trickling server, http") << u"http"_s << trickle << u"timed out"_s;
        QTest::newRow("dropped connection") << u"https"_s << close << u"Empty reply"_s;
    }

    void failuresEndWithinTheBound()
    {
        QFETCH(QString, scheme);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, message);
        // With 500 ms the bound checked below is 4 × 500 = 2000 ms.
        const int timeout = 500;
        server.script({reply});
        QElapsedTimer elapsed;
        elapsed.start();
        const QString failure = failureOf(base(scheme) + path, timeout);
        QVERIFY2(elapsed.elapsed() < 4 * timeout, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(failure.contains(message), qPrintable(failure));
    }

    void decodesByTheDeclaredCharset_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("text");

        const QString grusse = u"Gr\u00fc\u00dfe"_s;
        QTest::newRow("https, declared ISO-8859-1")
            << u"https"_s << u"text/plain; charset=iso-8859-1"_s << u"iso-8859-1"_s << grusse;
        QTest::newRow("http, declared ISO-8859-1 in quotes")
            << u"http"_s << u"text/plain;charset=\"ISO-8859-1\""_s << u"iso-8859-1"_s << grusse;
        QTest::newRow("https, none declared: UTF-8")
            << u"https"_s << u"text/plain"_s << u"utf-8"_s << grusse;
        QTest::newRow("http, declared UTF-8")
            << u"http"_s << u"text/html; charset=UTF-8"_s << u"utf-8"_s << grusse;
        // Over http with no declared charset, each byte becomes one character, so the two UTF-8
        // bytes of each letter read as two characters.
        QTest::newRow("http, none declared: a character per byte")
            << u"http"_s << u"text/plain"_s << u"utf-8"_s << u"Gr\u00c3\u00bc\u00c3\u009fe"_s;
        // An unknown charset falls back to UTF-8 on https.
        QTest::newRow("https, unknown charset: UTF-8")
            << u"https"_s << u"text/plain; charset=no-such-set"_s << u"utf-8"_s << grusse;
    }

    void decodesByTheDeclaredCharset()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, contentType);
        QFETCH(QString, encoding);
        QFETCH(QString, text);
        QJsonObject reply =
            MakerServer::reply(200, u"Gr\u00fc\u00dfe"_s, {{u"Content-Type"_s, contentType}});
        // Sets how the server encodes the body's bytes, apart from the declared header, so the two
        // can disagree.
        reply[u"encoding"_s] = encoding;
        server.script({reply});
        QCOMPARE(PostRequest(base(scheme) + path, {}, timeoutMs), text);
    }

    void untrustedCertificateFails()
    {
        const auto restore =
            qScopeGuard([] { SetExtraCertificateAuthority(MakerServer::caFile()); });
        // Without the extra authority, the server's certificate cannot be verified: the exchange
        // must fail naming the certificate, before any request reaches the server.
        SetExtraCertificateAuthority(QString());
        server.script({MakerServer::reply(200, u"fine"_s)});
        const QString failure = failureOf(server.httpsBase() + path);
        QVERIFY2(failure.contains(u"certificate"_s), qPrintable(failure));
        QVERIFY(server.requests().isEmpty());
    }

    // A helper that cannot be started, dies or answers anything but a whole answer fails the
    // exchange as an unreachable server does: a RequestError naming the cause, and the same
    // again at the next attempt.
    void brokenHelperFailsTheExchange_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");

        QTest::newRow("no helper there") << QString() << u"Cannot start the exchange helper"_s;
        QTest::newRow("dies mid-exchange")
            << u"head -c 5 >/dev/null; kill -9 $$"_s << u"ended abnormally"_s;
        QTest::newRow("answers an HTTP reply instead of a frame")
            << u"cat >/dev/null; printf 'HTTP/1.1 200 OK\\r\\n\\r\\nfine'"_s << u"gave no answer"_s;
        QTest::newRow("answers a reply cut short")
            << u"cat >/dev/null; printf '5:reply,0:,4:fin'"_s << u"gave no answer"_s;
        // A whole answer has exactly three fields; a fourth is refused, just as the cut-short
        // "4:fin" above is.
        QTest::newRow("answers a reply with a field too many")
            << u"cat >/dev/null; printf '5:reply,0:,4:fine,0:,'"_s << u"gave no answer"_s;
        // The message carries the helper's exit status.
        QTest::newRow("ends without a word")
            << u"cat >/dev/null; exit 0"_s << u"gave no answer (exit status 0)"_s;
    }

    void brokenHelperFailsTheExchange()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString helper = folder.filePath(u"tallowby-exchange"_s);
        // A null script writes no file, so starting the helper itself fails.
        if (!script.isNull()) {
            QFile file(helper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script.toUtf8() + '\n');
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        const auto restore =
            qScopeGuard([] { SetExchangeHelper(QStringLiteral(EXCHANGE_HELPER)); });
        SetExchangeHelper(helper);
        // A second attempt must fail in the same way.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const QString failure = failureOf(server.httpsBase() + path);
            QVERIFY2(failure.contains(message), qPrintable(failure));
        }
    }

    // The exchange's libraries live in the helper only: after an exchange over https the
    // program has mapped neither libcurl nor a TLS library.
    void programMapsNoCurlOrTls()
    {
        server.script({MakerServer::reply(200, u"fine"_s)});
        QCOMPARE(PostRequest(server.httpsBase() + path, {u"cmd=check"_s}, timeoutMs), u"fine"_s);
        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        // Finding Qt Core mapped shows the maps text was really read, so the absence checks below
        // are not empty.
        QVERIFY(mapped.contains("libQt6Core"));
        for (const char* library : {"libcurl", "libssl", "libcrypto", "libgnutls", "libnghttp2"})
            QVERIFY2(!mapped.contains(library), library);
    }

    void unreadableAuthorityFileFails()
    {
        const auto restore =
            qScopeGuard([] { SetExtraCertificateAuthority(MakerServer::caFile()); });
        // The error must name the unreadable file, and no request may reach the server.
        SetExtraCertificateAuthority(MakerServer::caFile() + u".missing"_s);
        server.script({MakerServer::reply(200, u"fine"_s)});
        QVERIFY(failureOf(server.httpsBase() + path).contains(u".missing"_s));
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPostRequest)
#include "TestPostRequest.moc"
