#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// One exchange with a web server, performed by the exchange helper (tallowby-exchange) in a
// process of its own, so that the program itself never maps libcurl or the TLS library and can
// end an exchange at any moment. PostRequest() (PostRequest.h) waits for one on the calling
// thread; a window starts one and goes on with its events until finished() arrives.
//
// A helper that cannot be started, dies, or answers anything but a well-formed answer makes
// a failed exchange like an unreachable server does.
class ServerExchange : public QObject
{
    Q_OBJECT

public:
    explicit ServerExchange(QObject* parent = nullptr);
    // Kills a helper still at work; finished() then never comes.
    ~ServerExchange() override;

    // Starts the post (see PostRequest for what it sends and how). finished() follows once, from
    // the event loop of this object's thread, also when the helper cannot even be started.
    void start(const QString& address, const QStringList& fields, int timeoutMs);
    // For a thread without an event loop: returns once the exchange is over, which a helper that
    // overstays twice the time-out and some slack is killed to bring about.
    void waitForFinished();

    bool isFinished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }
    QString reply() const { return m_reply; }
    QString failure() const { return m_failure; }
    // The failure came from EndAllExchanges() rather than from the server or the helper.
    bool wasEnded() const { return m_ended; }
    // The helper's process id while it runs, else 0.
    qint64 helperId() const;

signals:
    void finished();

private:
    void helperFinished(int exitCode, bool crashed);
    void fail(const QString& message);
    void finish();
    void forget();

    QProcess* m_process = nullptr;
    bool m_secure = false;
    int m_timeoutMs = 0;
    bool m_starting = false;
    bool m_finished = false;
    bool m_succeeded = false;
    bool m_ended = false;
    bool m_overstayed = false;
    bool m_overflowed = false;
    QString m_reply;
    QString m_failure;
};

// Kills every helper still at work (its exchange fails) and fails every exchange started from
// now on at once, without starting a helper, for the rest of the run: after this no request
// leaves the program. From any thread.
void EndAllExchanges();

// The process ids of the helpers at work.
QList<qint64> RunningExchangeHelpers();

// The exchange helper that exchanges start: by default tallowby-exchange in the program's own
// folder; tests name another. Empty restores the default.
void SetExchangeHelper(const QString& path);
QString ExchangeHelper();
