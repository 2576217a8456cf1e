#include "check.h"

#include "BlankText.h"
#include "ReplyTag.h"
#include "Scrambler.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <typeinfo>

UpdateCheckResults CheckResults;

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

QString failureText(const std::exception& failure)
{
    QString name;
    if (const auto* error = dynamic_cast<const Error*>(&failure))
        name = error->typeName();
    else
        name = QString::fromLatin1(typeid(failure).name());
    return name + QStringLiteral(" Error:\r") + QString::fromLocal8Bit(failure.what());
}

// Runs one step whose failure is recorded and does not end the check.
template <typename Step> void guarded(Step step)
{
    try {
        step();
    } catch (const std::exception& failure) {
        AddCheckError(failureText(failure));
    }
}

QString sendRequest(const UpdateCheckEnvironment& environment, const QStringList& fields)
{
    try {
        return environment.postRequest(QStringLiteral("https://") + environment.CheckAddress,
                                       fields, environment.requestTimeout);
    } catch (const std::exception& failure) {
        AddCheckError(QStringLiteral("HTTPS Response:\r") + QString::fromLocal8Bit(failure.what()));
    }
    try {
        QString reply =
            environment.postRequest(QStringLiteral("http://") + environment.CheckAddress, fields,
                                    environment.requestTimeout);
        ClearCheckErrors();
        return reply;
    } catch (const std::exception& failure) {
        AddCheckError(QStringLiteral("HTTP Response:\r") + QString::fromLocal8Bit(failure.what()));
    }
    return QString();
}

// The reply's line at a 1-based number, or empty when it has fewer lines.
QString replyLine(const QStringList& lines, qsizetype number)
{
    return number <= lines.size() ? lines[number - 1] : QString();
}

void interpretReply(const UpdateCheckEnvironment& environment, const QString& reply, Record& record,
                    qint32 showUpdate)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = reply.split(lineBreak);
    if (reply.startsWith(QLatin1String("ERROR")))
        AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
    if (!CheckResults.CheckFailed) {
        const QString result = ReadReplyTag(replyLine(lines, 4), QStringLiteral("result"));
        if (result != QLatin1String("0") && result != QLatin1String("1"))
            AddCheckError(QStringLiteral("INVALIDSERVERRESPONSE"));
    }
    if (CheckResults.CheckFailed)
        return;

    // Each item on its own: a failed write leaves only the rest of that item undone.
    try {
        CheckResults.NewVersion = ReadReplyTag(replyLine(lines, 1), QStringLiteral("version"));
        record.Write(QStringLiteral("CurrentVersion"), CheckResults.NewVersion);
    } catch (const std::exception&) {
    }
    try {
        CheckResults.NewVersionURL = ReadReplyTag(replyLine(lines, 2), QStringLiteral("url"));
        record.Write(QStringLiteral("CurrentURL"), ScrambleValue(CheckResults.NewVersionURL));
    } catch (const std::exception&) {
    }

    if (CheckResults.NewVersion == environment.VersionText)
        return;
    // Any other version counts, older ones too; only a version of digits and points does.
    bool isNumber = false;
    QString(CheckResults.NewVersion).remove(QLatin1Char('.')).toInt(&isNumber);
    if (!isNumber || showUpdate != 1)
        return;
    try {
        record.Write(QStringLiteral("LastUpdateInform"), environment.today());
        CheckResults.ShowNewVersion = true;
    } catch (const std::exception&) {
    }
}

} // namespace

QString TodayText()
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QString UpdateRecordKey(const QString& captionDigest)
{
    return QStringLiteral("SOFTWARE\\Microsoft\\VS\\ServiceModules\\") + captionDigest;
}

void AddCheckError(const QString& text)
{
    if (TrimmedOfBlanks(text).isEmpty())
        return;
    CheckResults.CheckFailed = true;
    if (!CheckResults.CheckErrors.isEmpty())
        CheckResults.CheckErrors += QStringLiteral("\r\r");
    CheckResults.CheckErrors += text;
}

void ClearCheckErrors()
{
    CheckResults.CheckFailed = false;
    CheckResults.CheckErrors.clear();
}

void RunUpdateCheck(const UpdateCheckEnvironment& environment)
{
    UpdateCheckResults& results = CheckResults;
    ClearCheckErrors();

    QString digest;
    try {
        digest = environment.digestText(environment.Caption);
    } catch (const std::exception&) {
        AddCheckError(QStringLiteral("Error: MD5 generate problem!"));
    }
    QString machineId;
    try {
        machineId = environment.readMachineId();
    } catch (const std::exception&) {
        AddCheckError(QStringLiteral("Error: GUID generate problem!"));
    }
    try {
        results.Record = TRegIniFile::Open(environment.RecordPath, UpdateRecordKey(digest));
    } catch (const std::exception&) {
        AddCheckError(QStringLiteral("Error: Registry open problem!"));
    }
    Record record(results.Record.get());

    const QString installedVersion = record.ReadString(QStringLiteral("InstalledVersion"));
    qint64 counter = record.ReadInteger(QStringLiteral("HowMany"), 0);
    if (installedVersion != environment.VersionText)
        counter = 0;
    results.RunCounter = counter + 1;
    guarded([&] { record.Write(QStringLiteral("HowMany"), QString::number(results.RunCounter)); });
    guarded([&] { record.Write(QStringLiteral("InstalledVersion"), environment.VersionText); });

    if (const QString stored = record.ReadString(QStringLiteral("CurrentURL")); !stored.isEmpty())
        results.NewVersionURL = UnscrambleValue(stored);
    results.ShowUpdate = record.ReadInteger(QStringLiteral("ShowUpdate"), 1);

    if (results.ShowUpdate != 0) {
        guarded([&] {
            QStringList fields{QStringLiteral("cmd=check"),
                               QStringLiteral("appname=") + environment.Caption,
                               QStringLiteral("version=") + environment.VersionText,
                               QStringLiteral("os=") + environment.getOSDescription()};
            try {
                fields << QStringLiteral("local=") + environment.getLocaleCode();
            } catch (const std::exception&) {
                AddCheckError(QStringLiteral("Error: LocaleName2 problem!"));
            }
            fields << QStringLiteral("guid=") + machineId;
            fields << QStringLiteral("howmany=") + QString::number(results.RunCounter);
            interpretReply(environment, sendRequest(environment, fields), record,
                           results.ShowUpdate);
        });
    }
    results.UpdateCheckDone.store(true, std::memory_order_release);
}

TChecker::TChecker(UpdateCheckEnvironment environment) : m_environment(std::move(environment))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

void TChecker::run()
{
    CheckResults.UpdateCheckDone.store(false, std::memory_order_relaxed);
    RunUpdateCheck(m_environment);
}
