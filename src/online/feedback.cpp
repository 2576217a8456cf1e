#include "feedback.h"

#include "EmailAddress.h"
#include "ErrorBox.h"
#include "FeedbackRequest.h"
#include "ui_feedback.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>

static void initIcons()
{
    Q_INIT_RESOURCE(feedback);
}

namespace {

// Characters as the user counts them: a pair of UTF-16 surrogates is one.
constexpr int MemoMaxLength = 10000;

bool endsInSurrogatePair(QStringView text)
{
    return text.size() >= 2 && text.back().isLowSurrogate() &&
           text[text.size() - 2].isHighSurrogate();
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --count;
    return count;
}

// The text as typed, with the editor's paragraph and line separators as CR LF.
QString typedText(const QTextDocument& document)
{
    QString text = document.toRawText();
    for (const QChar separator : {QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        text.replace(separator, QStringLiteral("\r\n"));
    return text;
}

} // namespace

TFeedbackForm::TFeedbackForm(FeedbackFormContent content, DesktopActions desktop,
                             FeedbackSender send, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::TFeedbackForm), m_content(std::move(content)),
      m_desktop(std::move(desktop)), m_send(std::move(send))
{
    static const bool iconsLoaded = (initIcons(), true);
    Q_UNUSED(iconsLoaded);
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setAttribute(Qt::WA_DeleteOnClose);
    WithErrorBox([this] { FormCreate(); })();
}

// A request under way ends with the dialog: its delivery kills the exchange helper.
TFeedbackForm::~TFeedbackForm()
{
    if (m_sending)
        EndSending();
}

void TFeedbackForm::FormCreate()
{
    setWindowTitle(m_content.product + QStringLiteral(" feedback"));
    // Sizes are character heights in pixels, which a .ui font cannot state.
    const struct
    {
        QWidget* widget;
        int pixels;
    } fonts[] = {{this, 11},         {m_ui->Panel4, 16}, {m_ui->Panel5, 16},
                 {m_ui->Label1, 16}, {m_ui->Label2, 13}, {m_ui->Memo1, 13},
                 {m_ui->Label3, 13}, {m_ui->Edit1, 13},  {m_ui->BitBtn1, 13}};
    for (const auto& [widget, pixels] : fonts) {
        QFont font = widget->font();
        font.setPixelSize(pixels);
        widget->setFont(font);
    }
    for (QLabel* panel : {m_ui->Panel4, m_ui->Panel5}) {
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::Button));
        panel->setPalette(colours);
    }

    // The two choices take clicks, the three fields Escape.
    const std::initializer_list<QObject*> watched = {m_ui->Panel4, m_ui->Image1,  m_ui->Panel5,
                                                     m_ui->Image2, m_ui->BitBtn1, m_ui->Edit1,
                                                     m_ui->Memo1};
    for (QObject* object : watched)
        object->installEventFilter(this);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, WithErrorBox([this] { BitBtn1Click(); }));
    connect(m_ui->Memo1, &QPlainTextEdit::textChanged, this, &TFeedbackForm::Memo1Change);
}

// Centred when it first opens; shown again, after the window manager minimised it, it stays
// where the user put it.
void TFeedbackForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    move(screen()->availableGeometry().center() - rect().center());
}

void TFeedbackForm::reject()
{
    if (!m_sending)
        QDialog::reject();
}

void TFeedbackForm::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

// Freeing is Qt::WA_DeleteOnClose's part; here only a close in the middle of a request is
// refused, so that its outcome still finds the dialog to show it.
void TFeedbackForm::FormClose(QCloseEvent* event)
{
    if (m_sending)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool TFeedbackForm::eventFilter(QObject* watched, QEvent* event)
{
    // Filters see events before the widget's own check, so a disabled dialog must look itself.
    if (!static_cast<QWidget*>(watched)->isEnabled())
        return false;
    if (event->type() == QEvent::KeyPress)
        return FieldKeyDown(static_cast<QKeyEvent*>(event));
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const auto* widget = static_cast<QWidget*>(watched);
    if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint()))
        return false;
    if (watched == m_ui->Panel4 || watched == m_ui->Image1)
        Image1Click();
    else if (watched == m_ui->Panel5 || watched == m_ui->Image2)
        Image2Click();
    else
        return false;
    return true;
}

bool TFeedbackForm::FieldKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    close();
    return true;
}

void TFeedbackForm::Image1Click()
{
    Choose(m_ui->Panel4, m_ui->Panel5);
}

void TFeedbackForm::Image2Click()
{
    Choose(m_ui->Panel5, m_ui->Panel4);
}

void TFeedbackForm::Choose(QLabel* chosen, QLabel* other)
{
    const auto paint = [this](QLabel* panel, bool selected) {
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window,
                         palette().color(selected ? QPalette::Highlight : QPalette::Button));
        colours.setColor(QPalette::WindowText, palette().color(selected ? QPalette::HighlightedText
                                                                        : QPalette::WindowText));
        panel->setPalette(colours);
        panel->setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
    };
    if (!IsSelected(chosen))
        paint(chosen, true);
    if (IsSelected(other))
        paint(other, false);
}

// The panel's colour is the choice itself; nothing else records it.
bool TFeedbackForm::IsSelected(const QFrame* panel) const
{
    return panel->palette().color(QPalette::Window) != palette().color(QPalette::Button);
}

// Typing and pasting leave the cursor after what they inserted; that tail gives way, a whole
// character at a time.
void TFeedbackForm::Memo1Change()
{
    const QString text = m_ui->Memo1->document()->toRawText();
    const qsizetype excess = characterCount(text) - MemoMaxLength;
    if (excess <= 0)
        return;
    QTextCursor cursor = m_ui->Memo1->textCursor();
    const qsizetype before = characterCount(QStringView(text).left(cursor.position()));
    const qsizetype end = before >= excess ? cursor.position() : text.size();
    qsizetype start = end;
    for (qsizetype removed = 0; removed < excess; ++removed)
        start -= endsInSurrogatePair(QStringView(text).left(start)) ? 2 : 1;
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TFeedbackForm::BitBtn1Click()
{
    const QString feedback = FeedbackText(IsSelected(m_ui->Panel4), IsSelected(m_ui->Panel5),
                                          typedText(*m_ui->Memo1->document()));
    if (feedback.isEmpty()) {
        m_desktop.beep();
        return;
    }
    const QString email = TrimmedOfBlanks(m_ui->Edit1->text());
    if (!email.isEmpty() && !IsValidEmail(email)) {
        ShowBox(QMessageBox::Critical, QStringLiteral("Failure"),
                QStringLiteral("Invalid e-mail address!"));
        return;
    }
    Deliver(FeedbackFields(m_content.caption, m_content.versionText, feedback, email));
}

// The request runs in the exchange helper while this thread goes on with its events, so the
// dialog paints and the uptime window keeps its refresh; only input to the dialog is held back
// until the outcome arrives.
void TFeedbackForm::Deliver(const QStringList& fields)
{
    m_focusedBeforeSending = focusWidget();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_sending = true;
    setEnabled(false);
    // Queued, so that the outcome is never handled inside the sender's call or its signal: the
    // delivery is deleted here and must have returned first.
    const QPointer<TFeedbackForm> self(this);
    m_delivery = m_send(m_content.feedbackAddress, fields, [self](FeedbackOutcome outcome) {
        if (self)
            QMetaObject::invokeMethod(
                self, [self, outcome] { self->DeliveryFinished(outcome); }, Qt::QueuedConnection);
    });
}

void TFeedbackForm::EndSending()
{
    m_delivery.reset();
    m_sending = false;
    QApplication::restoreOverrideCursor();
}

void TFeedbackForm::DeliveryFinished(FeedbackOutcome outcome)
{
    if (!m_sending)
        return;
    EndSending();
    setEnabled(true);
    if (m_focusedBeforeSending)
        m_focusedBeforeSending->setFocus();
    // Ended because the program is ending: nobody is to be asked anything.
    if (outcome == FeedbackOutcome::Ended)
        return;
    if (outcome == FeedbackOutcome::Delivered) {
        ShowBox(QMessageBox::Information, QStringLiteral("Success"),
                QStringLiteral("Your feedback is received.\r\rThank you!"));
        close();
    } else {
        ShowBox(QMessageBox::Critical, QStringLiteral("Failure"),
                QStringLiteral("Something went wrong. Your feedback could not be "
                               "delivered.\r\rPlease try again later."));
    }
}

void TFeedbackForm::ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    box.exec();
}
