// The floor for a Qt Widgets program of Tallowby's kind: a tray icon and one label refreshed
// every second, nothing else. bench/startup.py measures Tallowby's start-up against it.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkCyan);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();

    QLabel label;
    label.setWindowTitle(QStringLiteral("Bare Qt tray program"));
    const auto refresh = [&label] { label.setText(QTime::currentTime().toString()); };
    refresh();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, refresh);
    timer.start(1000);
    label.show();
    return application.exec();
}
