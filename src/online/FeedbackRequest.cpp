/*
 * Builds and sends feedback. FeedbackText and FeedbackFields make the form fields, and
 * FeedbackDelivered reads the server's answer. SendFeedback waits on a post function, trying https
 * first and then http. FeedbackDelivery does the same without waiting: it keeps one ServerExchange
 * at a time, moves to http only when the https exchange failed, and reports a single outcome
 * through finished(). StartFeedbackDelivery connects a callback to that signal and starts the
 * delivery.
 */
#include "FeedbackRequest.h"

#include <stdexcept>

namespace {
constexpr int feedbackTimeoutMs = 3000;
} // namespace

QString FeedbackText(bool likesIt, bool dislikesIt, const QString& memoText)
{
    QString text;
    if (likesIt)
        text = QStringLiteral("I like it!\r");
    // When both flags are set, the dislike line replaces the like line, so the two never appear
    // together.
    if (dislikesIt)
        text = QStringLiteral("I dislike it!\r");
    return text + TrimmedOfBlanks(memoText);
}

QStringList FeedbackFields(const QString& caption, const QString& versionText,
                           const QString& feedback, const QString& email)
{
    QStringList fields = {QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + caption,
                          QStringLiteral("version=") + versionText,
                          QStringLiteral("feedback=") + feedback};
    // An empty address leaves the field out entirely rather than sending an empty "email=".
    if (!email.isEmpty())
        fields.append(QStringLiteral("email=") + email);
    return fields;
}

bool FeedbackDelivered(const QString& reply)
{
    // Re-joining the lines with CR LF would change only breaks inside the text, and any break
    // inside already keeps it from being "OK"; trimming alone decides the same.
    return TrimmedOfBlanks(reply) == QStringLiteral("OK");
}

bool SendFeedback(
    const QString& feedbackAddress, const QStringList& fields,
    const std::function<QString(const QString&, const QStringList&, int)>& postRequest)
{
    QString reply;
    // Any std::exception from the https post, such as PostRequest's RequestError, moves on to
    // http. An https reply that arrived is final, even one that is not "OK".
    try {
        reply =
            postRequest(QStringLiteral("https://") + feedbackAddress, fields, feedbackTimeoutMs);
    } catch (const std::exception&) {
        try {
            reply =
                postRequest(QStringLiteral("http://") + feedbackAddress, fields, feedbackTimeoutMs);
        } catch (const std::exception&) {
            // Both schemes failed, which counts as not delivered.
            return false;
        }
    }
    return FeedbackDelivered(reply);
}

FeedbackDelivery::FeedbackDelivery(const QString& feedbackAddress, const QStringList& fields,
                                   QObject* parent)
    : QObject(parent), m_feedbackAddress(feedbackAddress), m_fields(fields)
{
}

FeedbackDelivery::~FeedbackDelivery() = default;

void FeedbackDelivery::start()
{
    attempt(QStringLiteral("https://"));
}

void FeedbackDelivery::attempt(const QString& scheme)
{
    // The previous exchange was already released in attemptFinished, so this assignment never
    // destroys one that is still emitting.
    m_exchange = std::make_unique<ServerExchange>();
    connect(m_exchange.get(), &ServerExchange::finished, this, &FeedbackDelivery::attemptFinished);
    m_exchange->start(scheme + m_feedbackAddress, m_fields, feedbackTimeoutMs);
}

void FeedbackDelivery::attemptFinished()
{
    // The finished exchange is still emitting: it goes once the event loop is back.
    ServerExchange* done = m_exchange.release();
    // Deleted later because it is still inside its own finished() emission.
    done->deleteLater();
    // Checked first, so that an exchange ended by EndAllExchanges() never starts the http attempt.
    if (done->wasEnded())
        return emit finished(FeedbackOutcome::Ended);
    // An answer arrived, so its text alone decides, with no retry over http.
    if (done->succeeded())
        return emit finished(FeedbackDelivered(done->reply()) ? FeedbackOutcome::Delivered
                                                              : FeedbackOutcome::NotDelivered);
    // True only during the https attempt. It is cleared before the http attempt so that a failed
    // http ends in NotDelivered instead of looping.
    if (m_secure) {
        m_secure = false;
        return attempt(QStringLiteral("http://"));
    }
    emit finished(FeedbackOutcome::NotDelivered);
}

std::unique_ptr<QObject> StartFeedbackDelivery(const QString& feedbackAddress,
                                               const QStringList& fields,
                                               std::function<void(FeedbackOutcome)> done)
{
    auto delivery = std::make_unique<FeedbackDelivery>(feedbackAddress, fields);
    // The delivery itself is the context object, so deleting it drops the connection and done is
    // never called afterwards.
    QObject::connect(delivery.get(), &FeedbackDelivery::finished, delivery.get(), std::move(done));
    // Starting before the caller holds the pointer is fine: finished() comes only from the event
    // loop, never from inside start().
    delivery->start();
    return delivery;
}
