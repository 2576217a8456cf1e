#include "PostRequest.h"

#include "CurlLibrary.h"
#include "ExtraAuthority.h"
#include "FormBody.h"
#include "ReplyText.h"

#include <QFile>
#include <algorithm>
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
template <typename Value>
void setOption(const CurlFunctions& curl, CURL* handle, CURLoption option, Value value)
{
    if (const CURLcode code = curl.easySetopt(handle, option, value); code != CURLE_OK)
        throw RequestError(QString::fromUtf8(curl.easyStrerror(code)));
}

void trustAuthorities(const CurlFunctions& curl, CURL* handle)
{
    char* systemBundle = nullptr;
    curl.easyGetinfo(handle, CURLINFO_CAINFO, &systemBundle);
    QByteArray authorities =
        TrustedAuthorities(systemBundle ? QFile::decodeName(systemBundle) : QString());
    if (authorities.isEmpty())
        return;
    curl_blob blob{authorities.data(), size_t(authorities.size()), CURL_BLOB_COPY};
    setOption(curl, handle, CURLOPT_CAINFO_BLOB, &blob);
}

using EasyHandle = std::unique_ptr<CURL, decltype(CurlFunctions::easyCleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(CurlFunctions::slistFreeAll)>;

void addHeader(const CurlFunctions& curl, HeaderList& headers, const char* header)
{
    curl_slist* extended = curl.slistAppend(headers.get(), header);
    if (!extended)
        throw RequestError(QStringLiteral("Out of memory"));
    headers.release();
    headers.reset(extended);
}
} // namespace

QString PostRequest(const QString& address, const QStringList& fields, int timeoutMs)
{
    return PostRequestWith(CurlLibrary::installed(), address, fields, timeoutMs);
}

QString PostRequestWith(CurlLibrary& library, const QString& address, const QStringList& fields,
                        int timeoutMs)
{
    const CurlFunctions& curl = library.functions();
    const bool secure = address.startsWith(QLatin1String("https://"));
    const QByteArray url = address.toUtf8();
    const QByteArray body = EncodeFormFields(fields);
    const long connectMs = std::max(timeoutMs, 1);
    ReplyBody reply;
    char errorText[CURL_ERROR_SIZE] = {};

    HeaderList headers(nullptr, curl.slistFreeAll);
    // Without this curl may wait for a "100 Continue" that a plain server never sends.
    addHeader(curl, headers, "Expect:");
    if (secure) {
        addHeader(curl, headers, "Connection: close");
        addHeader(curl, headers, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    } else {
        addHeader(curl, headers, "Content-Type: application/x-www-form-urlencoded");
    }

    const EasyHandle handle(curl.easyInit(), curl.easyCleanup);
    if (!handle)
        throw RequestError(QStringLiteral("Cannot create an HTTP client"));
    CURL* h = handle.get();
    setOption(curl, h, CURLOPT_ERRORBUFFER, errorText);
    setOption(curl, h, CURLOPT_NOSIGNAL, 1L);
    setOption(curl, h, CURLOPT_URL, url.constData());
    setOption(curl, h, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(curl, h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    setOption(curl, h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    setOption(curl, h, CURLOPT_TIMEOUT_MS, 2 * connectMs);
    setOption(curl, h, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(curl, h, CURLOPT_SSL_VERIFYHOST, 2L);
    trustAuthorities(curl, h);
    setOption(curl, h, CURLOPT_POSTFIELDS, body.constData());
    setOption(curl, h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    setOption(curl, h, CURLOPT_HTTPHEADER, headers.get());
    setOption(curl, h, CURLOPT_WRITEFUNCTION, collectReplyBody);
    setOption(curl, h, CURLOPT_WRITEDATA, &reply);
    if (secure) {
        setOption(curl, h, CURLOPT_FOLLOWLOCATION, 1L);
        setOption(curl, h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        setOption(curl, h, CURLOPT_MAXREDIRS, 10L);
    } else {
        setOption(curl, h, CURLOPT_FAILONERROR, 1L);
    }

    const CURLcode code = curl.easyPerform(h);
    if (reply.tooLarge)
        throw RequestError(QStringLiteral("The reply is larger than %1 bytes").arg(maxReplyBytes));
    if (code != CURLE_OK)
        throw RequestError(QString::fromUtf8(errorText[0] ? errorText : curl.easyStrerror(code)));

    char* contentType = nullptr;
    curl.easyGetinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodeReplyBody(reply.bytes, contentType,
                           secure ? QStringConverter::Utf8 : QStringConverter::Latin1);
}
