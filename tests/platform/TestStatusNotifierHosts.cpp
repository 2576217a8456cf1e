#include "StatusNotifierHosts.h"

#include <QTest>

// Watchers list an item by the service it registered, the sender's unique name, either with its
// object path, and GNOME's extension with "@" before the path; only this process's items count.
class TestStatusNotifierHosts : public QObject
{
    Q_OBJECT

private slots:
    void itemsOfThisProcess_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("ours");
        QTest::newRow("Qt's service name")
            << QStringLiteral("org.kde.StatusNotifierItem-42-1") << true;
        QTest::newRow("the service with the item's path")
            << QStringLiteral("org.kde.StatusNotifierItem-42-2/StatusNotifierItem") << true;
        QTest::newRow("the unique name with a path")
            << QStringLiteral(":1.7/StatusNotifierItem") << true;
        QTest::newRow("GNOME's form")
            << QStringLiteral(":1.7@/org/ayatana/NotificationItem/x") << true;
        QTest::newRow("another process whose id starts alike")
            << QStringLiteral("org.kde.StatusNotifierItem-421-1") << false;
        QTest::newRow("another connection") << QStringLiteral(":1.70/StatusNotifierItem") << false;
        QTest::newRow("nothing") << QString() << false;
    }

    void itemsOfThisProcess()
    {
        QFETCH(QString, entry);
        QFETCH(bool, ours);
        QCOMPARE(IsItemOfProcess(entry, 42, {QStringLiteral(":1.7")}), ours);
    }
};

QTEST_GUILESS_MAIN(TestStatusNotifierHosts)
#include "TestStatusNotifierHosts.moc"
