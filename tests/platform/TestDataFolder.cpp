/*
 * Checks where settings and state are placed from HOME, XDG_CONFIG_HOME and XDG_STATE_HOME, and
 * that CreateDataFolders and TRegIniFile::Open refuse to work without an absolute base. The
 * working folder is moved into an empty temporary folder for the whole run. Any file or folder
 * made relative to it shows up there, and the checks require it to stay empty.
 */
#include "DataFolder.h"
#include "RegIniFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

using Variable = std::optional<QString>; // nullopt: unset

// Wraps a literal as a set variable, even when the literal is empty.
Variable set(const char* value)
{
    return QString::fromLatin1(value);
}

// nullopt unsets the variable and any other value sets it, so the rows can tell an unset variable
// from an empty one.
void setVariable(const char* name, const Variable& value)
{
    if (value)
        qputenv(name, QFile::encodeName(*value));
    else
        qunsetenv(name);
}

} // namespace

// Where the settings, the log and the update record go for every shape of the environment:
// never relative to the working folder, never at the root.
class TestDataFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Restored in cleanupTestCase, so later code does not find itself in the temporary folder.
    QString m_startFolder;

private slots:
    void initTestCase()
    {
        m_startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_work.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(m_startFolder); }

    void foldersFollowTheXdgRule_data()
    {
        QTest::addColumn<Variable>("home");
        QTest::addColumn<Variable>("configHome");
        QTest::addColumn<Variable>("stateHome");
        // An empty expected string means no folder can be given.
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("state");
        const Variable unset;
        QTest::newRow("both XDG folders set")
            << set("/h") << set("/c") << set("/s") << QStringLiteral("/c") << QStringLiteral("/s");
        // A trailing slash on HOME is not doubled: "/h/" gives "/h/.config".
        QTest::newRow("defaults below HOME")
            << set("/h/") << unset << unset << QStringLiteral("/h/.config")
            << QStringLiteral("/h/.local/state");
        QTest::newRow("empty XDG values are ignored")
            << set("/h") << set("") << set("") << QStringLiteral("/h/.config")
            << QStringLiteral("/h/.local/state");
        // Relative XDG values fall back to HOME, like unset ones.
        QTest::newRow("relative XDG values are ignored")
            << set("/h") << set("rel/c") << set(".") << QStringLiteral("/h/.config")
            << QStringLiteral("/h/.local/state");
        QTest::newRow("no HOME: the XDG folders alone")
            << unset << set("/c") << set("/s") << QStringLiteral("/c") << QStringLiteral("/s");
        QTest::newRow("no HOME, no XDG folders: none")
            << unset << unset << unset << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("empty HOME: none")
            << set("") << unset << unset << QStringLiteral("") << QStringLiteral("");
        // A relative HOME gives no folders, even though XDG_CONFIG_HOME is set, because that value
        // is relative too.
        QTest::newRow("relative HOME: none")
            << set("home") << set("c") << unset << QStringLiteral("") << QStringLiteral("");
    }

    void foldersFollowTheXdgRule()
    {
        QFETCH(Variable, home);
        QFETCH(Variable, configHome);
        QFETCH(Variable, stateHome);
        QFETCH(QString, config);
        QFETCH(QString, state);
        setVariable("HOME", home);
        setVariable("XDG_CONFIG_HOME", configHome);
        setVariable("XDG_STATE_HOME", stateHome);
        QCOMPARE(HomeFolder(), config);
        QCOMPARE(StateFolder(), state);
    }

    void noHomeRaisesAndCreatesNothing()
    {
        // A name of its own, so that a failure leaves no folder anyone else could mistake.
        const QString company =
            QStringLiteral("TallowbyTest%1").arg(QCoreApplication::applicationPid());
        try {
            // The empty first argument stands for a missing home folder.
            CreateDataFolders(QString(), company, QStringLiteral("Tallowby"));
            // Runs only if no error was raised: it removes whatever may have been made at the root
            // before the test fails.
            QDir(QStringLiteral("/") + company).removeRecursively();
            QFAIL("no error raised");
        } catch (const Error& error) {
            // The message must name HOME.
            QVERIFY(error.message().contains(QStringLiteral("HOME")));
        }
        // Nothing may be left at the root or in the working folder, even when the error is raised.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/") + company));
        QVERIFY(
            QDir(m_work.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void updateRecordWithoutStateFolderIsNotOpened_data()
    {
        QTest::addColumn<QString>("path");
        // Both rows give a path with no absolute state folder in front.
        QTest::newRow("empty") << QString();
        QTest::newRow("relative") << QStringLiteral("MERIDAX/Tallowby/update-state.ini");
    }

    void updateRecordWithoutStateFolderIsNotOpened()
    {
        QFETCH(QString, path);
        // Open must raise Error rather than create the file relative to the working folder.
        QVERIFY_THROWS_EXCEPTION(Error, TRegIniFile::Open(path, QStringLiteral("Key")));
        QVERIFY(
            QDir(m_work.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "TestDataFolder.moc"
