#include "FeedbackRequest.h"

namespace {
constexpr int feedbackTimeoutMs = 3000;
} // namespace

QString FeedbackText(bool likesIt, bool dislikesIt, const QString& memoText)
{
    QString text;
    if (likesIt)
        text = QStringLiteral("I like it!\r");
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
    try {
        reply =
            postRequest(QStringLiteral("https://") + feedbackAddress, fields, feedbackTimeoutMs);
    } catch (...) {
        try {
            reply =
                postRequest(QStringLiteral("http://") + feedbackAddress, fields, feedbackTimeoutMs);
        } catch (...) {
            return false;
        }
    }
    return FeedbackDelivered(reply);
}
