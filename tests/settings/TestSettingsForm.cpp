/*
 * Drives the settings dialog TSettingsForm against an ini file in a temporary directory and a
 * TForm2 window. Before each test, init deletes the file, builds a new TIniFile and TForm2,
 * switches DigitsOnlyMode off and sends error boxes into a list. open builds the dialog with a
 * restart callback that only counts its calls. The tests cover layout and tab order, what opening
 * reads and rewrites, controls that write their key at once, the font, colour and reset dialogs
 * answered from a zero-delay timer, and how refused writes are reported.
 */
#include "ErrorBox.h"
#include "FontColorDialog.h"
#include "IniFile.h"
#include "TestFiles.h"
#include "UptimeFlags.h"
#include "settings.h"
#include "timeleft.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Runs action on the next modal dialog of type Dialog once it is shown.
template <typename Dialog> void whenShown(std::function<void(Dialog*)> action)
{
    // The zero-delay timer fires only when the event loop runs, which is inside the modal exec
    // started by the following click, so the dialog is active by then. A QVERIFY failure here
    // returns from the lambda, not from the test.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        action(dialog);
    });
}
} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in init, so each test starts with a reader on a file that does not yet exist; the
    // form and dialog both write through it.
    std::unique_ptr<TIniFile> m_ini;
    std::unique_ptr<TForm2> m_form2;
    // Messages collected by the handler set in init, in place of shown error boxes.
    QStringList m_errorBoxes;
    // Number of calls to the restart callback that open passes to the dialog.
    int m_restarts = 0;

    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    QByteArray contents() const { return fileContents(path()); }
    // Writes the file with its section header, so tests give only the key lines.
    void store(const QByteArray& lines) { writeFile(path(), "[Settings]\r\n" + lines); }
    int stored(const char* key) const
    {
        // -999 comes back when the key is absent.
        return m_ini->ReadInteger(QStringLiteral("Settings"), QLatin1String(key), -999);
    }
    std::unique_ptr<TSettingsForm> open()
    {
        return std::make_unique<TSettingsForm>(*m_form2, *m_ini, [this] { ++m_restarts; });
    }
    // Finds a child widget by object name, or returns null when none matches.
    template <typename T> static T* control(TSettingsForm& dialog, const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }

private slots:
    void init()
    {
        // m_dir lives for the whole test object, so the previous test's file must be removed here.
        QFile::remove(path());
        DigitsOnlyMode = false;
        m_restarts = 0;
        m_errorBoxes.clear();
        // Messages are recorded instead of shown, so a test can count them and no modal box blocks
        // the run.
        SetErrorBoxHandler([this](const QString& message) { m_errorBoxes << message; });
        m_ini = std::make_unique<TIniFile>(path());
        m_form2 = std::make_unique<TForm2>(*m_ini, QStringLiteral("Caption"));
    }

    void lookAndOrder()
    {
        const auto dialog = open();
        QCOMPARE(dialog->objectName(), QStringLiteral("SettingsForm"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));
        // The size and geometry are fixed pixel values, and TrackBar1 has nine positions, 0 to 8.
        QCOMPARE(dialog->size(), QSize(282, 275));
        QCOMPARE(control<QPushButton>(*dialog, "BitBtn2")->geometry(), QRect(8, 233, 266, 33));
        QCOMPARE(control<QSlider>(*dialog, "TrackBar1")->maximum(), 8);
        QStringList order;
        QWidget* widget = control<QWidget>(*dialog, "BitBtn1");
        // The focus chain is circular, so the walk from BitBtn1 keeps only widgets that take Tab
        // focus until it has seven names.
        for (; order.size() < 7; widget = widget->nextInFocusChain()) {
            if (widget->focusPolicy() & Qt::TabFocus)
                order << widget->objectName();
        }
        QCOMPARE(order.join(QLatin1Char(' ')),
                 QStringLiteral("BitBtn1 BitBtn4 TrackBar1 BitBtn2 CheckBox1 CheckBox2 CheckBox3"));
    }

    void openingWithNoFile()
    {
        // Alpha 90 is set beforehand to show that, with no Transparency key, opening leaves the
        // window's alpha as it is.
        m_form2->SetAlphaBlendValue(90);
        const auto dialog = open();
        QCOMPARE(control<QSlider>(*dialog, "TrackBar1")->value(), 0);
        QVERIFY(!control<QCheckBox>(*dialog, "CheckBox1")->isChecked());
        QVERIFY(!control<QCheckBox>(*dialog, "CheckBox2")->isChecked());
        QVERIFY(control<QCheckBox>(*dialog, "CheckBox3")->isChecked());
        // Of the three boxes, only the checked ShowNotifications gets a key written on opening.
        QCOMPARE(contents(), QByteArray("[Settings]\r\nShowNotifications=1\r\n"));
        QCOMPARE(m_form2->AlphaBlendValue(), 90);
    }

    void openingRewritesWhatItShows_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("alpha");
        // An alpha that is not on the scale is shown at position 2 and written back as 204, while
        // the window keeps 200 until the slider moves.
        QTest::newRow("transparency never written: shown at 2, file 204, window keeps 200")
            << QByteArray("Transparency=200\r\nShowNotifications=0\r\n")
            << QByteArray("[Settings]\r\nTransparency=204\r\nShowNotifications=0\r\n") << 2 << 200;
        // DigitsOnly 5 is rewritten as 1, while ShowNotifications 2 leaves its box unchecked and
        // stays 2 in the file.
        QTest::newRow("digits only 5 rewritten as 1, notifications 2 unchecked")
            << QByteArray("DigitsOnly=5\r\nShowNotifications=2\r\n")
            << QByteArray("[Settings]\r\nDigitsOnly=1\r\nShowNotifications=2\r\n") << 0 << 255;
        QTest::newRow("start minimized 2 rewritten as 1")
            << QByteArray("StartMinimized=2\r\nShowNotifications=0\r\n")
            << QByteArray("[Settings]\r\nStartMinimized=1\r\nShowNotifications=0\r\n") << 0 << 255;
    }

    void openingRewritesWhatItShows()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, position);
        QFETCH(int, alpha);
        store(before);
        const auto dialog = open();
        QCOMPARE(contents(), after);
        QCOMPARE(control<QSlider>(*dialog, "TrackBar1")->value(), position);
        QCOMPARE(m_form2->AlphaBlendValue(), alpha);
        // Only the DigitsOnly row turns DigitsOnlyMode on, and it does so from the file while the
        // dialog opens.
        QCOMPARE(DigitsOnlyMode, before.contains("DigitsOnly"));
    }

    void trackBarWritesEachStep()
    {
        store("ShowNotifications=0\r\n");
        const auto dialog = open();
        QSlider* trackBar = control<QSlider>(*dialog, "TrackBar1");
        QList<int> written, shown;
        // Each step writes Transparency and sets the window alpha at once, on the same scale as
        // AlphaForPosition: 1 gives 230 and 8 gives 51.
        for (int p = 1; p <= 8; ++p) {
            trackBar->setValue(p);
            written << stored("Transparency");
            shown << m_form2->AlphaBlendValue();
        }
        const QList<int> expected{230, 204, 178, 153, 128, 102, 76, 51};
        QCOMPARE(written, expected);
        QCOMPARE(shown, expected);
    }

    void boxesWriteAtEachClick()
    {
        const auto dialog = open();
        // The clicks land inside each box's indicator, and every click writes its key at once, 1
        // when checked and 0 when unchecked.
        const QPoint onTheBox(10, 12);
        QTest::mouseClick(control<QCheckBox>(*dialog, "CheckBox2"), Qt::LeftButton, {}, onTheBox);
        QCOMPARE(stored("StartMinimized"), 1);
        QTest::mouseClick(control<QCheckBox>(*dialog, "CheckBox3"), Qt::LeftButton, {}, onTheBox);
        QCOMPARE(stored("ShowNotifications"), 0);
        QTest::mouseClick(control<QCheckBox>(*dialog, "CheckBox2"), Qt::LeftButton, {}, onTheBox);
        QCOMPARE(stored("StartMinimized"), 0);
    }

    void digitsOnlyChangesTheFormAtTheNextRefresh()
    {
        // The label text is set first to show that turning DigitsOnly on leaves the label
        // unchanged until the form next refreshes.
        m_form2->Label1->setText(QStringLiteral("0 days 0 hours 0 minutes 1 seconds"));
        const auto dialog = open();
        QTest::mouseClick(control<QCheckBox>(*dialog, "CheckBox1"), Qt::LeftButton, {},
                          QPoint(10, 12));
        QVERIFY(DigitsOnlyMode);
        QCOMPARE(stored("DigitsOnly"), 1);
        QCOMPARE(m_form2->Label1->text(), QStringLiteral("0 days 0 hours 0 minutes 1 seconds"));
    }

    void fontAccepted_data()
    {
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("strikeOut");
        QTest::addColumn<QColor>("picked");
        QTest::addColumn<QString>("textcolor");
        QTest::addColumn<int>("style");
        // Fontstyle follows EncodeFontStyle: underline 2 plus italic 4 gives 6, and strike-out
        // shows on the label but adds nothing, so the last row gives 4.
        QTest::newRow("underline and italic, no colour picked")
            << true << true << false << QColor() << "clWindowText" << 6;
        // A picked (0, 128, 0) is stored by its name clGreen, and with no pick clWindowText is
        // stored.
        QTest::newRow("colour picked")
            << false << false << false << QColor(0, 128, 0) << "clGreen" << 0;
        QTest::newRow("strike-out shows but is not recorded")
            << false << true << true << QColor() << "clWindowText" << 4;
    }

    void fontAccepted()
    {
        QFETCH(bool, underline);
        QFETCH(bool, italic);
        QFETCH(bool, strikeOut);
        QFETCH(QColor, picked);
        QFETCH(QString, textcolor);
        QFETCH(int, style);
        const auto dialog = open();
        QFont chosen(QStringLiteral("DejaVu Serif"), 20);
        chosen.setUnderline(underline);
        chosen.setItalic(italic);
        chosen.setStrikeOut(strikeOut);
        // The handler is armed before the click, because the click blocks in the dialog's exec
        // until the timer accepts it.
        whenShown<FontColorDialog>([&](FontColorDialog* fontDialog) {
            fontDialog->setSelectedFont(chosen);
            if (picked.isValid())
                fontDialog->pickColor(picked);
            fontDialog->accept();
        });
        QTest::mouseClick(control<QPushButton>(*dialog, "BitBtn1"), Qt::LeftButton);

        const QString S = QStringLiteral("Settings");
        QCOMPARE(m_ini->ReadString(S, QStringLiteral("Textcolor"), {}), textcolor);
        QCOMPARE(m_ini->ReadString(S, QStringLiteral("Fontname"), {}),
                 QStringLiteral("DejaVu Serif"));
        QCOMPARE(m_ini->ReadString(S, QStringLiteral("Fontsize"), {}), QStringLiteral("20"));
        QCOMPARE(stored("Fontstyle"), style);
        QCOMPARE(m_form2->Label1->font().strikeOut(), strikeOut);
        QCOMPARE(m_form2->Label1->font().italic(), italic);
        if (picked.isValid())
            QCOMPARE(m_form2->Label1->palette().color(QPalette::WindowText), picked);
    }

    void fontDialogStartsFromTheLabelsFont()
    {
        // Accepting without a change must keep the window's look: bold stays, nothing slants.
        const auto dialog = open();
        // Accepting without changes returns the label's own font: bold, so Fontstyle 1, size 12,
        // and Tahoma as QFontInfo resolves it on this system.
        whenShown<FontColorDialog>([](FontColorDialog* d) { d->accept(); });
        QTest::mouseClick(control<QPushButton>(*dialog, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(stored("Fontstyle"), 1);
        QCOMPARE(stored("Fontsize"), 12);
        QCOMPARE(m_ini->ReadString(QStringLiteral("Settings"), QStringLiteral("Fontname"), {}),
                 QFontInfo(QFont(QStringLiteral("Tahoma"))).family());
    }

    void cancelledDialogsWriteNothing()
    {
        const auto dialog = open();
        // The snapshot is taken after opening, because opening itself writes keys.
        const QByteArray before = contents();
        const QFont font = m_form2->Label1->font();
        whenShown<FontColorDialog>([](FontColorDialog* d) {
            d->setSelectedFont(QFont(QStringLiteral("DejaVu Serif"), 30));
            d->reject();
        });
        QTest::mouseClick(control<QPushButton>(*dialog, "BitBtn1"), Qt::LeftButton);
        whenShown<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(Qt::red);
            d->reject();
        });
        QTest::mouseClick(control<QPushButton>(*dialog, "BitBtn4"), Qt::LeftButton);
        QCOMPARE(contents(), before);
        QCOMPARE(m_form2->Label1->font(), font);
        // Rejecting the colour dialog leaves the form at its design background.
        QCOMPARE(m_form2->BackgroundColor(), TForm2::DesignBackgroundColor);
    }

    void backgroundAccepted()
    {
        const auto dialog = open();
        whenShown<QColorDialog>([](QColorDialog* d) {
            d->setCurrentColor(QColor(0x12, 0x34, 0x56));
            d->accept();
        });
        QTest::mouseClick(control<QPushButton>(*dialog, "BitBtn4"), Qt::LeftButton);
        // BackgroundColor is stored as colour text with red in the low byte, so RGB 12 34 56
        // becomes $00563412.
        QCOMPARE(
            m_ini->ReadString(QStringLiteral("Settings"), QStringLiteral("BackgroundColor"), {}),
            QStringLiteral("$00563412"));
        // Both the window and its label take the new background.
        QCOMPARE(m_form2->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
        QCOMPARE(m_form2->Label1->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    }

    void resetToDefaults_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("no changes nothing") << QMessageBox::No;
        QTest::newRow("yes deletes the file and restarts") << QMessageBox::Yes;
    }

    void resetToDefaults()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const auto dialog = open();
        // Opening has already written the file, so a No answer can be seen to keep it.
        QVERIFY(QFile::exists(path()));
        whenShown<QMessageBox>([answer](QMessageBox* box) {
            QCOMPARE(box->text(), QStringLiteral("Restart Application?"));
            // No leaves the file in place, while Yes deletes it and calls the restart callback
            // once.
            box->button(answer)->click();
        });
        QTest::mouseClick(control<QPushButton>(*dialog, "BitBtn2"), Qt::LeftButton);
        const bool yes = answer == QMessageBox::Yes;
        QCOMPARE(QFile::exists(path()), !yes);
        QCOMPARE(m_restarts, yes ? 1 : 0);
    }

    void refusedWriteIsReportedAndStopsTheHandler()
    {
        const auto dialog = open();
        // With the file read-only, the write after accepting the font dialog fails, one error box
        // names the file, and the handler stops before Fontname is stored.
        QFile::setPermissions(path(), QFile::ReadOwner);
        whenShown<FontColorDialog>([](FontColorDialog* d) { d->accept(); });
        QTest::mouseClick(control<QPushButton>(*dialog, "BitBtn1"), Qt::LeftButton);
        // Write permission is restored before the keys are read back.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(m_errorBoxes, QStringList{QStringLiteral("Unable to write to ") + path()});
        QCOMPARE(m_ini->ReadString(QStringLiteral("Settings"), QStringLiteral("Fontname"), {}),
                 QString());
    }

    void openingOnAReadOnlyFileReportsOnce()
    {
        // Each of these would rewrite its key while the dialog fills its controls.
        store("Transparency=200\r\nDigitsOnly=1\r\nStartMinimized=1\r\nShowNotifications=1\r\n");
        // The file is read-only while the dialog fills its controls, so every rewrite fails, yet
        // only one message may be reported.
        QFile::setPermissions(path(), QFile::ReadOwner);
        const auto dialog = open();
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(m_errorBoxes, QStringList{QStringLiteral("Unable to write to ") + path()});
    }
};

QTEST_MAIN(TestSettingsForm)
#include "TestSettingsForm.moc"
