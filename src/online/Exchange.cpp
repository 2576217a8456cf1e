/*
 * Runs each server request in its own helper process: start() writes a framed request to the
 * helper's input, and helperFinished() reads the framed answer from its output when the process
 * ends. A process-wide registry maps each exchange to its running helper, so that EndAllExchanges
 * can kill every helper and bar new ones. An overstay timer and a limit on the answer's size stop
 * a stuck or runaway helper. Each exchange reports its outcome exactly once through finished,
 * queued when that outcome is known inside start().
 */
#include "Exchange.h"

#include "ExchangeFrame.h"
#include "ExtraAuthority.h"
#include "FormBody.h"
#include "ReplyText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Beyond curl's own limit of twice the time-out: a helper still there by then is stuck.
constexpr int overstayMs = 5000;
// A reply of 1 MiB and its content type fit well within this; more is garbage.
constexpr qint64 maxAnswerBytes = 2 * qint64(exchange::maxFieldBytes);

// The path set by SetExchangeHelper; while it is empty, ExchangeHelper answers the default beside
// the program file.
std::mutex helperGuard;
QString helperPath;

// The helpers at work, by exchange, each with a process file descriptor when the kernel gives
// one, so that ending them can never hit a process that took over a reused id.
struct RunningHelper
{
    pid_t pid = 0;
    int pidfd = -1;
};
std::mutex registryGuard;
// Keyed by exchange, so each has at most one entry; forget() removes it when the exchange finishes
// or is destroyed.
std::map<const ServerExchange*, RunningHelper> running;
// Once set it is never cleared, and every later start() fails at once.
bool exchangesEnded = false;

bool ended()
{
    const std::lock_guard lock(registryGuard);
    return exchangesEnded;
}

void killHelper(const RunningHelper& helper)
{
#ifdef SYS_pidfd_send_signal
    // A pidfd signal reaches only the process the descriptor was opened for; without one, the
    // numeric id is the fallback.
    if (helper.pidfd >= 0) {
        syscall(SYS_pidfd_send_signal, helper.pidfd, SIGKILL, nullptr, 0);
        return;
    }
#endif
    kill(helper.pid, SIGKILL);
}

// Gives -1 when the call was not available at build time or fails at run time.
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

QByteArray requestBytes(const QString& address, const QStringList& fields, int timeoutMs)
{
    // Four fields in order: address, time-out in milliseconds, extra certificate authority file
    // name, and the encoded form fields.
    const std::string message =
        exchange::Frame({address.toUtf8().toStdString(), std::to_string(timeoutMs),
                         QFile::encodeName(ExtraCertificateAuthority()).toStdString(),
                         EncodeFormFields(fields).toStdString()});
    return QByteArray::fromStdString(message);
}

} // namespace

void SetExchangeHelper(const QString& path)
{
    const std::lock_guard lock(helperGuard);
    helperPath = path;
}

QString ExchangeHelper()
{
    {
        const std::lock_guard lock(helperGuard);
        if (!helperPath.isEmpty())
            return helperPath;
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tallowby-exchange");
}

// Holding the lock keeps a start() from registering between the flag and the loop; one that
// registers afterwards sees the flag and kills its own helper.
void EndAllExchanges()
{
    const std::lock_guard lock(registryGuard);
    exchangesEnded = true;
    for (const auto& [exchange, helper] : running)
        killHelper(helper);
}

QList<qint64> RunningExchangeHelpers()
{
    const std::lock_guard lock(registryGuard);
    QList<qint64> ids;
    for (const auto& [exchange, helper] : running)
        ids.append(helper.pid);
    return ids;
}

ServerExchange::ServerExchange(QObject* parent) : QObject(parent) {}

ServerExchange::~ServerExchange()
{
    // Disconnecting first keeps the kill's finished signal from reaching helperFinished during
    // destruction; the unbounded wait reaps the helper.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    forget();
}

qint64 ServerExchange::helperId() const
{
    return m_process && !m_finished ? m_process->processId() : 0;
}

void ServerExchange::start(const QString& address, const QStringList& fields, int timeoutMs)
{
    m_secure = address.startsWith(QLatin1String("https://"));
    // At least 1 ms, so a zero or negative time-out still yields a positive deadline.
    m_timeoutMs = std::max(timeoutMs, 1);
    m_starting = true;
    // The guard clears the flag on every way out, so finish() can tell whether it runs inside
    // start().
    const auto started = qScopeGuard([this] { m_starting = false; });
    if (ended()) {
        m_ended = true;
        fail(QStringLiteral("The program is ending; nothing more is sent"));
        return;
    }

    m_process = new QProcess(this);
    m_process->setProgram(ExchangeHelper());
    m_process->setArguments({QString::number(QCoreApplication::applicationPid())});
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failure to start ends the exchange here; other errors still end in finished,
        // which helperFinished handles.
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("Cannot start the exchange helper %1: %2")
                     .arg(m_process->program(), m_process->errorString()));
    });
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                helperFinished(exitCode, status == QProcess::CrashExit);
            });
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        // Measures everything buffered, not only this read, so the limit covers the whole answer;
        // the flag keeps the kill from repeating.
        if (m_process->bytesAvailable() > maxAnswerBytes && !m_overflowed) {
            m_overflowed = true;
            m_process->kill();
        }
    });
    auto* overstay = new QTimer(this);
    overstay->setSingleShot(true);
    connect(overstay, &QTimer::timeout, this, [this] {
        m_overstayed = true;
        m_process->kill();
    });

    m_process->start(QIODevice::ReadWrite);
    const qint64 pid = m_process->processId();
    // A start that already failed, as m_finished or a non-positive id shows, registers and writes
    // nothing.
    if (m_finished || pid <= 0)
        return;
    {
        // Ended between the check above and now: the request is not written yet, so killing
        // the helper here still sends nothing.
        const std::lock_guard lock(registryGuard);
        const RunningHelper helper{pid_t(pid), openPidfd(pid_t(pid))};
        running[this] = helper;
        if (exchangesEnded)
            killHelper(helper);
    }
    m_process->write(requestBytes(address, fields, m_timeoutMs));
    m_process->closeWriteChannel();
    // Armed once the request is written: a 10000 ms time-out gives 2 × 10000 + 5000 = 25000 ms.
    overstay->start(2 * m_timeoutMs + overstayMs);
}

void ServerExchange::waitForFinished()
{
    // The same span as the overstay timer, counted from this call; a helper not done by then is
    // killed and awaited without limit.
    const QDeadlineTimer deadline(2 * qint64(m_timeoutMs) + overstayMs);
    while (!m_finished && m_process) {
        if (m_process->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0))))
            continue;
        if (m_finished)
            break;
        // The helper is gone, yet no finished signal ended the exchange, so no answer can be read.
        if (m_process->state() == QProcess::NotRunning) {
            fail(QStringLiteral("The exchange helper stopped unseen"));
            break;
        }
        m_overstayed = true;
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

void ServerExchange::helperFinished(int exitCode, bool crashed)
{
    // Drains the whole answer before any check, whatever the outcome.
    const QByteArray answer = m_process->readAllStandardOutput();
    // A crash after EndAllExchanges is its kill, reported as the program ending rather than as a
    // fault; this test comes before those for overstay and overflow.
    if (crashed && ended()) {
        m_ended = true;
        return fail(QStringLiteral("The exchange was ended: the program is ending"));
    }
    if (m_overstayed)
        return fail(QStringLiteral("The exchange helper did not answer in time"));
    if (m_overflowed)
        return fail(QStringLiteral("The exchange helper's answer is too long"));
    if (crashed)
        return fail(QStringLiteral("The exchange helper ended abnormally"));
    const auto fields = exchange::Unframe(std::string_view(answer.constData(), answer.size()));
    // A reply has three fields, the kind and two passed by position to DecodeReplyBody; a failure
    // has two, the kind and its message.
    if (fields && fields->size() == 3 && (*fields)[0] == exchange::replyKind) {
        m_succeeded = true;
        m_reply = DecodeReplyBody(QByteArray::fromStdString((*fields)[2]),
                                  QByteArray::fromStdString((*fields)[1]),
                                  m_secure ? QStringConverter::Utf8 : QStringConverter::Latin1);
        return finish();
    }
    if (fields && fields->size() == 2 && (*fields)[0] == exchange::failureKind)
        return fail(QString::fromStdString((*fields)[1]));
    fail(QStringLiteral("The exchange helper gave no answer (exit status %1)").arg(exitCode));
}

void ServerExchange::fail(const QString& message)
{
    // The first outcome wins: a later kill, crash or start failure cannot report a second time.
    if (m_finished)
        return;
    m_succeeded = false;
    m_failure = message;
    finish();
}

void ServerExchange::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Leaves the registry before announcing, so EndAllExchanges no longer signals a helper whose
    // exchange is done.
    forget();
    // Never from inside start(): whoever started it learns the outcome once start() returned.
    if (m_starting)
        QMetaObject::invokeMethod(this, &ServerExchange::finished, Qt::QueuedConnection);
    else
        emit finished();
}

void ServerExchange::forget()
{
    const std::lock_guard lock(registryGuard);
    const auto found = running.find(this);
    if (found == running.end())
        return;
    // Entries leave the registry only here, so each descriptor is closed exactly once.
    if (found->second.pidfd >= 0)
        close(found->second.pidfd);
    running.erase(found);
}
