// The floor for a Qt Widgets program of Tallowby's kind: a tray icon whose menu holds only
// "Exit", and one label refreshed every second, nothing else. bench/startup.py measures
// Tallowby's start-up and its start-and-Exit against it.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkCyan);
    // Made before the icon, so that it outlives the icon that refers to it.
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Exit")), &QAction::triggered, &application,
                     &QApplication::quit);
    QSystemTrayIcon tray{QIcon(picture)};
    tray.setContextMenu(&menu);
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
