#include "FileLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString& path, Mode mode, IfMissing ifMissing)
{
    const QByteArray name = QFile::encodeName(path);
    // Read-only opens folders too, which O_CREAT would refuse.
    m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0 && errno == ENOENT && ifMissing == IfMissing::Create)
        m_fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        ::flock(m_fd, mode == Mode::SharedNoWait ? LOCK_SH | LOCK_NB : LOCK_EX);
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
