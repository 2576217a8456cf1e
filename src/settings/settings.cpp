/*
 * The settings dialog. The constructor wires each button, the track bar and the three check boxes
 * to a handler run through WithErrorBox, then fills the controls from settings.ini. Each handler
 * applies its change to the uptime window where there is one and writes its key at once. The
 * restart button removes settings.ini and calls the restart function given to the constructor.
 * RestartApplication is what starts a new process and ends this one.
 */
#include "settings.h"

#include "Alpha.h"
#include "ErrorBox.h"
#include "FontColorDialog.h"
#include "FontStyle.h"
#include "IniFile.h"
#include "SettingsKeys.h"
#include "UptimeFlags.h"
#include "timeleft.h"
#include "ui_settings.h"

#include <QColorDialog>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>

TSettingsForm::TSettingsForm(TForm2& form2, TIniFile& settingsIni, std::function<void()> restart)
    : m_ui(new Ui::TSettingsForm), m_form2(form2), m_settingsIni(settingsIni),
      m_restart(std::move(restart))
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Fixed at the size setupUi gave, so the user cannot resize the dialog.
    setFixedSize(size());

    // Every handler goes through the same WithErrorBox wrapper as FormCreate below, whether a
    // click, a slider move or a toggle calls it.
    const auto on = [this](auto* sender, auto signal, void (TSettingsForm::*handler)()) {
        connect(sender, signal, this, WithErrorBox([this, handler] { (this->*handler)(); }));
    };
    on(m_ui->BitBtn1, &QPushButton::clicked, &TSettingsForm::BitBtn1Click);
    on(m_ui->BitBtn4, &QPushButton::clicked, &TSettingsForm::BitBtn4Click);
    on(m_ui->BitBtn2, &QPushButton::clicked, &TSettingsForm::BitBtn2Click);
    on(m_ui->TrackBar1, &QSlider::valueChanged, &TSettingsForm::TrackBar1Change);
    on(m_ui->CheckBox1, &QCheckBox::toggled, &TSettingsForm::CheckBox1Click);
    on(m_ui->CheckBox2, &QCheckBox::toggled, &TSettingsForm::CheckBox2Click);
    on(m_ui->CheckBox3, &QCheckBox::toggled, &TSettingsForm::CheckBox3Click);
    WithErrorBox([this] { FormCreate(); })();
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred anew at each showing. With the available area centred at (960, 520) and a 400 by 300
    // dialog, whose rect() centre is (199, 149), the dialog goes to (761, 371).
    move(screen()->availableGeometry().center() - rect().center());
}

// Setting a control here has the effect of a user's change: a checked box rewrites its key
// and a moved track bar rewrites "Transparency" before the window's alpha is put back to the
// stored number. The handlers are called directly, not through the controls' signals, so the
// first write that fails stops the fill with one error.
void TSettingsForm::FormCreate()
{
    // A Transparency of 0 or less leaves the slider and the window's alpha as they are.
    if (const qint32 transparency = Settings::Read(m_settingsIni, Settings::Transparency);
        transparency > 0) {
        // When the slider already stands at the stored number's position, nothing is written.
        if (const int position = PositionForAlpha(transparency);
            position != m_ui->TrackBar1->value()) {
            // The blocker keeps valueChanged from running TrackBar1Change a second time through
            // its connection.
            const QSignalBlocker quiet(m_ui->TrackBar1);
            m_ui->TrackBar1->setValue(position);
            TrackBar1Change();
        }
        m_form2.SetAlphaBlendValue(transparency);
    }
    const struct
    {
        QCheckBox* box;
        const Settings::IntegerKey& key;
        void (TSettingsForm::*handler)();
    } boxes[] = {
        {m_ui->CheckBox1, Settings::DigitsOnly, &TSettingsForm::CheckBox1Click},
        {m_ui->CheckBox2, Settings::StartMinimized, &TSettingsForm::CheckBox2Click},
        {m_ui->CheckBox3, Settings::ShowNotifications, &TSettingsForm::CheckBox3Click},
    };
    for (const auto& [box, key, handler] : boxes) {
        // Only boxes whose key is on are touched; an off key leaves the box as designed and writes
        // nothing.
        if (!Settings::IsOn(m_settingsIni, key))
            continue;
        const QSignalBlocker quiet(box);
        box->setChecked(true);
        (this->*handler)();
    }
}

void TSettingsForm::BitBtn1Click()
{
    QLabel* label = m_form2.Label1;
    FontColorDialog dialog(label->font(), ToQColor(m_form2.TextColor()), this);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const QFont font = dialog.selectedFont();
    label->setFont(font);
    // The text colour changes only when the dialog reports a picked colour. All four keys below
    // are written on every accept, the colour taken from the window's current one.
    if (const auto color = dialog.pickedColor())
        m_form2.SetTextColor(FromQColor(*color));

    Settings::Write(m_settingsIni, Settings::Textcolor, ColorToText(m_form2.TextColor()));
    Settings::Write(m_settingsIni, Settings::Fontname, font.family());
    Settings::Write(m_settingsIni, Settings::Fontsize, QString::number(font.pointSize()));
    Settings::Write(m_settingsIni, Settings::Fontstyle, QString::number(EncodeFontStyle(font)));
}

void TSettingsForm::BitBtn4Click()
{
    // The dialog opens at the label's current background colour.
    QColorDialog dialog(m_form2.Label1->palette().color(QPalette::Window), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TColor color = FromQColor(dialog.selectedColor());
    m_form2.SetBackgroundColor(color);
    Settings::Write(m_settingsIni, Settings::BackgroundColor, ColorToText(color));
}

void TSettingsForm::TrackBar1Change()
{
    // Both the window and the Transparency key get the mapped alpha, not the raw slider position.
    const int alpha = AlphaForPosition(m_ui->TrackBar1->value());
    m_form2.SetAlphaBlendValue(alpha);
    Settings::Write(m_settingsIni, Settings::Transparency, alpha);
}

void TSettingsForm::CheckBox1Click()
{
    const bool checked = m_ui->CheckBox1->isChecked();
    Settings::Write(m_settingsIni, Settings::DigitsOnly, checked ? 1 : 0);
    // Besides the stored key, the process-wide DigitsOnlyMode switch is flipped for this run.
    DigitsOnlyMode = checked;
}

void TSettingsForm::CheckBox2Click()
{
    Settings::Write(m_settingsIni, Settings::StartMinimized, m_ui->CheckBox2->isChecked() ? 1 : 0);
}

void TSettingsForm::CheckBox3Click()
{
    Settings::Write(m_settingsIni, Settings::ShowNotifications,
                    m_ui->CheckBox3->isChecked() ? 1 : 0);
}

void TSettingsForm::BitBtn2Click()
{
    QMessageBox question(QMessageBox::Question, tr("Confirm"), tr("Restart Application?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    // With settings.ini removed, the run that m_restart starts finds no stored settings. Queued
    // events are handled before the restart ends this run.
    QFile::remove(m_settingsIni.path());
    QCoreApplication::processEvents();
    m_restart();
}

void RestartApplication()
{
    // Started detached, so the new process outlives this one.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::exit(0); // not quit(): that asks the windows first, and one may refuse
}
