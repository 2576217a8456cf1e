/*
 * Runs the update check. It opens the record under a key made from the caption's digest, counts
 * this run of the version and, unless ShowUpdate is stored as 0, posts the check fields over https
 * and then http. From the reply's first four lines it reads the version, the address and a result
 * flag. Each step's failure is added to UpdateCheckResults as text instead of ending the check,
 * and UpdateCheckDone is set last. TChecker starts the check when it is constructed and waits for
 * it when destroyed.
 */
#include "check.h"

#include "BlankText.h"
#include "IntegerText.h"
#include "ReplyTag.h"
#include "Scrambler.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <typeinfo>

namespace {

// The record, or nothing: without one every value reads as absent and nothing is stored.
class Record
{
public:
    explicit Record(TRegIniFile* file) : m_file(file) {}

    QString ReadString(const QString& name) const
    {
        return m_file ? m_file->ReadString(UpdateRecordSubkey, name, QString()) : QString();
    }
    qint32 ReadInteger(const QString& name, qint32 def) const
    {
        return m_file ? m_file->ReadInteger(UpdateRecordSubkey, name, def) : def;
    }
    void Write(const QString& name, const QString& value)
    {
        if (m_file)
            m_file->WriteString(UpdateRecordSubkey, name, value);
    }

private:
    TRegIniFile* m_file;
};

// The name comes from Error::typeName() when the failure is an Error, otherwise from typeid. A
// RequestError saying "timed out" gives "RequestError Error:\rtimed out".
QString failureText(const std::exception& failure)
{
    QString name;
    if (const auto* error = dynamic_cast<const Error*>(&failure))
        name = error->typeName();
    else
        name = QString::fromLatin1(typeid(failure).name());
    return name + QStringLiteral(" Error:\r") + QString::fromLocal8Bit(failure.what());
}

// Runs one step whose failure is recorded in results and does not end the check.
template <typename Step> void runRecordingFailure(UpdateCheckResults& results, Step step)
{
    // Only std::exception and its subclasses are caught here; anything else passes through.
    try {
        step();
    } catch (const std::exception& failure) {
        results.AddCheckError(failureText(failure));
    }
}

QString sendRequest(const UpdateCheckEnvironment& environment, const QStringList& fields,
                    UpdateCheckResults& results)
{
    // https is tried first. Its failure is recorded as "HTTPS Response:" plus the message, and
    // http is then tried with the same fields and time-out.
    try {
        return environment.postRequest(QStringLiteral("https://") + environment.CheckAddress,
                                       fields, environment.requestTimeout);
    } catch (const std::exception& failure) {
        results.AddCheckError(QStringLiteral("HTTPS Response:\r") +
                              QString::fromLocal8Bit(failure.what()));
    }
    try {
        QString reply =
            environment.postRequest(QStringLiteral("http://") + environment.CheckAddress, fields,
                                    environment.requestTimeout);
        // An http reply clears every recorded error, including the https one and any from earlier
        // steps, so the check no longer counts as failed.
        results.ClearCheckErrors();
        return reply;
    } catch (const std::exception& failure) {
        results.AddCheckError(QStringLiteral("HTTP Response:\r") +
                              QString::fromLocal8Bit(failure.what()));
    }
    // Both posts failed. The empty reply leaves interpretReply with CheckFailed set, either from
    // these messages or, when both were blank, from the missing result line, so nothing is read or
    // stored.
    return QString();
}

// The reply's line at a 1-based number, or empty when it has fewer lines.
QString replyLine(const QStringList& lines, qsizetype number)
{
    // number must be at least 1. With three lines, number 4 gives an empty text.
    return number <= lines.size() ? lines[number - 1] : QString();
}

void interpretReply(const UpdateCheckEnvironment& environment, const QString& reply, Record& record,
                    UpdateCheckResults& results)
{
    // Built once. "\r\n" is tried before the single breaks, so "a\r\nb" splits into two lines, not
    // three.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = reply.split(lineBreak);
    // This looks at the start of the whole reply, not at any one line.
    if (reply.startsWith(QLatin1String("ERROR")))
        results.AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
    if (!results.CheckFailed) {
        const QString result = ReadReplyTag(replyLine(lines, 4), QStringLiteral("result"));
        if (result != QLatin1String("0") && result != QLatin1String("1"))
            results.AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
    }
    // Any error already recorded, whether from this reply or an earlier step, stops the reading
    // here.
    if (results.CheckFailed)
        return;

    // Each item on its own: a failed write leaves only the rest of that item undone.
    try {
        // The version is assigned before the write, so it is kept even when the write throws.
        results.NewVersion = ReadReplyTag(replyLine(lines, 1), QStringLiteral("version"));
        record.Write(QStringLiteral("CurrentVersion"), results.NewVersion);
    } catch (const std::exception&) {
    }
    try {
        results.NewVersionURL = ReadReplyTag(replyLine(lines, 2), QStringLiteral("url"));
        // Stored scrambled; RunUpdateCheck unscrambles it when the next check starts.
        record.Write(QStringLiteral("CurrentURL"), ScrambleValue(results.NewVersionURL));
    } catch (const std::exception&) {
    }

    if (results.NewVersion == environment.VersionText)
        return;
    // Any other version counts, older ones too; only a version of digits and points does.
    // The settings' strict reading: no blank after the digits, nothing past a NUL.
    const bool isNumber =
        ParseIntegerText(QString(results.NewVersion).remove(QLatin1Char('.'))).has_value();
    // A request is sent for any non-zero ShowUpdate, but only 1 leads to an announcement.
    if (!isNumber || results.ShowUpdate != 1)
        return;
    try {
        // The flag is set only after the date is stored, so a failed write announces nothing.
        record.Write(QStringLiteral("LastUpdateInform"), environment.today());
        results.ShowNewVersion = true;
    } catch (const std::exception&) {
    }
}

// The number of this run among the runs of versionText that the stored values say were before.
qint64 NextRun(const QString& installedVersion, const QString& howMany, const QString& versionText)
{
    // Another installed version, or none stored, restarts the count at 1.
    if (installedVersion != versionText)
        return 1;
    // With "1.2" stored, HowMany "5" and versionText "1.2", the result is 6. A HowMany that does
    // not parse counts as 0, giving 1.
    return qint64(ParseIntegerText(howMany).value_or(0)) + 1;
}

} // namespace

qint64 CountRun(TRegIniFile* record, const QString& versionText, UpdateCheckResults& results)
{
    const QString installedName = QStringLiteral("InstalledVersion");
    const QString howManyName = QStringLiteral("HowMany");
    // Without a record, every run counts as the first, and nothing is recorded.
    if (!record)
        return 1;
    qint64 run = 0;
    try {
        // The count and the version are read and written together in one Change callback.
        record->Change(UpdateRecordSubkey, [&](const TRegIniFile::ValueReader& read,
                                               const TRegIniFile::ValueWriter& write) {
            run =
                NextRun(read(installedName, QString()), read(howManyName, QString()), versionText);
            write(howManyName, QString::number(run));
            write(installedName, versionText);
        });
    } catch (const std::exception& failure) {
        results.AddCheckError(failureText(failure));
        // Not stored, but the run still goes out with the number the record gives it.
        run = NextRun(record->ReadString(UpdateRecordSubkey, installedName, QString()),
                      record->ReadString(UpdateRecordSubkey, howManyName, QString()), versionText);
    }
    return run;
}

void UpdateCheckResults::StoreShowUpdate(bool on)
{
    // With no record open there is nowhere to keep the choice, so an IniFileError names the path
    // instead.
    if (!Record)
        throw IniFileError(QStringLiteral("Unable to write to %1").arg(RecordPath));
    Record->WriteInteger(UpdateRecordSubkey, QStringLiteral("ShowUpdate"), on ? 1 : 0);
}

QString TodayText()
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString UpdateRecordKey(const QString& captionDigest)
{
    return QStringLiteral("SOFTWARE\\Microsoft\\VS\\ServiceModules\\") + captionDigest;
}

void UpdateCheckResults::AddCheckError(const QString& text)
{
    // Blank texts are ignored. "A" followed by "B" gives "A\r\rB".
    if (TrimmedOfBlanks(text).isEmpty())
        return;
    CheckFailed = true;
    if (!CheckErrors.isEmpty())
        CheckErrors += QStringLiteral("\r\r");
    CheckErrors += text;
}

void UpdateCheckResults::ClearCheckErrors()
{
    CheckFailed = false;
    CheckErrors.clear();
}

void RunUpdateCheck(const UpdateCheckEnvironment& environment, UpdateCheckResults& results)
{
    // Errors from an earlier run on the same results are dropped first.
    results.ClearCheckErrors();

    QString digest;
    try {
        digest = environment.digestText(environment.Caption);
    } catch (const std::exception&) {
        // The check goes on after each of these failures, with an empty digest or machine id.
        results.AddCheckError(QStringLiteral("Error: MD5 generate problem!"));
    }
    QString machineId;
    try {
        machineId = environment.readMachineId();
    } catch (const std::exception&) {
        results.AddCheckError(QStringLiteral("Error: GUID generate problem!"));
    }
    results.RecordPath = environment.RecordPath;
    try {
        results.Record = TRegIniFile::Open(environment.RecordPath, UpdateRecordKey(digest));
    } catch (const std::exception&) {
        // The check continues even without a newly opened record.
        results.AddCheckError(QStringLiteral("Error: Registry open problem!"));
    }
    // Reads through this wrapper give their defaults and writes do nothing when no record is open.
    Record record(results.Record.get());

    // Counted before any request, so howmany reports this run.
    results.RunCounter = CountRun(results.Record.get(), environment.VersionText, results);

    // An address stored by an earlier check is available in the results even when no request goes
    // out or the request fails.
    if (const QString stored = record.ReadString(QStringLiteral("CurrentURL")); !stored.isEmpty())
        results.NewVersionURL = UnscrambleValue(stored);
    // The default is 1 when the value is absent or no record is open.
    results.ShowUpdate = record.ReadInteger(QStringLiteral("ShowUpdate"), 1);

    // A stored 0, as StoreShowUpdate(false) writes, skips the request entirely.
    if (results.ShowUpdate != 0) {
        runRecordingFailure(results, [&] {
            QStringList fields{QStringLiteral("cmd=check"),
                               QStringLiteral("appname=") + environment.Caption,
                               QStringLiteral("version=") + environment.VersionText,
                               QStringLiteral("os=") + environment.getOSDescription()};
            // A failed locale lookup drops only that field; the request still goes out.
            try {
                fields << QStringLiteral("local=") + environment.getLocaleCode();
            } catch (const std::exception&) {
                results.AddCheckError(QStringLiteral("Error: LocaleName2 problem!"));
            }
            fields << QStringLiteral("guid=") + machineId;
            fields << QStringLiteral("howmany=") + QString::number(results.RunCounter);
            // The reply is read only after both posts have had their chance.
            interpretReply(environment, sendRequest(environment, fields, results), record, results);
        });
    }
    // Set last with release ordering, so a thread that reads it as true with acquire ordering also
    // sees every result written before it.
    results.UpdateCheckDone.store(true, std::memory_order_release);
}

TChecker::TChecker(UpdateCheckEnvironment environment, UpdateCheckResults& results)
    : m_environment(std::move(environment)), m_results(results)
{
    // Called only after both members are set, so the check never sees them half-initialised.
    start();
}

TChecker::~TChecker()
{
    // Waits so that m_environment and m_results are not destroyed while the check still uses them.
    // The caller's results object must outlive the checker.
    wait();
}

void TChecker::run()
{
    RunUpdateCheck(m_environment, m_results);
}
