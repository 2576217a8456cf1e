#include "appform.h"

#include "ApplySettings.h"
#include "DataFolder.h"
#include "ErrorBox.h"
#include "UptimeFlags.h"
#include "UptimeFormat.h"
#include "versioninfo.h"

TAppForm::TAppForm(AppEnvironment environment) : m_environment(std::move(environment))
{
    try {
        FormCreate();
    } catch (const Error& error) {
        ShowErrorBox(error.message());
    }
    if (Started()) {
        connect(&Timer1, &QTimer::timeout, this, &TAppForm::Timer1Timer);
        Timer1.start(1000);
    }
}

TAppForm::~TAppForm() = default;

void TAppForm::FormCreate()
{
    TEXEVersionData versionData;
    GetEXEVersionData(m_environment.executablePath, versionData);
    AppIdentity.Company = versionData.CompanyName;
    AppIdentity.Product = versionData.ProductName;
    AppIdentity.VersionText = ReadVersionText(m_environment.executablePath);
    AppIdentity.Caption = AppIdentity.Company + QStringLiteral(" - ") + AppIdentity.Product;
    setObjectName(AppIdentity.Caption);

    const QString& home = m_environment.homeFolder;
    CreateDataFolders(home, AppIdentity.Company, AppIdentity.Product);
    AppIdentity.DataSuffix = QLatin1Char('/') + AppIdentity.Company + QLatin1Char('/') +
                             AppIdentity.Product + QLatin1Char('/');
    AppIdentity.LogPath = home + AppIdentity.DataSuffix + QStringLiteral("log.txt");
    SettingsIni =
        std::make_unique<TIniFile>(home + AppIdentity.DataSuffix + QStringLiteral("settings.ini"));

    Form2 = std::make_unique<TForm2>(*SettingsIni, AppIdentity.Caption);
    ApplyStoredPlacement(*Form2, *SettingsIni);
    Timer1Timer();
    Form2->show();
    StartupDone = true;

    // A stored look that does not convert is reported, and start-up goes on without the rest.
    try {
        ApplyStoredLook(*Form2, *SettingsIni);
    } catch (const Error& error) {
        ShowErrorBox(error.message());
    }
}

void TAppForm::Timer1Timer()
{
    QString text;
    try {
        text = FormatUptime(m_environment.tickCount(), DigitsOnlyMode);
    } catch (const Error& error) {
        text = error.typeName() + QStringLiteral(": ") + error.message();
    }
    if (Form2->Label1->text() != text)
        Form2->Label1->setText(text);
}
