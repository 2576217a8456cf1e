#include "MachineId.h"
#include "TestFiles.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The machine's own id, when it has a valid one.
QByteArray rawMachineId()
{
    const QByteArray id = fileContents(u"/etc/machine-id"_s).trimmed();
    static const QRegularExpression form(u"^[0-9a-f]{32}$"_s);
    return form.match(QString::fromLatin1(id)).hasMatch() ? id : QByteArray();
}
} // namespace

class TestMachineId : public QObject
{
    Q_OBJECT

private slots:
    void derivesTheApplicationsOwnId()
    {
        const QByteArray raw = rawMachineId();
        if (raw.isEmpty())
            QSKIP("this machine has no machine id");
        const QString id = ReadMachineId();
        static const QRegularExpression form(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        const QByteArray hex = id.toLatin1().replace('-', "");
        QVERIFY(hex != raw);
        QCOMPARE(ReadMachineId(), id);

        // systemd's derivation written out: HMAC-SHA256 keyed by the machine id over our
        // application id, its first 16 bytes marked as a version 4 UUID. The application id is
        // pinned here because changing it would change every machine's identifier.
        QByteArray derived = QMessageAuthenticationCode::hash(
                                 QByteArray::fromHex("5e4d05029ed24bab889536a8f5feb971"),
                                 QByteArray::fromHex(raw), QCryptographicHash::Sha256)
                                 .first(16);
        derived[6] = char((derived[6] & 0x0F) | 0x40);
        derived[8] = char((derived[8] & 0x3F) | 0x80);
        QCOMPARE(hex, derived.toHex());
    }

    void emptyWithoutMachineId()
    {
        if (!rawMachineId().isEmpty())
            QSKIP("this machine has a machine id");
        QCOMPARE(ReadMachineId(), QString());
    }
};

QTEST_GUILESS_MAIN(TestMachineId)
#include "TestMachineId.moc"
