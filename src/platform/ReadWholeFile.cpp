#include "ReadWholeFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> ReadWholeFile(const QString& path, QString* error)
{
    // O_NONBLOCK: a FIFO at the path must not stall the program until someone writes to it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return QByteArray();
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("Not a regular file");
        return std::nullopt;
    }
    const auto tooLarge = [error] {
        *error = QStringLiteral("File too large");
        return std::nullopt;
    };
    if (st.st_size > MaxWholeFileSize) {
        ::close(fd);
        return tooLarge();
    }
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // One byte past the bound tells a file that grew since fstat.
    const QByteArray bytes = file.read(MaxWholeFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > MaxWholeFileSize)
        return tooLarge();
    return bytes;
}
