/*
 * Drives the feedback dialog through its named child widgets with mouse clicks, typed keys, pastes
 * and Escape or Return, then checks what would be sent, which message boxes appear and whether the
 * dialog frees itself. Most tests give the dialog fakeSender, which records the address and form
 * fields and reports m_delivers on the next event-loop turn. A 10 ms timer records each visible
 * message box and presses OK. The last two tests use the real StartFeedbackDelivery against a
 * local MakerServer scripted to hang. init resets the recorded state before each test, and cleanup
 * deletes any dialog still open.
 */
#include "FeedbackRequest.h"
#include "MakerServer.h"
#include "feedback.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {
// There is no scheme on this address, and the tests expect the dialog to hand the sender exactly
// this string.
const QString address = u"feedback.test/php/feedback.php"_s;

// Builds the form fields a send is expected to carry, in order. The email field is added only for
// a non-empty address, so a blank address sends no email field.
QStringList fieldsWith(const QString& feedback, const QString& email = {})
{
    QStringList fields{u"cmd=feedback"_s, u"appname=MERIDAX - Tallowby"_s, u"version=1.7"_s,
                       u"feedback="_s + feedback};
    if (!email.isEmpty())
        fields << u"email="_s + email;
    return fields;
}

// What one message box showed; the defaulted == lets whole lists of boxes be compared with
// QCOMPARE.
struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    bool operator==(const Box&) const = default;
};

const Box invalidAddressBox{QMessageBox::Critical, u"Failure"_s, u"Invalid e-mail address!"_s};
// The expected texts use "\r\r" between their two sentences, and only an exact match passes.
const Box notDeliveredBox{QMessageBox::Critical, u"Failure"_s,
                          u"Something went wrong. Your feedback could not be "
                          "delivered.\r\rPlease try again later."_s};
const Box deliveredBox{QMessageBox::Information, u"Success"_s,
                       u"Your feedback is received.\r\rThank you!"_s};

// Which choice panels a row clicks before sending; LikeThenDislike clicks like first, then
// dislike.
enum class Choice
{
    None,
    Like,
    Dislike,
    LikeThenDislike
};
} // namespace

// Registered so that Box and Choice can be columns in QTest data tables.
Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(Choice)

namespace QTest {
// Lets QCOMPARE print a differing Box as its icon number, title and text. The string is copied
// with qstrdup because QTest frees what toString returns with delete[].
template <> char* toString(const Box& box)
{
    return qstrdup(qPrintable(u"%1 \"%2\" \"%3\""_s.arg(box.icon).arg(box.title, box.text)));
}
} // namespace QTest

class TestTFeedbackForm : public QObject
{
    Q_OBJECT

    MakerServer server;
    // Guards m_sent and m_addresses, which are read through sent() and written by the sender.
    QMutex m_mutex;
    QList<QStringList> m_sent;
    QStringList m_addresses;
    // Outcome fakeSender reports: delivered when true, not delivered when false; init resets it to
    // false.
    bool m_delivers = false;
    // Counts calls to the dialog's beep action, which open() wires here.
    int m_beeps = 0;
    QList<Box> m_boxes;
    // Polls for modal message boxes (see initTestCase).
    QTimer m_boxAnswerer;

    // Returns a copy taken under the lock, so callers compare a snapshot.
    QList<QStringList> sent()
    {
        const QMutexLocker lock(&m_mutex);
        return m_sent;
    }

    // Records what it is asked to send and answers with m_delivers from the event loop.
    FeedbackSender fakeSender()
    {
        return [this](const QString& feedbackAddress, const QStringList& fields,
                      std::function<void(FeedbackOutcome)> done) {
            const QMutexLocker lock(&m_mutex);
            m_addresses << feedbackAddress;
            m_sent << fields;
            const FeedbackOutcome outcome =
                m_delivers ? FeedbackOutcome::Delivered : FeedbackOutcome::NotDelivered;
            // The outcome is reported from the event loop after send returns, not inside the call,
            // so the dialog has already entered its sending state when the result arrives.
            QTimer::singleShot(0, [done, outcome] { done(outcome); });
            // An empty pointer means there is no helper object for the dialog to keep.
            return std::unique_ptr<QObject>();
        };
    }

    // The dialog is made with new, and a QPointer is returned so tests can see when the dialog
    // deletes itself. An empty send falls back to fakeSender, and feedbackAddress defaults to the
    // test address.
    QPointer<TFeedbackForm> open(FeedbackSender send = {}, const QString& feedbackAddress = address)
    {
        // Only beep is set in these desktop actions.
        DesktopActions desktop;
        desktop.beep = [this] { ++m_beeps; };
        auto* dialog =
            new TFeedbackForm({u"Tallowby"_s, u"MERIDAX - Tallowby"_s, u"1.7"_s, feedbackAddress},
                              desktop, send ? std::move(send) : fakeSender());
        dialog->show();
        return dialog;
    }
    // Ends the whole run with qFatal when no child has that object name, so a renamed control is
    // reported by name rather than through a null pointer.
    template <typename T> static T* control(QWidget* dialog, const char* name)
    {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    static void click(QWidget* dialog, const char* name)
    {
        QTest::mouseClick(control<QWidget>(dialog, name), Qt::LeftButton);
    }
    // Decides from the label's palette and bevel whether a choice panel is selected. Selected
    // means a Highlight background, HighlightedText text and a Sunken frame. Unselected means a
    // Button background, WindowText text and a Raised frame. Matching neither state, or a
    // highlight without its text colour and sunken bevel, aborts the run.
    static bool selected(QWidget* dialog, const char* panel)
    {
        const QLabel* label = control<QLabel>(dialog, panel);
        const auto colours = [label](QPalette::ColorRole role) {
            return label->palette().color(QPalette::Active, role);
        };
        const auto system = [](QPalette::ColorRole role) {
            return QApplication::palette().color(QPalette::Active, role);
        };
        const bool highlighted = colours(QPalette::Window) == system(QPalette::Highlight);
        const bool plain = colours(QPalette::Window) == system(QPalette::Button) &&
                           colours(QPalette::WindowText) == system(QPalette::WindowText) &&
                           label->frameShadow() == QFrame::Raised;
        if (highlighted == plain)
            qFatal("panel %s is neither selected nor unselected", panel);
        if (highlighted && (colours(QPalette::WindowText) != system(QPalette::HighlightedText) ||
                            label->frameShadow() != QFrame::Sunken))
            qFatal("panel %s is highlighted without its text colour or lowered bevel", panel);
        return highlighted;
    }
    // Types text into a control after focusing it, e.g. "Slow\nstart" becomes "Slow", one Return,
    // then "start".
    static void type(QWidget* dialog, const char* name, const QString& text)
    {
        QWidget* field = control<QWidget>(dialog, name);
        field->setFocus();
        // Key clicks know no line break; Return types one.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClicks(field, lines[i]);
        }
    }
    // True when any pixel in column x has non-zero alpha.
    static bool columnHasInk(const QImage& image, int x)
    {
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        return false;
    }
    // Compares column x pixel by pixel; both images must be at least x + 1 wide and as tall as a.
    static bool columnsAlike(const QImage& a, const QImage& b, int x)
    {
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
        return true;
    }
    // Deferred deletes run only when asked for outside the event loop.
    static bool freed(const QPointer<TFeedbackForm>& dialog)
    {
        // Runs pending deleteLater deletions now, so a dialog that asked to be freed is gone when
        // the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }

private slots:
    void initTestCase()
    {
        // The whole test case stops here, with the server's error text, if the local server cannot
        // start.
        QVERIFY2(server.startTrusted(), qPrintable(server.errorString()));
        // Every message box is recorded and answered with OK as soon as it is up.
        m_boxAnswerer.setInterval(10);
        connect(&m_boxAnswerer, &QTimer::timeout, this, [this] {
            // Ticks with no modal widget, or with one that is not a visible message box, do
            // nothing.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_boxes << Box{box->icon(), box->windowTitle(), box->text()};
            // Pressing OK ends the box's modal loop, so code waiting on the box goes on.
            box->button(QMessageBox::Ok)->click();
        });
        m_boxAnswerer.start();
    }

    // QTest calls this before every test function and every data row, so counts and lists never
    // carry over.
    void init()
    {
        m_sent.clear();
        m_addresses.clear();
        m_boxes.clear();
        m_beeps = 0;
        m_delivers = false;
    }

    void cleanup()
    {
        // qobject_cast gives null for every other top-level widget, and deleting null does
        // nothing, so only feedback dialogs are removed.
        for (QWidget* window : QApplication::topLevelWidgets())
            delete qobject_cast<TFeedbackForm*>(window);
    }

    void lookAtOpening()
    {
        const auto dialog = open();
        QCOMPARE(dialog->windowTitle(), u"Tallowby feedback"_s);
        // A minimum size equal to the maximum size means the fixed 525×326 size cannot be changed
        // by resizing.
        QCOMPARE(dialog->size(), QSize(525, 326));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(dialog->font().pixelSize(), 11);
        QCOMPARE(control<QLabel>(dialog, "Panel5")->width(), 256);
        QCOMPARE(control<QLabel>(dialog, "Panel4")->font().pixelSize(), 16);
        QCOMPARE(control<QLabel>(dialog, "Label2")->font().pixelSize(), 13);
        QVERIFY(control<QLabel>(dialog, "Label2")->font().bold());
        const auto* send = control<QPushButton>(dialog, "BitBtn1");
        QCOMPARE(send->size(), QSize(180, 34));
        QVERIFY(send->isDefault());
        QVERIFY(send->font().bold());
        QVERIFY(!send->icon().isNull());
        QVERIFY(!control<QLabel>(dialog, "Image1")->pixmap().isNull());
        QVERIFY(!control<QLabel>(dialog, "Image2")->pixmap().isNull());
        QCOMPARE(control<QLineEdit>(dialog, "Edit1")->maxLength(), 100);
        // Neither choice panel starts out selected.
        QVERIFY(!selected(dialog, "Panel4"));
        QVERIFY(!selected(dialog, "Panel5"));
    }

    // The picture stands 3 pixels from the button's left edge: where the painted button first
    // differs from the same button without a picture is the picture's first opaque column.
    void sendPictureStandsAtTheLeftEdge()
    {
        const auto dialog = open();
        auto* send = control<QPushButton>(dialog, "BitBtn1");
        // The icon is rendered at the button's icon size and pixel ratio, as the button paints it.
        const QImage picture =
            send->icon().pixmap(send->iconSize(), send->devicePixelRatioF()).toImage();
        int firstOpaque = 0;
        // Skips the picture's transparent left margin to find its first column with ink.
        while (firstOpaque < picture.width() && !columnHasInk(picture, firstOpaque))
            ++firstOpaque;
        QVERIFY(firstOpaque < picture.width());
        const QImage with = send->grab().toImage();
        const QIcon icon = send->icon();
        // The button is grabbed again without an icon, then the icon is put back so the dialog is
        // left unchanged.
        send->setIcon(QIcon());
        const QImage without = send->grab().toImage();
        send->setIcon(icon);
        int firstChange = 0;
        while (firstChange < with.width() && columnsAlike(with, without, firstChange))
            ++firstChange;
        // For example, if the picture's first ink column is 2, the first column where the two
        // grabs differ must be 5.
        QCOMPARE(firstChange, 3 + firstOpaque);
    }

    // Centred when it first opens; shown again, it stays where the user put it.
    void shownAgainStaysWhereItWas()
    {
        const auto dialog = open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QRect area = dialog->screen()->availableGeometry();
        // The frame's centre may be up to 4 pixels (Manhattan distance) from the centre of the
        // screen's free area, which allows for rounding.
        QVERIFY2((dialog->frameGeometry().center() - area.center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("centre %1,%2")
                                .arg(dialog->frameGeometry().center().x())
                                .arg(dialog->frameGeometry().center().y())));
        // After a move of (-40, 25), hiding and showing must not put the dialog back at the
        // centre.
        const QPoint moved = dialog->pos() + QPoint(-40, 25);
        dialog->move(moved);
        dialog->hide();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->pos(), moved);
    }

    void sendsWhatWasChosenAndTyped_data()
    {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("like with an empty text: the choice and one CR")
            << Choice::Like << QString() << QString() << fieldsWith(u"I like it!\r"_s);
        QTest::newRow("dislike, then the text trimmed and its lines joined by CR LF")
            << Choice::Dislike << u"  too\nbig  "_s << QString()
            << fieldsWith(u"I dislike it!\rtoo\r\nbig"_s);
        QTest::newRow("switched from like to dislike sends dislike only")
            << Choice::LikeThenDislike << u"x"_s << QString() << fieldsWith(u"I dislike it!\rx"_s);
        QTest::newRow("no choice: the trimmed text alone")
            << Choice::None << u"\n Nice clock \n"_s << QString() << fieldsWith(u"Nice clock"_s);
        QTest::newRow("an address with blanks around it is trimmed")
            << Choice::Like << QString() << u"  a.b+c@mail.example.org   "_s
            << fieldsWith(u"I like it!\r"_s, u"a.b+c@mail.example.org"_s);
        QTest::newRow("an address of blanks sends no email field")
            << Choice::None << u"hi"_s << u"   "_s << fieldsWith(u"hi"_s);
        // Trimming touches only the ends, so the inner no-break space is sent unchanged.
        QTest::newRow("a no-break space is sent as typed")
            << Choice::None << u"12\u00A0km\nok"_s << QString()
            << fieldsWith(u"12\u00A0km\r\nok"_s);
    }

    void sendsWhatWasChosenAndTyped()
    {
        QFETCH(Choice, choice);
        QFETCH(QString, text);
        QFETCH(QString, email);
        QFETCH(QStringList, fields);
        const auto dialog = open();
        // Panel4 and Image2 are clicked for like and dislike, and LikeThenDislike clicks both in
        // that order.
        if (choice == Choice::Like || choice == Choice::LikeThenDislike)
            click(dialog, "Panel4");
        if (choice == Choice::Dislike || choice == Choice::LikeThenDislike)
            click(dialog, "Image2");
        type(dialog, "Memo1", text);
        type(dialog, "Edit1", email);
        click(dialog, "BitBtn1");
        // fakeSender records during the click itself, so exactly one send with these fields is
        // already there, with no beep.
        QCOMPARE(sent(), QList<QStringList>{fields});
        QCOMPARE(m_addresses, QStringList{address});
        QCOMPARE(m_beeps, 0);
    }

    void outcome_data()
    {
        QTest::addColumn<bool>("delivers");
        QTest::addColumn<Box>("box");
        QTest::newRow("delivered: success box, then the dialog closes and frees itself")
            << true << deliveredBox;
        QTest::newRow("not delivered: failure box, the dialog stays with its input")
            << false << notDeliveredBox;
    }

    void outcome()
    {
        QFETCH(bool, delivers);
        QFETCH(Box, box);
        m_delivers = delivers;
        const auto dialog = open();
        click(dialog, "Panel5");
        type(dialog, "Memo1", u"Slow\nstart"_s);
        type(dialog, "Edit1", u"ann@example.com"_s);
        click(dialog, "BitBtn1");
        // QTRY is needed because the outcome comes on a later event-loop turn and the box is
        // answered by the 10 ms timer.
        QTRY_COMPARE(m_boxes, QList<Box>{box});
        QCOMPARE(sent().size(), 1);
        // Only a delivered send frees the dialog; a failed one leaves it open.
        QCOMPARE(freed(dialog), delivers);
        if (delivers)
            return;
        // After a failure the choice, the text and the address are kept, and the busy cursor is
        // gone.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isEnabled());
        QVERIFY(selected(dialog, "Panel5"));
        QCOMPARE(control<QPlainTextEdit>(dialog, "Memo1")->toPlainText(), u"Slow\nstart"_s);
        QCOMPARE(control<QLineEdit>(dialog, "Edit1")->text(), u"ann@example.com"_s);
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Sending again, this time delivered, must carry the very same fields as the first
        // attempt.
        m_delivers = true;
        click(dialog, "BitBtn1");
        QCOMPARE(sent().size(), 2);
        QCOMPARE(sent().at(1), sent().at(0));
        QTRY_VERIFY(freed(dialog));
    }

    void nothingToSendOnlyBeeps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("email");
        QTest::newRow("empty text") << QString() << QString();
        QTest::newRow("blanks and line breaks only") << u" \n \n  "_s << QString();
        // A rejected send beeps once, shows no box and keeps the dialog. The address alone does
        // not count as feedback, and with blank text an invalid address gives a beep rather than
        // the invalid-address box.
        QTest::newRow("a valid address alone is no feedback") << QString() << u"a@b.c"_s;
        QTest::newRow("an invalid address is not even checked") << u"  "_s << u"not valid"_s;
    }

    void nothingToSendOnlyBeeps()
    {
        QFETCH(QString, text);
        QFETCH(QString, email);
        const auto dialog = open();
        type(dialog, "Memo1", text);
        type(dialog, "Edit1", email);
        click(dialog, "BitBtn1");
        QCOMPARE(m_beeps, 1);
        QVERIFY(sent().isEmpty());
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!freed(dialog));
    }

    void invalidAddressIsRefused_data()
    {
        QTest::addColumn<QString>("email");
        // Each of these addresses gets the invalid-address box with nothing sent, and the choice,
        // the text and the address stay as they were.
        QTest::newRow("no dot after the at") << u"ann@example"_s;
        QTest::newRow("a blank inside") << u"ann @example.com"_s;
        QTest::newRow("a dot at the end") << u"ann@example.com."_s;
    }

    void invalidAddressIsRefused()
    {
        QFETCH(QString, email);
        const auto dialog = open();
        click(dialog, "Panel4");
        type(dialog, "Memo1", u"text"_s);
        type(dialog, "Edit1", email);
        click(dialog, "BitBtn1");
        QCOMPARE(m_boxes, QList<Box>{invalidAddressBox});
        QVERIFY(sent().isEmpty());
        QVERIFY(!freed(dialog));
        QVERIFY(selected(dialog, "Panel4"));
        QCOMPARE(control<QPlainTextEdit>(dialog, "Memo1")->toPlainText(), u"text"_s);
        QCOMPARE(control<QLineEdit>(dialog, "Edit1")->text(), email);
    }

    void choiceSwitchesButIsNotTakenBack()
    {
        const auto dialog = open();
        const auto state = [&] {
            return QPair<bool, bool>(selected(dialog, "Panel4"), selected(dialog, "Panel5"));
        };
        // Image1 selects Panel4, and Image2 keeps Panel5 selected. Clicking the selected choice
        // again keeps it, clicking the other one switches, and a right click changes nothing.
        click(dialog, "Image1");
        QCOMPARE(state(), qMakePair(true, false));
        click(dialog, "Panel4");
        QCOMPARE(state(), qMakePair(true, false));
        click(dialog, "Panel5");
        QCOMPARE(state(), qMakePair(false, true));
        click(dialog, "Image2");
        QCOMPARE(state(), qMakePair(false, true));
        click(dialog, "Panel4");
        QCOMPARE(state(), qMakePair(true, false));
        QTest::mouseClick(control<QWidget>(dialog, "Panel5"), Qt::RightButton);
        QCOMPARE(state(), qMakePair(true, false));
    }

    void escapeClosesFromEachField_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("send button") << QByteArray("BitBtn1");
        QTest::newRow("e-mail field") << QByteArray("Edit1");
        QTest::newRow("text field") << QByteArray("Memo1");
    }

    // Escape closes and frees the dialog whichever of the three controls has focus, and the typed
    // text is never sent.
    void escapeClosesFromEachField()
    {
        QFETCH(QByteArray, field);
        const auto dialog = open();
        type(dialog, "Memo1", u"unsent"_s);
        QWidget* target = control<QWidget>(dialog, field.constData());
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(freed(dialog));
        QVERIFY(sent().isEmpty());
    }

    void enterInTheAddressFieldSends()
    {
        const auto dialog = open();
        type(dialog, "Memo1", u"fine"_s);
        type(dialog, "Edit1", u"ann@example.com"_s);
        // Return in the address field sends at once, since the send button is the default button.
        QTest::keyClick(control<QWidget>(dialog, "Edit1"), Qt::Key_Return);
        QCOMPARE(sent(), QList<QStringList>{fieldsWith(u"fine"_s, u"ann@example.com"_s)});
    }

    void enterInTheTextStartsANewLine()
    {
        const auto dialog = open();
        type(dialog, "Memo1", u"one"_s);
        // Return in the text field adds a line break and sends nothing.
        QTest::keyClick(control<QWidget>(dialog, "Memo1"), Qt::Key_Return);
        QTest::keyClicks(control<QWidget>(dialog, "Memo1"), u"two"_s);
        QVERIFY(sent().isEmpty());
        QCOMPARE(control<QPlainTextEdit>(dialog, "Memo1")->toPlainText(), u"one\ntwo"_s);
    }

    // The text field holds at most 10000 characters, where a line break or an emoji counts as one.
    // A paste longer than the room left is cut to fit, e.g. with 9996 characters already there,
    // only "a\nb\n" of "a\nb\nc" arrives. The 10001 emojis are cut to 10000, which is 20000 UTF-16
    // units.
    void textHoldsAtMostTenThousandCharacters_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        const QString full(10000, u'x');
        QTest::newRow("a long paste into an empty field is cut at the limit")
            << QString() << 0 << QString(10050, u'p') << QString(10000, u'p');
        QTest::newRow("a paste at the start keeps the text after it")
            << QString(9995, u'x') << 0 << u"abcdefghij"_s << u"abcde"_s + QString(9995, u'x');
        QTest::newRow("a paste into a full field adds nothing") << full << 5000 << u"y"_s << full;
        QTest::newRow("line breaks count as one character each")
            << QString(9996, u'x') << 9996 << u"a\nb\nc"_s << QString(9996, u'x') + u"a\nb\n"_s;
        const QString emoji = u"\U0001F600"_s; // two UTF-16 units, one character
        QTest::newRow("an emoji that fits arrives whole")
            << QString(9999, u'x') << 9999 << emoji << QString(9999, u'x') + emoji;
        QTest::newRow("an emoji past the limit is left out whole")
            << QString(9999, u'x') << 9999 << u"a"_s + emoji << QString(9999, u'x') + u"a"_s;
        QTest::newRow("emojis count one character each")
            << QString() << 0 << emoji.repeated(10001) << emoji.repeated(10000);
    }

    void textHoldsAtMostTenThousandCharacters()
    {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        const auto dialog = open();
        auto* memo = control<QPlainTextEdit>(dialog, "Memo1");
        memo->setPlainText(before);
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(at);
        memo->setTextCursor(cursor);
        QApplication::clipboard()->setText(pasted);
        memo->setFocus();
        // The paste goes through Ctrl+V, the same shortcut a user would press.
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), after);
    }

    void takesNoInputWhileSending()
    {
        std::function<void(FeedbackOutcome)> finish;
        // This sender keeps done without calling it, so the dialog stays in its sending state
        // until finish is called.
        const auto dialog = open(
            [&](const QString&, const QStringList&, std::function<void(FeedbackOutcome)> done) {
                finish = std::move(done);
                return std::unique_ptr<QObject>();
            });
        type(dialog, "Memo1", u"first"_s);
        click(dialog, "BitBtn1");
        QVERIFY(finish);
        // While sending, the dialog shows a wait cursor and ignores clicks, typing and Escape, and
        // close() is refused.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        click(dialog, "Panel4");
        QTest::keyClicks(control<QWidget>(dialog, "Memo1"), u"more"_s);
        QTest::keyClick(control<QWidget>(dialog, "Memo1"), Qt::Key_Escape);
        QVERIFY(!dialog->close());
        finish(FeedbackOutcome::NotDelivered);
        QTRY_COMPARE(m_boxes, QList<Box>{notDeliveredBox});
        QVERIFY(!freed(dialog));
        // After a failure the dialog is as it was before sending: text "first", no choice and the
        // busy cursor gone.
        QVERIFY(!selected(dialog, "Panel4"));
        QCOMPARE(control<QPlainTextEdit>(dialog, "Memo1")->toPlainText(), u"first"_s);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Ended because the program is ending: no box asks anything, and the dialog is as it was.
    void endedDeliveryShowsNoBox()
    {
        std::function<void(FeedbackOutcome)> finish;
        const auto dialog = open(
            [&](const QString&, const QStringList&, std::function<void(FeedbackOutcome)> done) {
                finish = std::move(done);
                return std::unique_ptr<QObject>();
            });
        type(dialog, "Memo1", u"unsent"_s);
        click(dialog, "BitBtn1");
        QVERIFY(finish);
        finish(FeedbackOutcome::Ended);
        // The dialog is re-enabled on a later turn; one more round of events lets any box appear
        // before checking that none did.
        QTRY_VERIFY(dialog->isEnabled());
        QCoreApplication::processEvents();
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(!freed(dialog));
        QCOMPARE(control<QPlainTextEdit>(dialog, "Memo1")->toPlainText(), u"unsent"_s);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void execFreesTheDialogOnItsWayOut()
    {
        // As the tray menu opens it: made with new, shown with exec(), never deleted by hand.
        QPointer<TFeedbackForm> dialog = new TFeedbackForm(
            {u"Tallowby"_s, u"MERIDAX - Tallowby"_s, u"1.7"_s, address}, {}, fakeSender());
        // Escape is sent once exec() has entered its event loop. When exec() returns, the QPointer
        // must already be null, so no one has to delete the dialog.
        QTimer::singleShot(0, dialog, [&] {
            QTest::keyClick(control<QWidget>(dialog, "BitBtn1"), Qt::Key_Escape);
        });
        dialog->exec();
        QVERIFY(dialog.isNull());
    }

    void hangingServerLeavesTheEventLoopRunning()
    {
        const QJsonObject hang{{u"hang"_s, true}};
        server.script({hang, hang});
        const auto dialog =
            open(StartFeedbackDelivery, server.httpsBase().mid(8) + u"/php/feedback.php"_s);
        click(dialog, "Panel4");
        QElapsedTimer clock;
        qint64 last = 0, longestGap = 0;
        int ticks = 0;
        QTimer ticker;
        // Ticks every 50 ms record the longest gap between them, so a blocked event loop shows up
        // as a gap of a second or more.
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
            ++ticks;
        });
        clock.start();
        ticker.start(50);
        click(dialog, "BitBtn1");
        // The dialog is disabled while the delivery is running.
        QVERIFY(!dialog->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes, QList<Box>{notDeliveredBox}, 30000);
        ticker.stop();
        // Two attempts of at least 3 s each; the ticks went on all the while.
        QVERIFY2(ticks > 60, qPrintable(QString::number(ticks)));
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        // The first attempt used https and the second plain http. The second request carries the
        // like choice with empty text.
        QCOMPARE(server.schemes(), (QStringList{u"https"_s, u"http"_s}));
        QCOMPARE(MakerServer::formFields(server.requests().at(1)), fieldsWith(u"I like it!\r"_s));
        QVERIFY(!freed(dialog));
    }

    // The dialog going away in the middle of a request (as when the program ends) takes the
    // request's helper with it, at once, and leaves no busy cursor behind.
    void destroyingTheDialogKillsItsHelper()
    {
        const QJsonObject hang{{u"hang"_s, true}};
        server.script({hang, hang});
        QPointer<TFeedbackForm> dialog =
            open(StartFeedbackDelivery, server.httpsBase().mid(8) + u"/php/feedback.php"_s);
        type(dialog, "Memo1", u"never mind"_s);
        click(dialog, "BitBtn1");
        // Waits until the https request reaches the server, when exactly one helper process should
        // be running.
        QTRY_COMPARE(server.requests().size(), 1);
        const QList<qint64> helpers = RunningExchangeHelpers();
        QCOMPARE(helpers.size(), 1);
        // Deleting the dialog synchronously must end its helper before delete returns.
        delete dialog;
        QVERIFY(RunningExchangeHelpers().isEmpty());
        // Signal 0 only probes for the process, and ESRCH confirms no process with that id is
        // left.
        QVERIFY(kill(pid_t(helpers[0]), 0) != 0 && errno == ESRCH);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // No helper is started again for the plain-http attempt, and no box comes.
        QCoreApplication::processEvents();
        QVERIFY(RunningExchangeHelpers().isEmpty());
        QVERIFY(m_boxes.isEmpty());
        // Only the https request ever reached the server.
        QCOMPARE(server.schemes(), QStringList{u"https"_s});
    }
};

QTEST_MAIN(TestTFeedbackForm)
#include "TestTFeedbackForm.moc"
