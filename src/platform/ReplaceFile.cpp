#include "ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonOf(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The path with every symbolic link followed, as deep as the kernel would go.
std::optional<QString> linkTarget(QString path)
{
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return std::nullopt;
}

// open(2) with 0666 gives a new file the umask's permissions, as any other program's would.
int createBeside(const QString& target, QByteArray* tempName)
{
    const QFileInfo info(target);
    for (;;) {
        *tempName = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                      QLatin1Char('.') +
                                      QString::number(QRandomGenerator::global()->generate(), 36));
        const int fd = ::open(tempName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno != EINTR)
            return false;
        done += qMax<ssize_t>(written, 0);
    }
    return true;
}

} // namespace

bool ReplaceFile(const QString& path, const QByteArray& bytes, FileSync sync, QString* error)
{
    const std::optional<QString> target = linkTarget(path);
    if (!target) {
        *error = reasonOf(ELOOP);
        return false;
    }
    const QByteArray targetName = QFile::encodeName(*target);
    struct stat old
    {
    };
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        *error = QStringLiteral("Not a regular file");
        return false;
    }

    QByteArray tempName;
    const int fd = createBeside(*target, &tempName);
    if (fd < 0) {
        *error = reasonOf(errno);
        return false;
    }
    const bool written = writeAll(fd, bytes) && (sync == FileSync::CacheOnly || ::fsync(fd) == 0) &&
                         (!exists || ::fchmod(fd, old.st_mode & 07777) == 0);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tempName.constData(), targetName.constData()) != 0) {
        *error = reasonOf(written ? errno : writeError);
        ::unlink(tempName.constData());
        return false;
    }
    return true;
}
