// tallowby-exchange: performs one exchange with the maker's web server for Tallowby.
//
// It runs apart from the program so that what parses the server's bytes (libcurl, the TLS
// library, HTTP) never holds the user's files: it is confined before it reads anything
// (Sandbox.h) and lives for one request. The long-lived program, in turn, never maps libcurl
// or the TLS library, and can end an exchange at any moment by killing this process.
//
// The program starts it with its own process id as the only argument and writes the request on
// its standard input (ExchangeFrame.h): never on the command line, which other users can read.
// The answer, the reply or curl's message for the failure, comes back on standard output.

#include "ExchangeFrame.h"
#include "Sandbox.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

#ifdef TALLOWBY_EXCHANGE_PROBE
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

constexpr std::size_t maxReplyBytes = 1024 * 1024;

struct Request
{
    std::string address;
    long timeoutMs = 0;
    std::string extraAuthorityFile;
    std::string body;
};

// Thrown with the message the program reports for the failed exchange.
struct Failure
{
    std::string message;
};

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

bool readRequest(Request& request)
{
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(buffer, std::size_t(got));
        if (bytes.size() > 4 * exchange::maxFieldBytes)
            return false;
    }
    const auto fields = exchange::Unframe(bytes);
    if (!fields || fields->size() != 4)
        return false;
    const std::string& timeout = (*fields)[1];
    const auto [end, error] =
        std::from_chars(timeout.data(), timeout.data() + timeout.size(), request.timeoutMs);
    if (error != std::errc() || end != timeout.data() + timeout.size())
        return false;
    request.address = (*fields)[0];
    request.extraAuthorityFile = (*fields)[2];
    request.body = (*fields)[3];
    return true;
}

struct ReplyBody
{
    std::string bytes;
    bool tooLarge = false;
};

size_t collectReplyBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<ReplyBody*>(target);
    const size_t bytes = size * count;
    if (body->bytes.size() + bytes > maxReplyBytes) {
        body->tooLarge = true;
        return 0;
    }
    body->bytes.append(data, bytes);
    return bytes;
}

// A setting curl refuses (one this libcurl does not know, say) must not quietly leave a
// safeguard out.
template <typename Value> void setOption(CURL* handle, CURLoption option, Value value)
{
    if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK)
        throw Failure{curl_easy_strerror(code)};
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
}

// OpenSSL reads a whole bundle file at every handshake, well over a hundred certificates and
// most of an exchange's time, where the system's hashed folder is looked up for the one
// authority a server names. With that folder at hand the bundle is left out, and an extra
// authority is a file of its own beside it. Without the folder, the bundle and the extra
// authority go in as one blob, so that the extra one adds trust rather than replacing the
// system's.
void trustAuthorities(CURL* handle, const std::string& extraFile)
{
    const std::string extra = extraFile.empty() ? std::string() : readFile(extraFile);
    if (!extraFile.empty() && extra.empty())
        throw Failure{"Cannot read the certificate authority file " + extraFile};
    char* systemFolder = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAPATH, &systemFolder);
    if (systemFolder && *systemFolder) {
        setOption(handle, CURLOPT_CAINFO, extraFile.empty() ? nullptr : extraFile.c_str());
        return;
    }
    if (extraFile.empty())
        return;
    char* systemBundle = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &systemBundle);
    std::string authorities =
        (systemBundle ? readFile(systemBundle) : std::string()) + '\n' + extra;
    curl_blob blob{authorities.data(), authorities.size(), CURL_BLOB_COPY};
    setOption(handle, CURLOPT_CAINFO_BLOB, &blob);
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void addHeader(HeaderList& headers, const char* header)
{
    curl_slist* extended = curl_slist_append(headers.get(), header);
    if (!extended)
        throw Failure{"Out of memory"};
    // The extended list starts with the old one's nodes: the old one is given up, not freed.
    static_cast<void>(headers.release());
    headers.reset(extended);
}

// The reply as content type and body.
std::vector<std::string> perform(const Request& request)
{
    const bool secure = request.address.starts_with("https://");
    const long connectMs = std::max(request.timeoutMs, 1L);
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
        throw Failure{"Cannot create an HTTP client"};
    CURL* h = handle.get();
    setOption(h, CURLOPT_ERRORBUFFER, errorText);
    setOption(h, CURLOPT_NOSIGNAL, 1L);
    setOption(h, CURLOPT_URL, request.address.c_str());
    setOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    setOption(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    setOption(h, CURLOPT_TIMEOUT_MS, 2 * connectMs);
    setOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
    trustAuthorities(h, request.extraAuthorityFile);
    setOption(h, CURLOPT_POSTFIELDS, request.body.data());
    setOption(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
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
        throw Failure{"The reply is larger than " + std::to_string(maxReplyBytes) + " bytes"};
    if (code != CURLE_OK)
        throw Failure{errorText[0] ? errorText : curl_easy_strerror(code)};

    char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    return {std::string(exchange::replyKind), contentType ? contentType : "",
            std::move(reply.bytes)};
}

#ifdef TALLOWBY_EXCHANGE_PROBE
// The test build's probe of the confinement, for an address "probe:<folder>" that holds a file
// "existing": each attempt that the confinement must stop, and a read that it must allow.
std::string probe(const std::string& folder)
{
    const auto outcome = [](bool succeeded) {
        return succeeded ? std::string("ok") : std::string(strerrorname_np(errno));
    };
    const std::string existing = folder + "/existing";
    std::string report;
    const auto note = [&](const char* what, bool succeeded) {
        report += std::string(report.empty() ? "" : " ") + what + "=" + outcome(succeeded);
    };
    const auto opened = [](int fd) {
        if (fd >= 0)
            close(fd);
        return fd >= 0;
    };
    note("create", opened(open((folder + "/created").c_str(), O_WRONLY | O_CREAT, 0600)));
    note("write", opened(open(existing.c_str(), O_WRONLY | O_APPEND)));
    note("empty", opened(open(existing.c_str(), O_RDONLY | O_TRUNC)));
    note("rename", rename(existing.c_str(), (folder + "/renamed").c_str()) == 0);
    note("remove", unlink(existing.c_str()) == 0);
    note("mkdir", mkdir((folder + "/made").c_str(), 0700) == 0);
    note("link", symlink(existing.c_str(), (folder + "/linked").c_str()) == 0);
    char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
    note("exec", execv("/bin/true", arguments) == 0);
    note("read", opened(open(existing.c_str(), O_RDONLY)));
    return report;
}
#endif

bool answer(const std::vector<std::string>& fields)
{
    return writeAll(STDOUT_FILENO, exchange::Frame(fields));
}

} // namespace

int main(int argc, char** argv)
{
    // Ends with the program rather than finishing an exchange nobody waits for. The program's
    // id, named by the program itself, tells whether it died before this was set up.
    pid_t parent = 0;
    if (argc != 2 ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), parent).ec != std::errc()) {
        std::fputs("tallowby-exchange is started by Tallowby only\n", stderr);
        return 2;
    }
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || getppid() != parent)
        return 3;
    // A reader gone away is a failed write, not a signal that would end the process unseen.
    std::signal(SIGPIPE, SIG_IGN);

    if (const std::string error = ConfineProcess(); !error.empty()) {
        answer({std::string(exchange::failureKind), "Cannot confine the exchange: " + error});
        return 1;
    }

    Request request;
    if (!readRequest(request)) {
        std::fputs("tallowby-exchange: malformed request\n", stderr);
        return 2;
    }
#ifdef TALLOWBY_EXCHANGE_PROBE
    if (request.address.starts_with("probe:"))
        return answer({std::string(exchange::failureKind), probe(request.address.substr(6))}) ? 0
                                                                                              : 1;
#endif
    std::vector<std::string> fields;
    if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        fields = {std::string(exchange::failureKind), curl_easy_strerror(code)};
    } else {
        try {
            fields = perform(request);
        } catch (const Failure& failure) {
            fields = {std::string(exchange::failureKind), failure.message};
        } catch (const std::bad_alloc&) {
            fields = {std::string(exchange::failureKind), "Out of memory"};
        }
    }
    return answer(fields) ? 0 : 1;
}
