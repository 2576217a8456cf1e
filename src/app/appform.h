#pragma once

#include "AppIdentity.h"
#include "DesktopActions.h"
#include "DesktopTrayIcon.h"
#include "IniFile.h"
#include "check.h"
#include "logfile.h"
#include "newversion.h"
#include "timeleft.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class TAboutBox;
class TFeedbackForm;
class TSettingsForm;

// What start-up takes from the world; tests hand in their own.
struct AppEnvironment
{
    QString executablePath; // the file whose version data names the program
    QString homeFolder;     // holds Company/Product/ with settings.ini and log.txt
    QString stateFolder;    // holds Company/Product/ with the update-state record
    // For the controller and every window it opens.
    DesktopActions desktop;
    // The update check's routines; start-up fills in the program's identity and addresses.
    UpdateCheckEnvironment updateCheck;
};

// The hidden main controller: never shown, it runs start-up when created and owns the tray
// icon with its menu, the uptime timer, the uptime window and the log for the whole run.
class TAppForm : public QObject
{
    Q_OBJECT

public:
    explicit TAppForm(AppEnvironment environment);
    ~TAppForm() override;

    // False when start-up failed before the uptime window existed; the program then ends.
    bool Started() const { return Form2 != nullptr; }

    TAppIdentity AppIdentity;
    std::unique_ptr<TIniFile> SettingsIni;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<LogFile> Log;
    // The update pop-up, made at most once per run.
    std::unique_ptr<TNewVer> NewVer;
    // The dialogs open now. A panel draws the tray menu itself and offers it while a dialog is
    // open, so a command whose dialog is already open brings that one forward instead.
    QPointer<TSettingsForm> SettingsForm;
    QPointer<TFeedbackForm> FeedbackForm;
    QPointer<TAboutBox> AboutBox;
    QTimer Timer1;
    QTimer TimerChecker;
    int CheckerStarted = 0;
    UpdateCheckResults CheckResults;
    // Declared after the results it writes, so that it is gone first.
    std::unique_ptr<TChecker> Checker;

    DesktopTrayIcon TrayIcon1;
    QMenu PopupMenu1;
    QAction* ShowWindow1;
    QAction* Copy1;
    QAction* OpenLogFile1;
    QAction* Settings1;
    QAction* N2;
    QAction* UpdateNotifications1;
    QAction* UpdateNotificationsBar;
    QAction* Help1;
    QAction* SendFeedback1;
    QAction* About1;
    QAction* N1;
    QAction* Exit1;

    void Timer1Timer();
    void TimerCheckerTimer();
    // The update check is under way; ending the program then must not wait for the network.
    bool CheckRunning() const;
    void TrayIcon1Click();
    void ShowWindow1Click();
    void Copy1Click();
    void OpenLogFile1Click();
    void Settings1Click();
    void UpdateNotifications1Click();
    void Help1Click();
    void SendFeedback1Click();
    void About1Click();
    void Exit1Click();

private:
    void FormCreate();
    void CreatePopupMenu1();
    void ConnectHandlers();
    void Form2Close();
    void Form2RightButtonDown();

    AppEnvironment m_environment;
};
