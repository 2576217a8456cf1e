#pragma once

#include "DesktopActions.h"
#include "FeedbackRequest.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScopedPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QFrame;
class QKeyEvent;
class QLabel;
namespace Ui {
class TFeedbackForm;
}

// Starts delivering the request fields to the feedback address (host and path, no scheme) and
// calls done once with the outcome, from the event loop, never from inside the call. What it
// returns is the delivery under way: the dialog deletes it when done or when the dialog goes,
// which must end the delivery's exchange at once and keep done from being called.
using FeedbackSender = std::function<std::unique_ptr<QObject>(
    const QString& feedbackAddress, const QStringList& fields,
    std::function<void(FeedbackOutcome)> done)>;

// What the dialog is titled with and sends: caption and versionText go into the request, to the
// feedback address (host and path, no scheme).
struct FeedbackFormContent
{
    QString product;
    QString caption;
    QString versionText;
    QString feedbackAddress;
};

// The feedback dialog: "I like it!" or "I dislike it!", a text and an optional e-mail address,
// posted to the maker's server. It frees itself when it closes (Qt::WA_DeleteOnClose), so it
// is made with new; exec() then deletes it on return, and nothing may touch it afterwards.
// While a request is under way the dialog takes no input and cannot be closed, but it paints
// and the rest of the program runs on; deleting it ends the request.
class TFeedbackForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFeedbackForm(FeedbackFormContent content, DesktopActions desktop = {},
                           FeedbackSender send = StartFeedbackDelivery, QWidget* parent = nullptr);
    ~TFeedbackForm() override;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose(QCloseEvent* event);
    void Image1Click();
    void Image2Click();
    void BitBtn1Click();
    // The KeyDown handler of BitBtn1, Edit1 and Memo1: Escape closes; true when it took the key.
    bool FieldKeyDown(QKeyEvent* event);

    void Memo1Change();
    bool IsSelected(const QFrame* panel) const;
    void Choose(QLabel* chosen, QLabel* other);
    void Deliver(const QStringList& fields);
    void DeliveryFinished(FeedbackOutcome outcome);
    void EndSending();
    void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text);

    QScopedPointer<Ui::TFeedbackForm> m_ui;
    const FeedbackFormContent m_content;
    const DesktopActions m_desktop;
    const FeedbackSender m_send;
    bool m_sending = false;
    bool m_centred = false;
    std::unique_ptr<QObject> m_delivery;
    QPointer<QWidget> m_focusedBeforeSending;
};
