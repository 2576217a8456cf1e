#pragma once

#include "DigestText.h"
#include "MachineId.h"
#include "PostRequest.h"
#include "RegIniFile.h"
#include "SystemDescription.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

QString TodayText();

// What one update check needs from the program and the world; tests hand in their own.
struct UpdateCheckEnvironment
{
    QString Caption;            // names the update-state record and goes out as "appname="
    QString VersionText;        // the running version, "major.minor"
    QString CheckAddress;       // host and path of the check endpoint, without a scheme
    QString RecordPath;         // the file of the per-user update-state store
    int requestTimeout = 10000; // milliseconds, for connecting and again for the reply

    std::function<QString(const QString&)> digestText = DigestText;
    std::function<QString()> readMachineId = ReadMachineId;
    std::function<QString()> getLocaleCode = [] { return GetLocaleCode(); };
    std::function<QString()> getOSDescription = GetOSDescription;
    std::function<QString(const QString&, const QStringList&, int)> postRequest = PostRequest;
    std::function<QString()> today = TodayText; // the date in the user's short form
};

// The results of the run's one update check, owned by whoever starts it. The checker thread
// writes the others before it stores UpdateCheckDone (release); the user-interface thread reads
// them only after it has loaded UpdateCheckDone as true (acquire).
struct UpdateCheckResults
{
    std::atomic<bool> UpdateCheckDone = false;
    bool ShowNewVersion = false;
    QString NewVersion;
    QString NewVersionURL;
    qint32 ShowUpdate = 1;
    // The record the check opened, kept for "Update Notifications"; null when it could not be
    // opened.
    std::unique_ptr<TRegIniFile> Record;
    QString RecordPath; // where the record is, or was to be: named when it cannot be written
    // Written by the checker thread only; nothing shows them.
    QString CheckErrors;
    bool CheckFailed = false;
    qint64 RunCounter = 0;

    void AddCheckError(const QString& text);
    void ClearCheckErrors();
    // Stores the "Update Notifications" choice in the record the check opened. Raises
    // IniFileError, like any failed write, when there is no record or the write fails.
    void StoreShowUpdate(bool on);
};

inline const QString UpdateRecordSubkey = QStringLiteral("Settings");

// The key path of the update-state record for a digest of the caption.
QString UpdateRecordKey(const QString& captionDigest);

// Numbers this run among the runs of versionText: the stored "HowMany", restarted when another
// version wrote it, plus one, written back with "InstalledVersion" in one write under the
// record's lock, so that copies starting together each count. A write that fails is recorded in
// results and the number read is still given; without a record the run is the first.
qint64 CountRun(TRegIniFile* record, const QString& versionText, UpdateCheckResults& results);

// The whole check, on the checker thread. Never raises; failures go to results.CheckErrors.
void RunUpdateCheck(const UpdateCheckEnvironment& environment, UpdateCheckResults& results);

// The checker thread: starts at once when created. Its results must outlive it; destroying it
// waits for the check to end, which a refused exchange (EndAllExchanges) makes quick.
class TChecker : public QThread
{
public:
    TChecker(UpdateCheckEnvironment environment, UpdateCheckResults& results);
    ~TChecker() override;

protected:
    void run() override;

private:
    UpdateCheckEnvironment m_environment;
    UpdateCheckResults& m_results;
};
