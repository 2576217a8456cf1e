// The update check's reading of a reply: the body decoded by the charset its Content-Type
// declares, then judged and stored. Whatever the reply, the check ends, uses nothing of a reply
// it refused, and keeps in the record what it took from a reply it accepted.
#include "FuzzSupport.h"
#include "IniFile.h"
#include "IntegerText.h"
#include "ReplyText.h"
#include "Scrambler.h"
#include "check.h"

#include <QFile>
#include <fuzzer/FuzzedDataProvider.h>

using namespace Qt::StringLiterals;

namespace {
const QString recordSection =
    u"SOFTWARE\\Microsoft\\VS\\ServiceModules\\76E67F7DBA194727AEC2DBABD35F4206\\Settings"_s;

UpdateCheckEnvironment offlineCheck(const QString& reply)
{
    UpdateCheckEnvironment check;
    check.Caption = u"MERIDAX - Tallowby"_s;
    check.VersionText = u"1.7"_s;
    check.CheckAddress = u"tallowby.invalid/php/check2.php"_s;
    check.RecordPath = ScratchPath(u"update-state.ini"_s);
    check.readMachineId = [] { return u"0123456789abcdef0123456789abcdef"_s; };
    check.getLocaleCode = [] { return u"en-US"_s; };
    check.getOSDescription = [] { return u"Debian GNU/Linux 12 (Version 6.1, 64-bit)"_s; };
    check.today = [] { return u"1/2/2025"_s; };
    check.postRequest = [reply](const QString&, const QStringList&, int) { return reply; };
    return check;
}

// What the record gives back of a text: what UTF-8 carries, without the blanks around it.
QString asStored(const QString& text)
{
    return QString::fromUtf8(text.toUtf8()).trimmed();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool secure = input.ConsumeBool();
    const QByteArray contentType = QByteArray::fromStdString(input.ConsumeRandomLengthString(64));
    const QByteArray body = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    const QString reply = DecodeReplyBody(
        body, contentType, secure ? QStringConverter::Utf8 : QStringConverter::Latin1);

    const UpdateCheckEnvironment check = offlineCheck(reply);
    QFile::remove(check.RecordPath);
    UpdateCheckResults results;
    RunUpdateCheck(check, results);

    const TIniFile record(check.RecordPath);
    const auto stored = [&record](const QString& name) {
        return record.ReadString(recordSection, name, u"<absent>"_s);
    };
    FuzzExpect(results.UpdateCheckDone, "the check ends");
    FuzzExpect(stored(u"HowMany"_s) == u"1"_s && stored(u"InstalledVersion"_s) == u"1.7"_s,
               "the run is counted whatever the reply");
    if (results.CheckFailed) {
        FuzzExpect(!results.ShowNewVersion && results.NewVersion.isEmpty() &&
                       results.NewVersionURL.isEmpty() && stored(u"CurrentURL"_s) == u"<absent>"_s,
                   "nothing of a refused reply is used");
        return 0;
    }
    FuzzExpect(stored(u"CurrentVersion"_s) == asStored(results.NewVersion),
               "the announced version is stored");
    FuzzExpect(UnscrambleValue(stored(u"CurrentURL"_s)) ==
                   QString::fromUtf8(results.NewVersionURL.toUtf8()),
               "the announced address is stored scrambled");
    if (results.ShowNewVersion)
        FuzzExpect(!results.NewVersion.isEmpty() && results.NewVersion != check.VersionText &&
                       stored(u"LastUpdateInform"_s) == u"1/2/2025"_s,
                   "a notice is wanted only for another version, and its date is kept");
    // Notices are on (no ShowUpdate stored), so the integer rule alone decides the rest.
    const bool number = ParseIntegerText(QString(results.NewVersion).remove(u'.')).has_value();
    FuzzExpect(results.ShowNewVersion == (results.NewVersion != check.VersionText && number),
               "a notice is wanted exactly for another version that is an integer without points");
    return 0;
}
