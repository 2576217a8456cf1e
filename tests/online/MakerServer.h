#pragma once

#include "Exchange.h"
#include "ExtraAuthority.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

// The maker's web server, stood in for by maker_server.py on a loopback port that speaks https
// and plain http alike. A test scripts the replies to its coming requests and reads back what
// each request carried. Link the target maker_server_fixture to use it.
//
//     MakerServer server;                      // a member of the test class
//     QVERIFY2(server.start(), qPrintable(server.errorString()));   // in initTestCase
//     SetExtraCertificateAuthority(MakerServer::caFile());
//     server.script({MakerServer::reply(200, u"<result>1</result>"_s)});
//     PostRequest(server.httpsBase() + u"/php/check2.php"_s, fields, 5000);
//     QCOMPARE(MakerServer::formFields(server.requests().at(0)), fields);
class MakerServer
{
public:
    MakerServer() = default;
    MakerServer(const MakerServer&) = delete;
    MakerServer& operator=(const MakerServer&) = delete;
    ~MakerServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Starts the server and waits until it listens; on failure errorString() says why.
    bool start()
    {
        if (!m_state.isValid())
            return fail(QStringLiteral("no state folder: ") + m_state.errorString());
        const QString certificates = QStringLiteral(MAKER_SERVER_CERTIFICATES);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MAKER_SERVER_PYTHON),
                        {QStringLiteral(MAKER_SERVER_SCRIPT), QStringLiteral("--state"),
                         m_state.path(), QStringLiteral("--certificate"),
                         certificates + QStringLiteral("/server.pem"), QStringLiteral("--key"),
                         certificates + QStringLiteral("/server-key.pem")});
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return fail(QStringLiteral("the server did not start: ") + m_process.errorString());
        }
        bool ok = false;
        m_port = m_process.readLine().trimmed().toInt(&ok);
        return ok ? true : fail(QStringLiteral("the server printed no port"));
    }
    QString errorString() const { return m_error; }

    // start() for tests that post to the server: requests then trust its certificate
    // authority, as a build made for the test server does, and go through the helper the
    // build made (a test program does not lie beside it, as the program does).
    bool startTrusted()
    {
        SetExtraCertificateAuthority(caFile());
        SetExchangeHelper(QStringLiteral(EXCHANGE_HELPER));
        return start();
    }

    QString httpsBase() const { return QStringLiteral("https://localhost:%1").arg(m_port); }
    QString httpBase() const { return QStringLiteral("http://localhost:%1").arg(m_port); }
    // The certificate authority that signed the server's certificate.
    static QString caFile() { return QStringLiteral(MAKER_SERVER_CERTIFICATES "/ca.pem"); }

    // The replies to the coming requests, one per request in order (see maker_server.py for
    // what a reply may say). Forgets the requests recorded so far.
    void script(const QJsonArray& replies)
    {
        QFile::remove(statePath(QStringLiteral("requests.jsonl")));
        QSaveFile file(statePath(QStringLiteral("script.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(replies).toJson());
        QVERIFY(file.commit());
    }

    static QJsonObject reply(int status, const QString& body, const QJsonObject& headers = {})
    {
        return {{QStringLiteral("status"), status},
                {QStringLiteral("body"), body},
                {QStringLiteral("headers"), headers}};
    }
    static QJsonObject redirect(const QString& location)
    {
        return reply(302, QStringLiteral("moved"), {{QStringLiteral("Location"), location}});
    }

    // Each request since the last script(), as the server recorded it: scheme, method, path,
    // headers (lower-case names), body and form.
    QList<QJsonObject> requests() const
    {
        QFile file(statePath(QStringLiteral("requests.jsonl")));
        QList<QJsonObject> recorded;
        if (!file.open(QIODevice::ReadOnly))
            return recorded;
        while (!file.atEnd())
            recorded.append(QJsonDocument::fromJson(file.readLine()).object());
        return recorded;
    }
    QStringList schemes() const
    {
        QStringList schemes;
        for (const QJsonObject& request : requests())
            schemes.append(request[QStringLiteral("scheme")].toString());
        return schemes;
    }

    // A request's form fields as "name=value" texts, in the order they arrived.
    static QStringList formFields(const QJsonObject& request)
    {
        QStringList fields;
        for (const QJsonValue pair : request[QStringLiteral("form")].toArray())
            fields.append(pair[0].toString() + u'=' + pair[1].toString());
        return fields;
    }

private:
    bool fail(const QString& error)
    {
        m_error = error;
        return false;
    }
    QString statePath(const QString& name) const { return m_state.filePath(name); }

    QTemporaryDir m_state;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
