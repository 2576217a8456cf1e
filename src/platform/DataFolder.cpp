#include "DataFolder.h"

#include <QDir>
#include <QStandardPaths>

QString HomeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void CreateDataFolders(const QString& home, const QString& company, const QString& product)
{
    const QString companyFolder = home + QLatin1Char('/') + company;
    QDir().mkdir(companyFolder);
    QDir().mkdir(companyFolder + QLatin1Char('/') + product);
}
