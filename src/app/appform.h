#pragma once

#include "AppIdentity.h"
#include "IniFile.h"
#include "TickCount.h"
#include "timeleft.h"

#include <QObject>
#include <QTimer>
#include <memory>

// What start-up takes from the world; tests hand in their own.
struct AppEnvironment
{
    QString executablePath; // the file whose version data names the program
    QString homeFolder;     // holds Company/Product/ with settings.ini and log.txt
    TickSource tickCount;
};

// The hidden main controller: never shown, it runs start-up when created and owns the uptime
// timer and the uptime window for the whole run.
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
    QTimer Timer1;

    void Timer1Timer();

private:
    void FormCreate();

    AppEnvironment m_environment;
};
