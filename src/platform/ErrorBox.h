#pragma once

#include <QString>
#include <functional>

// The program's standard error box: captioned with the application title, the message, an error
// icon and OK.
void ShowErrorBox(const QString& message);

// Tests route error boxes elsewhere; an empty function restores the real box.
using ErrorBoxHandler = std::function<void(const QString& message)>;
void SetErrorBoxHandler(ErrorBoxHandler handler);
