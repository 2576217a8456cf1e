/*
 * Replaces a file by writing a new temporary beside its final target and renaming it over the
 * target, so readers see either the old bytes or the new ones, never a mix. Symbolic links are
 * followed first, so a link stays in place and its target is replaced. Temporaries share a
 * recognisable name pattern, which RemoveLeftTemporaries uses to delete any that a crash left
 * behind.
 */
#include "ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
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
    // A cycle, such as a link to itself, runs out the loop and gives nullopt. ReplaceFile reports
    // that as ELOOP, and RemoveLeftTemporaries skips the path.
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return std::nullopt;
}

// A temporary is ".<name>.<random>" beside the file, the random part seven base-36 digits
// (32 bits), which tells it apart from a user's own ".<name>.bak" or ".<name>.orig".
constexpr int RandomDigits = 7;

QString temporaryPrefix(const QFileInfo& target)
{
    return QStringLiteral(".") + target.fileName() + QLatin1Char('.');
}

QString randomPart()
{
    // The largest value, 2^32 - 1, lies between 36^6 and 36^7, so seven digits always suffice. A
    // small value such as 35 is padded to "000000z".
    return QString::number(QRandomGenerator::global()->generate(), 36)
        .rightJustified(RandomDigits, QLatin1Char('0'));
}

// open(2) with 0666 gives a new file the umask's permissions, as any other program's would.
int createBeside(const QString& target, QByteArray* tempName)
{
    const QFileInfo info(target);
    for (;;) {
        *tempName = QFile::encodeName(info.absolutePath() + QLatin1Char('/') +
                                      temporaryPrefix(info) + randomPart());
        const int fd = ::open(tempName->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes a name clash fail with EEXIST, and only that error leads to a new random
        // name; any other error ends the attempt.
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
        // After a short write the loop continues with the rest. An interrupted call returns -1 and
        // adds nothing.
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
    // fchmod gives the temporary the old file's permission bits, so the replacement keeps them. A
    // file that did not exist before keeps the umask's permissions.
    const bool written = writeAll(fd, bytes) && (sync == FileSync::CacheOnly || ::fsync(fd) == 0) &&
                         (!exists || ::fchmod(fd, old.st_mode & 07777) == 0);
    // errno is saved here because close can overwrite it, so a write failure still reports its own
    // reason.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    // On any failure the temporary is unlinked and the target keeps its old bytes.
    if (!written || !closed || ::rename(tempName.constData(), targetName.constData()) != 0) {
        *error = reasonOf(written ? errno : writeError);
        ::unlink(tempName.constData());
        return false;
    }
    return true;
}

void RemoveLeftTemporaries(const QString& path)
{
    const std::optional<QString> target = linkTarget(path);
    if (!target)
        return;
    const QFileInfo info(*target);
    const QString prefix = temporaryPrefix(info);
    const QRegularExpression random(QStringLiteral("^[0-9a-z]{%1}$").arg(RandomDigits));
    const QDir folder = info.absoluteDir();
    // Regular files only; a link of that name is left alone like any folder or socket.
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        // A name matches only when exactly seven lower-case digits or letters follow the prefix.
        if (name.startsWith(prefix) && random.match(name.mid(prefix.size())).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}
