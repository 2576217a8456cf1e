// Writes the version data that the build attaches to the program file:
//   versionpack --out FILE --file-version A.B.C.D
//               (--translation LANG CODEPAGE (--string NAME=VALUE)...)...
// Each --string goes into the string table of the --translation before it.

#include "VersionResource.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {

// Prints the message on stderr and gives exit status 2, which main returns.
int fail(const char* message)
{
    std::fprintf(stderr, "versionpack: %s\n", message);
    return 2;
}

// Needs exactly four dot-separated parts. Each part is read by toUShort, so it must be a number
// from 0 to 65535. resource is changed only once all four parts have parsed.
bool parseFileVersion(const QString& text, VersionResource& resource)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toUShort(&ok);
        if (!ok)
            return false;
    }
    resource.fileVersionMS = numbers[0] << 16 | numbers[1];
    resource.fileVersionLS = numbers[2] << 16 | numbers[3];
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    VersionResource resource;
    QString out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        // left counts the arguments after the option; an option short of its values falls through
        // to the usage error.
        const qsizetype left = args.size() - i - 1;
        if (option == QLatin1String("--out") && left >= 1) {
            out = args[++i];
        } else if (option == QLatin1String("--file-version") && left >= 1) {
            if (!parseFileVersion(args[++i], resource))
                return fail("--file-version takes four numbers A.B.C.D");
        } else if (option == QLatin1String("--translation") && left >= 2) {
            bool languageOk = false;
            bool codePageOk = false;
            // Both numbers are read as hexadecimal, each up to 0xFFFF.
            const quint16 language = args[++i].toUShort(&languageOk, 16);
            const quint16 codePage = args[++i].toUShort(&codePageOk, 16);
            if (!languageOk || !codePageOk)
                return fail("--translation takes two hexadecimal numbers");
            resource.translations.append({language, codePage});
            // The table key is the language followed by the code page, each as four upper-case hex
            // digits: language 7 and code page 1 give 00070001.
            const QString key = QStringLiteral("%1%2")
                                    .arg(language, 4, 16, QLatin1Char('0'))
                                    .arg(codePage, 4, 16, QLatin1Char('0'))
                                    .toUpper();
            // Each translation opens a new empty string table, and later --string entries go into
            // this last one; a --string before any --translation ends with the usage error.
            resource.stringTables.append({key, {}});
        } else if (option == QLatin1String("--string") && left >= 1 &&
                   !resource.stringTables.isEmpty()) {
            const QString entry = args[++i];
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            // An eq of -1 (no '=') or 0 (empty name) is refused. The value is everything after the
            // first '=' and may be empty.
            if (eq <= 0)
                return fail("--string takes NAME=VALUE");
            resource.stringTables.last().strings.append({entry.left(eq), entry.mid(eq + 1)});
        } else {
            return fail("usage: --out FILE --file-version A.B.C.D "
                        "(--translation LANG CODEPAGE (--string NAME=VALUE)...)...");
        }
    }
    QFile file(out);
    // An empty out, meaning --out was never given, fails here, as does a file that cannot be
    // opened or written.
    if (out.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(resource.encode()) < 0)
        return fail("cannot write the output file");
    return 0;
}
