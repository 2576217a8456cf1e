#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <functional>

class TForm2;
class TIniFile;
namespace Ui {
class TSettingsForm;
}

// The settings dialog. It has no OK or Cancel: each change shows on the uptime window at once
// and is in settings.ini when its handler returns. It keeps nothing between showings; every
// opening fills its controls from the file.
class TSettingsForm : public QDialog
{
    Q_OBJECT

public:
    // restart ends this run and starts the program anew; tests pass their own.
    TSettingsForm(TForm2& form2, TIniFile& settingsIni, std::function<void()> restart);
    ~TSettingsForm() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void BitBtn1Click();
    void BitBtn4Click();
    void BitBtn2Click();
    void TrackBar1Change();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();

    QScopedPointer<Ui::TSettingsForm> m_ui;
    TForm2& m_form2;
    TIniFile& m_settingsIni;
    std::function<void()> m_restart;
};

// Starts the program's own executable anew, without arguments, and ends this run.
void RestartApplication();
