// ReadReplyTag on any line and tag: a value found is exactly what stands between the tags, and
// any value put between the tags is found whole.
#include "FuzzSupport.h"
#include "ReplyTag.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace Qt::StringLiterals;

namespace {
QString asciiLower(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x80)
            c = c.toLower();
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString tag = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString line = FuzzText(QByteArray::fromStdString(input.ConsumeRemainingBytesAsString()));
    const QString opening = u"<"_s + asciiLower(tag) + u">"_s;
    const QString closing = u"</"_s + asciiLower(tag) + u">"_s;

    const QString value = ReadReplyTag(line, tag);
    if (!value.isEmpty())
        FuzzExpect(line == opening + value + closing, "the value stands between the tags");
    if (!tag.isEmpty())
        FuzzExpect(ReadReplyTag(opening + line + closing, tag) == line,
                   "a value between the tags is read whole");
    return 0;
}
