#include "appform.h"

#include "ApplySettings.h"
#include "DataFolder.h"
#include "ErrorBox.h"
#include "Exchange.h"
#include "HelpAddress.h"
#include "ImageList.h"
#include "SettingsKeys.h"
#include "UptimeFlags.h"
#include "UptimeFormat.h"
#include "WindowHints.h"
#include "about.h"
#include "feedback.h"
#include "settings.h"
#include "versioninfo.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

TAppForm::TAppForm(AppEnvironment environment) : m_environment(std::move(environment))
{
    CreatePopupMenu1();
    TrayIcon1.setToolTip(QCoreApplication::applicationName());
    TrayIcon1.setContextMenu(&PopupMenu1);
    try {
        FormCreate();
    } catch (const Error& error) {
        ShowErrorBox(error.message());
    }
}

// Dialogs still open at the end go first: the settings dialog works on the uptime window.
TAppForm::~TAppForm()
{
    delete AboutBox;
    delete FeedbackForm;
    delete SettingsForm;
}

namespace {
// Modal without a nested event loop: the command returns at once, so commands that a panel
// delivers while a dialog is open never wait inside one another, and Exit ends the run from
// any of them. The dialog frees itself when it closes.
template <typename Dialog, typename Make> void OpenOnce(QPointer<Dialog>& open, Make make)
{
    if (!open) {
        open = make();
        open->setAttribute(Qt::WA_DeleteOnClose);
        open->setWindowModality(Qt::ApplicationModal);
    }
    BringForward(open);
}
} // namespace

void TAppForm::CreatePopupMenu1()
{
    auto add = [this](const QString& caption, std::optional<ImageEntry> picture = {}) {
        QAction* action = PopupMenu1.addAction(caption);
        if (picture)
            action->setIcon(VirtualImageList1(*picture));
        return action;
    };
    ShowWindow1 = add(QStringLiteral("Show &Form"));
    Copy1 = add(QStringLiteral("Copy to Clipboard"));
    OpenLogFile1 = add(QStringLiteral("Open Log File"));
    Settings1 = add(QStringLiteral("Settings..."), ImageEntry::Settings48);
    N2 = PopupMenu1.addSeparator();
    UpdateNotifications1 = add(QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false);
    UpdateNotifications1->setVisible(false);
    UpdateNotificationsBar = PopupMenu1.addSeparator();
    UpdateNotificationsBar->setVisible(false);
    Help1 = add(QStringLiteral("Online Help"), ImageEntry::Help);
    SendFeedback1 = add(QStringLiteral("S&end Feedback..."), ImageEntry::Feedback);
    About1 = add(QStringLiteral("&About..."), ImageEntry::About);
    N1 = PopupMenu1.addSeparator();
    Exit1 = add(QStringLiteral("E&xit"), ImageEntry::Exit);
    PopupMenu1.setDefaultAction(Exit1);
}

void TAppForm::ConnectHandlers()
{
    const auto handle = [this](QAction* action, void (TAppForm::*handler)()) {
        connect(action, &QAction::triggered, this,
                WithErrorBox([this, handler] { (this->*handler)(); }));
    };
    handle(ShowWindow1, &TAppForm::ShowWindow1Click);
    handle(Copy1, &TAppForm::Copy1Click);
    handle(OpenLogFile1, &TAppForm::OpenLogFile1Click);
    handle(Settings1, &TAppForm::Settings1Click);
    handle(UpdateNotifications1, &TAppForm::UpdateNotifications1Click);
    handle(Help1, &TAppForm::Help1Click);
    handle(SendFeedback1, &TAppForm::SendFeedback1Click);
    handle(About1, &TAppForm::About1Click);
    handle(Exit1, &TAppForm::Exit1Click);
    connect(&TrayIcon1, &DesktopTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    WithErrorBox([this] { TrayIcon1Click(); })();
            });
    // With no tray left, a window closed to it could not be reached again.
    connect(&TrayIcon1, &DesktopTrayIcon::TrayChanged, this, [this](bool inTray) {
        if (!inTray && Form2->isHidden())
            Form2->show();
    });
    connect(Form2.get(), &TForm2::Closing, this, WithErrorBox([this] { Form2Close(); }));
    connect(Form2.get(), &TForm2::RightButtonPressed, this, [this] { Form2RightButtonDown(); });
    connect(&Timer1, &QTimer::timeout, this, &TAppForm::Timer1Timer);
    Timer1.start(1000);
    connect(&TimerChecker, &QTimer::timeout, this, WithErrorBox([this] { TimerCheckerTimer(); }));
    TimerChecker.start(1000);
}

void TAppForm::FormCreate()
{
    // One reading of the program file serves both the strings and the version text.
    const VersionResource resource = ReadVersionResource(m_environment.executablePath);
    TEXEVersionData versionData;
    GetEXEVersionData(resource, versionData);
    AppIdentity.Company = versionData.CompanyName;
    AppIdentity.Product = versionData.ProductName;
    AppIdentity.VersionText = VersionText(resource);
    AppIdentity.Caption = AppIdentity.Company + QStringLiteral(" - ") + AppIdentity.Product;
    setObjectName(AppIdentity.Caption);

    const QString& home = m_environment.homeFolder;
    CreateDataFolders(home, AppIdentity.Company, AppIdentity.Product);
    AppIdentity.DataSuffix = QLatin1Char('/') + AppIdentity.Company + QLatin1Char('/') +
                             AppIdentity.Product + QLatin1Char('/');
    AppIdentity.LogPath = home + AppIdentity.DataSuffix + QStringLiteral("log.txt");
    SettingsIni =
        std::make_unique<TIniFile>(home + AppIdentity.DataSuffix + QStringLiteral("settings.ini"));
    TrayIcon1.setIcon(VirtualImageList1(ImageEntry::Icon));
    TrayIcon1.show();

    Form2 = std::make_unique<TForm2>(*SettingsIni, AppIdentity.Caption);
    Form2->setWindowIcon(TrayIcon1.icon());
    // Before anything below can run a nested event loop (an error box), in which the window's
    // own timers may already close it.
    ConnectHandlers();
    // Without a tray a hidden window could not be reached again.
    Form2->SetCanHide([this] { return TrayIcon1.InTray(); });
    ApplyStoredPlacement(*Form2, *SettingsIni);
    Timer1Timer();
    Form2->show();
    StartupDone = true;

    // A stored look that does not convert is reported; the start is still recorded.
    try {
        ApplyStoredLook(*Form2, *SettingsIni);
    } catch (const Error& error) {
        ShowErrorBox(error.message());
    }

    Log = std::make_unique<LogFile>(AppIdentity.LogPath);
    Log->Append(QStringLiteral("Started: ") + LogDateTimeText(QDateTime::currentDateTime()));
    Log->Save();
}

void TAppForm::Timer1Timer()
{
    QString text;
    try {
        text = FormatUptime(m_environment.desktop.tickCount(), DigitsOnlyMode);
    } catch (const Error& error) {
        text = error.typeName() + QStringLiteral(": ") + error.message();
    }
    if (Form2->Label1->text() != text)
        Form2->Label1->setText(text);
}

void TAppForm::TimerCheckerTimer()
{
    if (CheckerStarted == 0) {
        CheckerStarted = 1;
        UpdateCheckEnvironment check = m_environment.updateCheck;
        check.Caption = AppIdentity.Caption;
        check.VersionText = AppIdentity.VersionText;
        check.CheckAddress = MakerHost + QStringLiteral("/php/check2.php");
        // Without a state folder the record cannot be opened, rather than open at the root.
        if (!m_environment.stateFolder.isEmpty())
            check.RecordPath = m_environment.stateFolder + AppIdentity.DataSuffix +
                               QStringLiteral("update-state.ini");
        CheckResults.UpdateCheckDone.store(false, std::memory_order_relaxed);
        Checker = std::make_unique<TChecker>(std::move(check), CheckResults);
        return;
    }
    if (!CheckResults.UpdateCheckDone.load(std::memory_order_acquire))
        return;
    TimerChecker.stop();
    UpdateNotifications1->setVisible(true);
    UpdateNotifications1->setEnabled(true);
    if (CheckResults.ShowUpdate == 0)
        UpdateNotifications1->setChecked(false);
    if (CheckResults.ShowNewVersion)
        NewVer = std::make_unique<TNewVer>(AppIdentity.Product, CheckResults.NewVersion,
                                           CheckResults.NewVersionURL, MakerSiteAddress,
                                           TrayIcon1.icon(), m_environment.desktop);
}

bool TAppForm::CheckRunning() const
{
    return CheckerStarted != 0 && !CheckResults.UpdateCheckDone.load(std::memory_order_acquire);
}

void TAppForm::TrayIcon1Click()
{
    ShowWindow1Click();
}

void TAppForm::ShowWindow1Click()
{
    BringForward(Form2.get());
}

void TAppForm::Copy1Click()
{
    QGuiApplication::clipboard()->setText(Form2->Label1->text());
}

void TAppForm::OpenLogFile1Click()
{
    m_environment.desktop.openTextFile(AppIdentity.LogPath);
}

void TAppForm::Settings1Click()
{
    OpenOnce(SettingsForm, [this] {
        return new TSettingsForm(*Form2, *SettingsIni, [] {
            EndAllExchanges();
            RestartApplication();
        });
    });
}

// The entry has already toggled its check mark when this runs. The mark shows what the record
// holds: a choice that could not be stored raises (the error box) and leaves the mark as it was.
void TAppForm::UpdateNotifications1Click()
{
    const bool on = UpdateNotifications1->isChecked();
    UpdateNotifications1->setChecked(!on);
    CheckResults.StoreShowUpdate(on);
    UpdateNotifications1->setChecked(on);
}

void TAppForm::Help1Click()
{
    m_environment.desktop.openUrl(QUrl(HelpAddress(MakerSiteAddress, AppIdentity.Product)));
}

void TAppForm::SendFeedback1Click()
{
    OpenOnce(FeedbackForm, [this] {
        return new TFeedbackForm({AppIdentity.Product, AppIdentity.Caption, AppIdentity.VersionText,
                                  MakerHost + QStringLiteral("/php/feedback.php")},
                                 m_environment.desktop);
    });
}

void TAppForm::About1Click()
{
    OpenOnce(AboutBox, [this] {
        return new TAboutBox({AppIdentity.Product, AppIdentity.VersionText, TrayIcon1.icon(),
                              MakerHost, MakerSiteAddress, QCoreApplication::applicationDirPath()},
                             m_environment.desktop);
    });
}

void TAppForm::Exit1Click()
{
    Log->Append(QStringLiteral("Closed: ") + LogDateTimeText(QDateTime::currentDateTime()));
    Log->Save();
    // Whatever is still under way, a request may not leave once the user has ended the run.
    EndAllExchanges();
    // quit() would first ask every window to close, and the uptime window refuses while no
    // tray could bring it back; the run ends here whatever the windows say.
    QCoreApplication::exit(0);
}

void TAppForm::Form2Close()
{
    if (Settings::IsOn(*SettingsIni, Settings::ShowNotifications))
        TrayIcon1.showMessage(QStringLiteral("Still Here"), AppIdentity.Caption,
                              QSystemTrayIcon::Information, 10000);
}

void TAppForm::Form2RightButtonDown()
{
    PopupMenu1.popup(QCursor::pos());
}
