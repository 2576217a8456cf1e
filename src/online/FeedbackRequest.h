#pragma once

#include "BlankText.h"
#include "PostRequest.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// "I like it!\r" or "I dislike it!\r" for a choice (none when neither), then the trimmed text.
QString FeedbackText(bool likesIt, bool dislikesIt, const QString& memoText);

// cmd=feedback, appname=, version=, feedback=, and email= only when email is not empty.
QStringList FeedbackFields(const QString& caption, const QString& versionText,
                           const QString& feedback, const QString& email);

// The reply split into lines at CR, LF or CR LF, joined again with CR LF after every line and
// trimmed, is exactly "OK".
bool FeedbackDelivered(const QString& reply);

// Posts the fields to "https://" + address, and only when that fails in any way to "http://"
// + address, each with a 3000 ms time-out; true when the reply that arrived says delivered.
// Never throws: every failure is "not delivered". postRequest defaults to PostRequest.
bool SendFeedback(const QString& feedbackAddress, const QStringList& fields,
                  const std::function<QString(const QString&, const QStringList&, int)>&
                      postRequest = PostRequest);

// How a delivery started by FeedbackDelivery ended: the server took it, it did not, or
// EndAllExchanges() ended it (the program is ending and nobody is to be told).
enum class FeedbackOutcome
{
    Delivered,
    NotDelivered,
    Ended
};

// SendFeedback without waiting: the https attempt and, only when it fails, the http attempt,
// each an exchange of its own that runs while the caller's event loop goes on. finished()
// comes once from that loop. Deleting the delivery ends the exchange under way at once.
class FeedbackDelivery : public QObject
{
    Q_OBJECT

public:
    FeedbackDelivery(const QString& feedbackAddress, const QStringList& fields,
                     QObject* parent = nullptr);
    ~FeedbackDelivery() override;

    void start();

signals:
    void finished(FeedbackOutcome outcome);

private:
    void attempt(const QString& scheme);
    void attemptFinished();

    const QString m_feedbackAddress;
    const QStringList m_fields;
    std::unique_ptr<ServerExchange> m_exchange;
    bool m_secure = true;
};

// Starts a FeedbackDelivery that calls done with its outcome: the feedback dialog's way of
// sending. Deleting what it returns ends the delivery.
std::unique_ptr<QObject> StartFeedbackDelivery(const QString& feedbackAddress,
                                               const QStringList& fields,
                                               std::function<void(FeedbackOutcome)> done);
