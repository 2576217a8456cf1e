/*
 * Tests e-mail addresses against one regular expression, using PCRE2 over QString's UTF-16 code
 * units. The compiled pattern is built at the first test and kept for the process, while each test
 * allocates and frees its own match data.
 */
#include "EmailAddress.h"

#include "Error.h"

// Must come before including pcre2.h, which then declares the 16-bit functions and types that
// match QString's storage.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

namespace {
struct CodeDeleter
{
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Pattern = std::unique_ptr<pcre2_code, CodeDeleter>;

PCRE2_SPTR units(const QString& text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.utf16());
}

Pattern compileEmailPattern()
{
    const QString source =
        QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$");
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // The length is given in code units, so no terminating zero is needed; options 0 leave
    // matching case-sensitive and without UTF mode, each code unit one character.
    Pattern pattern(pcre2_compile(units(source), PCRE2_SIZE(source.size()), 0, &errorCode,
                                  &errorOffset, nullptr));
    if (!pattern) {
        PCRE2_UCHAR message[256] = {};
        // The message comes back as 16-bit units, ending in a zero and cut to fit the 256-unit
        // buffer.
        pcre2_get_error_message(errorCode, message, std::size(message));
        throw Error(QStringLiteral("E-mail pattern: ") +
                    QString::fromUtf16(reinterpret_cast<const char16_t*>(message)));
    }
    return pattern;
}

// Compiled once per process; a compiled pattern may be shared by threads, match data may not.
const pcre2_code* emailPattern()
{
    // A function-local static is initialized once even when first calls race; if compiling throws,
    // the next call tries again.
    static const Pattern pattern = compileEmailPattern();
    return pattern.get();
}
} // namespace

bool IsValidEmail(const QString& text)
{
    const pcre2_code* pattern = emailPattern();
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(
        pcre2_match_data_create_from_pattern(pattern, nullptr));
    if (!matchData)
        throw Error(QStringLiteral("E-mail test: out of memory"));
    return pcre2_match(pattern, units(text), PCRE2_SIZE(text.size()), 0, 0, matchData.get(),
                       nullptr) >= 0;
}
