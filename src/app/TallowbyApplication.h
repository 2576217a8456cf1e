#pragma once

#include <QApplication>

// The event boundary: an error that escapes any handler is shown in the error box, and the
// program goes on with the next event.
class TallowbyApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
