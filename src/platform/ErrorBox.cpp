#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
ErrorBoxHandler& handler()
{
    static ErrorBoxHandler instance;
    return instance;
}
} // namespace

void ShowErrorBox(const QString& message)
{
    if (handler()) {
        handler()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok);
    box.exec();
}

void SetErrorBoxHandler(ErrorBoxHandler newHandler)
{
    handler() = std::move(newHandler);
}
