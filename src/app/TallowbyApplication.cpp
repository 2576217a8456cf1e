/*
 * Catches an Error escaping any event's delivery, shows its message, and reports the event
 * unhandled.
 */
#include "TallowbyApplication.h"

#include "Error.h"
#include "ErrorBox.h"

bool TallowbyApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& error) {
        ShowErrorBox(error.message());
    }
    return false;
}
