#pragma once

#include "Error.h"

#include <QString>
#include <functional>

// The program's standard error box: captioned with the application title, the message, an error
// icon and OK. The message also goes to standard error, after the title and ": ".
void ShowErrorBox(const QString& message);

// Tests route error boxes elsewhere; an empty function restores the real box.
using ErrorBoxHandler = std::function<void(const QString& message)>;
void SetErrorBoxHandler(ErrorBoxHandler handler);

// Wraps a handler for connecting to a signal: an Error it raises ends at this event boundary
// and is shown in the error box.
template <typename Handler> auto WithErrorBox(Handler handler)
{
    return [handler] {
        try {
            handler();
        } catch (const Error& error) {
            ShowErrorBox(error.message());
        }
    };
}
