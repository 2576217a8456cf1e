#include "ReplaceFile.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

bool ReplaceFile(const QString& path, const QByteArray& bytes, FileSync sync, QString* error)
{
    const QFileInfo info(path);
    QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    const auto permissions =
        info.exists() ? info.permissions()
                      : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    bool written = file.open() && file.write(bytes) == bytes.size() && file.flush() &&
                   (sync == FileSync::CacheOnly || ::fsync(file.handle()) == 0) &&
                   file.setPermissions(permissions);
    if (!written) {
        *error = file.errorString();
        return false;
    }
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}
