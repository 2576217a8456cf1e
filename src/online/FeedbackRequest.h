#pragma once

#include "BlankText.h"
#include "PostRequest.h"

#include <QString>
#include <QStringList>
#include <functional>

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
