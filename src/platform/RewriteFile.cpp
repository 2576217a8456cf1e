#include "RewriteFile.h"

#include "FileLock.h"
#include "ReadWholeFile.h"

#include <QFileInfo>
#include <cstring>

bool RewriteFile(const QString& path, const std::function<QByteArray(const QByteArray&)>& change,
                 FileSync sync, QString* error)
{
    // Bounded, so that a copy stuck while holding the lock cannot freeze a save or Exit.
    const FileLock lock(QFileInfo(path).absolutePath() + QStringLiteral("/.lock"),
                        FileLock::Mode::Exclusive, std::chrono::seconds(3));
    if (!lock.held()) {
        *error = QString::fromLocal8Bit(std::strerror(lock.error()));
        return false;
    }
    RemoveLeftTemporaries(path);
    const std::optional<QByteArray> current = ReadWholeFile(path, error);
    return current && ReplaceFile(path, change(*current), sync, error);
}
