#include "DataFolder.h"

#include "Error.h"

#include <QDir>

namespace {

// The XDG rule: a variable that is empty or holds a relative path is ignored, and the default
// below $HOME is taken. Qt's QStandardPaths takes a relative value as it is, and without $HOME
// the root folder, so that the files would land in the working folder or at "/".
QString baseFolder(const char* variable, const QString& belowHome)
{
    const QString chosen = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(chosen))
        return QDir::cleanPath(chosen);
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QLatin1Char('/') + belowHome);
    return QString();
}

} // namespace

QString HomeFolder()
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

void CreateDataFolders(const QString& home, const QString& company, const QString& product)
{
    if (home.isEmpty())
        throw Error(QStringLiteral("No folder for the settings and the log: set HOME, or "
                                   "XDG_CONFIG_HOME, to an absolute path"));
    // A fresh account may not have its XDG config folder yet.
    QDir().mkpath(home);
    const QString companyFolder = home + QLatin1Char('/') + company;
    QDir().mkdir(companyFolder);
    QDir().mkdir(companyFolder + QLatin1Char('/') + product);
}

QString StateFolder()
{
    return baseFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
}
