/*
 * Checks how version data is read from an ELF file. fixture copies this test's own executable and
 * uses objcopy to attach a section holding the bytes from VersionResource::encode().
 * readAsStartUpDoes then calls ReadVersionResource, GetEXEVersionData and VersionText in the
 * start-up order and keeps the first SystemError thrown. The rows show that strings come only from
 * the first translation's table, looked up by an upper-case hex key, and that values stop at a
 * NUL. Missing, truncated or untranslated data and absent files raise errors carrying the expected
 * code, while the version text falls back as each row expects.
 */
#include "Error.h"
#include "TestFiles.h"
#include "VersionResource.h"
#include "versioninfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Needed so VersionResource can be a QTest data column.
Q_DECLARE_METATYPE(VersionResource)

namespace {

using Strings = QList<std::pair<QString, QString>>;

// Sets only the high file-version word, the translations and the string tables. Rows expect
// 0x0001'0007 to read as "1.7" and 0x0002'000A as "2.10".
VersionResource resource(quint32 ms, QList<VersionResource::Translation> translations,
                         QList<VersionResource::StringTable> tables)
{
    VersionResource r;
    r.fileVersionMS = ms;
    r.translations = std::move(translations);
    r.stringTables = std::move(tables);
    return r;
}

// A table with no ProductName, used to show that a missing key leaves only that field empty.
Strings allButProductName()
{
    return {{QStringLiteral("CompanyName"), QStringLiteral("MERIDAX")},
            {QStringLiteral("FileDescription"), QStringLiteral("Uptime")},
            {QStringLiteral("FileVersion"), QStringLiteral("2.10.3.4")},
            {QStringLiteral("Comments"), QStringLiteral("first")}};
}

// Start-up's way: the file read once, then its strings and its version text.
struct Reading
{
    TEXEVersionData data;
    QString versionText;
    // Holds the first SystemError thrown by either read step; it stays empty when both succeed.
    std::optional<SystemError> error;
};

Reading readAsStartUpDoes(const QString& path)
{
    Reading reading;
    // Stays empty if ReadVersionResource throws. If only GetEXEVersionData throws, the read
    // resource is kept, which is how the untranslated row still gets "1.7".
    std::optional<VersionResource> resource;
    try {
        resource = ReadVersionResource(path);
        GetEXEVersionData(*resource, reading.data);
    } catch (const SystemError& error) {
        reading.error = error;
    }
    // Called outside the try with whatever was read; rows where nothing was read expect
    // "65535.65535".
    reading.versionText = VersionText(resource);
    return reading;
}

} // namespace

// Fixtures are copies of this test's own ELF file with a version section attached by objcopy,
// the way the build attaches one to the program.
class TestVersionInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns an empty string if any step fails; with no section it returns the plain copy.
    QString fixture(const QString& name, const std::optional<QByteArray>& section)
    {
        const QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite an existing file, and several rows reuse the same name.
        QFile::remove(path);
        if (!QFile::copy(QCoreApplication::applicationFilePath(), path))
            return {};
        if (!section)
            return path;
        // The section bytes go to a ".bin" file next to the copy; objcopy's "--add-section
        // name=file" then adds them to the copy in place.
        const QString blob = path + QStringLiteral(".bin");
        QFile file(blob);
        if (!file.open(QIODevice::WriteOnly) || file.write(*section) < 0)
            return {};
        file.close();
        const int status = QProcess::execute(
            QStringLiteral(OBJCOPY),
            {QStringLiteral("--add-section"),
             QString::fromLatin1(VersionSectionName) + QLatin1Char('=') + blob, path});
        // A nonzero status, including failure to start the program, gives an empty path, which the
        // callers' QVERIFY rejects.
        return status == 0 ? path : QString();
    }

private slots:
    void readsFirstTranslationOnly_data()
    {
        QTest::addColumn<VersionResource>("resource");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("versionText");

        // A translation is a language and a code page; the matching table key is both written as
        // eight upper-case hex digits, so 0x0409 and 0x04E4 give "040904E4".
        const VersionResource::Translation usAnsi{0x0409, 0x04E4};
        const VersionResource::Translation german{0x0407, 0x04B0};
        // The German table's ProductName is never read because only the first translation counts,
        // so the product stays empty.
        QTest::newRow("strings of the second translation stay empty")
            << resource(0x0001'0007, {usAnsi, german},
                        {{QStringLiteral("040904E4"), allButProductName()},
                         {QStringLiteral("040704B0"),
                          {{QStringLiteral("ProductName"), QStringLiteral("Zweit")},
                           {QStringLiteral("Comments"), QStringLiteral("second")}}}})
            << "MERIDAX"
            << ""
            << "first"
            << "1.7";
        // The lower-case table comes first and is still skipped; only the upper-case key matches.
        QTest::newRow("key is upper-case hex, a lower-case table is not found")
            << resource(0x0002'000A, {usAnsi},
                        {{QStringLiteral("040904e4"),
                          {{QStringLiteral("ProductName"), QStringLiteral("lower")}}},
                         {QStringLiteral("040904E4"),
                          {{QStringLiteral("ProductName"), QStringLiteral("Tallowby")}}}})
            << ""
            << "Tallowby"
            << ""
            << "2.10";
        QTest::newRow("missing ProductName leaves it empty, the rest filled")
            << resource(0x0002'000A, {usAnsi}, {{QStringLiteral("040904E4"), allButProductName()}})
            << "MERIDAX"
            << ""
            << "first"
            << "2.10";
        // Passing length 10 keeps the NUL and "junk" inside the QString, so cutting at the NUL is
        // the reader's job.
        QTest::newRow("value ends at its first NUL")
            << resource(0x0001'0007, {usAnsi},
                        {{QStringLiteral("040904E4"),
                          {{QStringLiteral("ProductName"), QString::fromUtf8("Tally\0junk", 10)}}}})
            << ""
            << "Tally"
            << ""
            << "1.7";
    }

    void readsFirstTranslationOnly()
    {
        QFETCH(VersionResource, resource);
        QFETCH(QString, company);
        QFETCH(QString, product);
        QFETCH(QString, comments);
        QFETCH(QString, versionText);

        const QString path = fixture(QStringLiteral("good"), resource.encode());
        QVERIFY(!path.isEmpty());
        const Reading reading = readAsStartUpDoes(path);
        QVERIFY2(!reading.error, reading.error ? qPrintable(reading.error->message()) : "");
        QCOMPARE(reading.data.CompanyName, company);
        QCOMPARE(reading.data.ProductName, product);
        QCOMPARE(reading.data.Comments, comments);
        // No row sets SpecialBuild, so it must stay empty.
        QCOMPARE(reading.data.SpecialBuild, QString());
        QCOMPARE(reading.versionText, versionText);
    }

    void unreadableVersionDataFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QByteArray>>("section");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("versionText");

        const QByteArray good = resource(0x0001'0007, {{0x0409, 0x04E4}},
                                         {{QStringLiteral("040904E4"), allButProductName()}})
                                    .encode();
        // ENODATA, EBADMSG and ENOENT are the errno constants the error's code() is compared with.
        QTest::newRow("no section")
            << "plain" << std::optional<QByteArray>() << ENODATA << "65535.65535";
        // Dropping the last three bytes of an otherwise valid section makes it unparsable.
        QTest::newRow("truncated section")
            << "truncated" << std::optional<QByteArray>(good.left(good.size() - 3)) << EBADMSG
            << "65535.65535";
        // The fixed version is read, so the text is "1.7", but with no translation there is no
        // string table to use.
        QTest::newRow("no translation, fixed version still readable")
            << "untranslated" << std::optional<QByteArray>(resource(0x0001'0007, {}, {}).encode())
            << ENODATA << "1.7";
        // An empty name makes the test use a path that was never created.
        QTest::newRow("missing file")
            << "" << std::optional<QByteArray>() << ENOENT << "65535.65535";
    }

    void unreadableVersionDataFails()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QByteArray>, section);
        QFETCH(int, code);
        QFETCH(QString, versionText);

        const QString path =
            name.isEmpty() ? m_dir.filePath(QStringLiteral("absent")) : fixture(name, section);
        QVERIFY(!path.isEmpty());
        const Reading reading = readAsStartUpDoes(path);
        QVERIFY2(reading.error, "no error raised");
        QCOMPARE(reading.error->code(), code);
        // The message must also show the numeric code, e.g. ENOENT's number as text.
        QVERIFY2(reading.error->message().contains(QString::number(code)),
                 qPrintable(reading.error->message()));
        // On failure the strings keep their default empty values.
        QCOMPARE(reading.data.CompanyName, QString());
        QCOMPARE(reading.versionText, versionText);
    }

    void notAnElfFileFails()
    {
        const QString path = m_dir.filePath(QStringLiteral("text"));
        writeFile(path, "#!/bin/sh\necho hello\n");
        // A shell script is not an ELF file, so reading it throws; the code is not checked here.
        QVERIFY_THROWS_EXCEPTION(SystemError, ReadVersionResource(path));
    }
};

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "TestVersionInfo.moc"
