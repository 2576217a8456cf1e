#include "CurlLibrary.h"

#include "RequestError.h"

#include <dlfcn.h>
#include <utility>

namespace {
QString loaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("Cannot load libcurl");
}

template <typename Function> void resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        throw RequestError(loaderError());
}
} // namespace

CurlLibrary::CurlLibrary(QByteArray fileName) : m_fileName(std::move(fileName)) {}

CurlLibrary& CurlLibrary::installed()
{
    static CurlLibrary library(QByteArrayLiteral(TALLOWBY_CURL_SONAME));
    return library;
}

const CurlFunctions& CurlLibrary::functions()
{
    const std::lock_guard lock(m_mutex);
    if (!m_ready) {
        load();
        m_ready = true;
    }
    return m_functions;
}

void CurlLibrary::load()
{
    // Local, so that its symbols and those of the TLS library it brings cannot stand in for
    // anything the program or Qt looks up later.
    void* library = dlopen(m_fileName.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw RequestError(loaderError());
    CurlFunctions found;
    decltype(&curl_global_init) globalInit = nullptr;
    try {
        resolve(library, "curl_global_init", globalInit);
        resolve(library, "curl_easy_init", found.easyInit);
        resolve(library, "curl_easy_setopt", found.easySetopt);
        resolve(library, "curl_easy_getinfo", found.easyGetinfo);
        resolve(library, "curl_easy_perform", found.easyPerform);
        resolve(library, "curl_easy_cleanup", found.easyCleanup);
        resolve(library, "curl_easy_strerror", found.easyStrerror);
        resolve(library, "curl_slist_append", found.slistAppend);
        resolve(library, "curl_slist_free_all", found.slistFreeAll);
    } catch (const RequestError&) {
        dlclose(library);
        throw;
    }
    // Set up here rather than at start-up, which then does not pay for the TLS library's
    // set-up either. A failed set-up leaves the library open: it may have started the TLS
    // library's, which must not be unloaded under it.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        throw RequestError(QString::fromUtf8(found.easyStrerror(code)));
    m_functions = found;
}
