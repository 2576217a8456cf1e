#include "RewriteFile.h"

#include "FileLock.h"
#include "ReadWholeFile.h"

#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <mutex>

namespace {
// A drag rewrites the settings many times a second, and listing the folder at each write halved
// their rate; temporaries left by a copy killed meanwhile go at the next start's first write.
bool firstRewriteOf(const QString& path)
{
    static std::mutex mutex;
    static QSet<QString> rewritten;
    const std::lock_guard lock(mutex);
    if (rewritten.contains(path))
        return false;
    rewritten.insert(path);
    return true;
}
} // namespace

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
    if (firstRewriteOf(path))
        RemoveLeftTemporaries(path);
    const std::optional<QByteArray> current = ReadWholeFile(path, error);
    return current && ReplaceFile(path, change(*current), sync, error);
}
