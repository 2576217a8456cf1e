// The feedback dialog's e-mail test against the same pattern walked by hand:
// ^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$ with Perl's "$", which also
// matches before a final line feed.
#include "EmailAddress.h"
#include "FuzzSupport.h"

using namespace Qt::StringLiterals;

namespace {
bool isAlnum(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

bool allOf(QStringView text, const QString& others)
{
    for (const QChar c : text) {
        if (!isAlnum(c) && !others.contains(c))
            return false;
    }
    return true;
}

// The first "." after the "@" ends the part before it, which cannot hold one.
bool matchesPattern(QStringView text)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    const qsizetype at = text.indexOf(u'@');
    if (at <= 0 || !allOf(text.first(at), u"_.+-"_s))
        return false;
    const QStringView domain = text.sliced(at + 1);
    const qsizetype dot = domain.indexOf(u'.');
    if (dot <= 0 || !allOf(domain.first(dot), u"-"_s))
        return false;
    const QStringView rest = domain.sliced(dot + 1);
    return !rest.isEmpty() && allOf(rest, u"-."_s) && isAlnum(rest.back());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = FuzzText(FuzzBytes(data, size));
    FuzzExpect(IsValidEmail(text) == matchesPattern(text), "the test follows its pattern");
    return 0;
}
