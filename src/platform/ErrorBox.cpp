#include "ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>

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
    // Also where a session log keeps it: a box on a desktop nobody watches leaves no trace.
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(message));
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok);
    // Messages carry paths and servers' words: shown as written, never laid out as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SetErrorBoxHandler(ErrorBoxHandler newHandler)
{
    handler() = std::move(newHandler);
}
