#include "DataFolder.h"

#include <QDir>
#include <QStandardPaths>

QString HomeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void CreateDataFolders(const QString& home, const QString& company, const QString& product)
{
    // A fresh account may not have its XDG config folder yet.
    if (!home.isEmpty())
        QDir().mkpath(home);
    const QString companyFolder = home + QLatin1Char('/') + company;
    QDir().mkdir(companyFolder);
    QDir().mkdir(companyFolder + QLatin1Char('/') + product);
}

QString StateFolder()
{
    // The XDG rule: a relative value is invalid and ignored.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(state))
        return state;
    return QDir::homePath() + QStringLiteral("/.local/state");
}
