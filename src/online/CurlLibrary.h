#pragma once

#include <QByteArray>
#include <curl/curl.h>
#include <mutex>

// The libcurl functions an exchange calls.
struct CurlFunctions
{
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// libcurl, loaded when the first exchange needs it rather than at start-up. Linked, it and the
// TLS, HTTP/2, Kerberos, LDAP and SSH libraries it brings along were mapped and relocated before
// the first window showed, for an update check that runs later and a feedback dialog that may
// never open. Once set up it stays loaded until the program ends, as a linked library would.
class CurlLibrary
{
public:
    // The library dlopen() finds by this file name.
    explicit CurlLibrary(QByteArray fileName);
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // Loads and sets up the library at the first call, from any thread. Throws RequestError
    // when it cannot be loaded, lacks a function or fails its set-up; a later call tries again.
    const CurlFunctions& functions();

    // The libcurl the program was built against, by the name its package provides.
    static CurlLibrary& installed();

private:
    void load();

    const QByteArray m_fileName;
    std::mutex m_mutex;
    CurlFunctions m_functions;
    bool m_ready = false;
};
