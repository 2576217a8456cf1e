// log.txt's bytes as the log reads them (byte-order marks, line ends, NUL): what a save writes
// back reads as the same lines, and a line the save adds is read after them unless a NUL ended
// the text before it.
#include "FuzzSupport.h"
#include "LogText.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace Qt::StringLiterals;

namespace {
// A zero code unit anywhere in the lines, the one thing that ends the text early.
bool holdsNul(const LogText& text)
{
    const qsizetype width =
        text.encoding == LogEncoding::Utf16LeBom || text.encoding == LogEncoding::Utf16BeBom ? 2
                                                                                             : 1;
    for (const QByteArray& line : text.lines) {
        for (qsizetype at = 0; at + width <= line.size(); at += width) {
            if (line.mid(at, width).count('\0') == width)
                return true;
        }
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // The lines the program adds: "Started: " or "Closed: " and a date in the user's forms.
    QString added = u"Started: "_s + QString::fromStdString(input.ConsumeRandomLengthString(40));
    added.remove(u'\r').remove(u'\n').remove(QChar(0));
    const QByteArray bytes = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    const LogText text = SplitLogText(bytes);
    const QStringList lines = DecodeLogLines(text);

    const LogText reread = SplitLogText(JoinLogText(text));
    FuzzExpect(reread.encoding == text.encoding && reread.lines == text.lines &&
                   reread.halfCharacter == text.halfCharacter,
               "a save writes back every line with the bytes it had");

    LogText appended = text;
    AppendLogLine(appended, added);
    const QStringList after = DecodeLogLines(SplitLogText(JoinLogText(appended)));
    FuzzExpect(after == (holdsNul(text) ? lines : lines + QStringList{added}),
               "an added line is read after the others");
    return 0;
}
