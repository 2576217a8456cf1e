#include "PostRequest.h"

#include "ExtraAuthority.h"
#include "FormBody.h"
#include "ReplyText.h"

#include <QFile>
#include <algorithm>
#include <curl/curl.h>
#include <memory>

namespace {
constexpr qsizetype maxReplyBytes = 1024 * 1024;

struct ReplyBody
{
    QByteArray bytes;
    bool tooLarge = false;
};

size_t collectReplyBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<ReplyBody*>(target);
    const qsizetype bytes = qsizetype(size * count);
    if (body->bytes.size() + bytes > maxReplyBytes) {
        body->tooLarge = true;
        return 0;
    }
    body->bytes.append(data, bytes);
    return size_t(bytes);
}

// A setting curl refuses (one this libcurl does not know, say) must not quietly leave a
// safeguard out.
template <typename Value> void setOption(CURL* handle, CURLoption option, Value value)
{
    if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK)
        throw RequestError(QString::fromUtf8(curl_easy_strerror(code)));
}

void trustAuthorities(CURL* handle)
{
    char* systemBundle = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &systemBundle);
    QByteArray authorities =
        TrustedAuthorities(systemBundle ? QFile::decodeName(systemBundle) : QString());
    if (authorities.isEmpty())
        return;
    curl_blob blob{authorities.data(), size_t(authorities.size()), CURL_BLOB_COPY};
    setOption(handle, CURLOPT_CAINFO_BLOB, &blob);
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void addHeader(HeaderList& headers, const char* header)
{
    curl_slist* extended = curl_slist_append(headers.get(), header);
    if (!extended)
        throw RequestError(QStringLiteral("Out of memory"));
    headers.release();
    headers.reset(extended);
}
} // namespace

QString PostRequest(const QString& address, const QStringList& fields, int timeoutMs)
{
    // Made at the first request rather than at start-up, which then does not pay for the TLS
    // library's set-up; this libcurl's global set-up is safe to call from any thread.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw RequestError(QString::fromUtf8(curl_easy_strerror(initialised)));
    const bool secure = address.startsWith(QLatin1String("https://"));
    const QByteArray url = address.toUtf8();
    const QByteArray body = EncodeFormFields(fields);
    const long connectMs = std::max(timeoutMs, 1);
    ReplyBody reply;
    char errorText[CURL_ERROR_SIZE] = {};

    HeaderList headers(nullptr, curl_slist_free_all);
    // Without this curl may wait for a "100 Continue" that a plain server never sends.
    addHeader(headers, "Expect:");
    if (secure) {
        addHeader(headers, "Connection: close");
        addHeader(headers, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    } else {
        addHeader(headers, "Content-Type: application/x-www-form-urlencoded");
    }

    const EasyHandle handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        throw RequestError(QStringLiteral("Cannot create an HTTP client"));
    CURL* h = handle.get();
    setOption(h, CURLOPT_ERRORBUFFER, errorText);
    setOption(h, CURLOPT_NOSIGNAL, 1L);
    setOption(h, CURLOPT_URL, url.constData());
    setOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    setOption(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    setOption(h, CURLOPT_TIMEOUT_MS, 2 * connectMs);
    setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
    trustAuthorities(h);
    setOption(h, CURLOPT_POSTFIELDS, body.constData());
    setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    setOption(h, CURLOPT_HTTPHEADER, headers.get());
    setOption(h, CURLOPT_WRITEFUNCTION, collectReplyBody);
    setOption(h, CURLOPT_WRITEDATA, &reply);
    if (secure) {
        setOption(h, CURLOPT_FOLLOWLOCATION, 1L);
        setOption(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        setOption(h, CURLOPT_MAXREDIRS, 10L);
    } else {
        setOption(h, CURLOPT_FAILONERROR, 1L);
    }

    const CURLcode code = curl_easy_perform(h);
    if (reply.tooLarge)
        throw RequestError(QStringLiteral("The reply is larger than %1 bytes").arg(maxReplyBytes));
    if (code != CURLE_OK)
        throw RequestError(QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code)));

    char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodeReplyBody(reply.bytes, contentType,
                           secure ? QStringConverter::Utf8 : QStringConverter::Latin1);
}
