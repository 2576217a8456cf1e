/*
 * Takes a flock on a lock file that openOwnLockFile has opened and checked, retrying the
 * non-blocking lock every 10 ms until the wait runs out. The descriptor stays in m_fd until the
 * destructor closes it, which releases the lock; a failure keeps its errno in m_error.
 */
#include "FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// O_NONBLOCK keeps a FIFO planted at the path from blocking the open itself.
int openOwnLockFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    // Any failed check reports EPERM. Group or other permission bits on an owned file are cleared
    // rather than refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool lockWithin(int fd, int operation, std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    while (::flock(fd, operation | LOCK_NB) != 0) {
        // EINTR is retried like a held lock; any other error fails at once and leaves errno for
        // the constructor to record.
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

FileLock::FileLock(const QString& path, Mode mode, std::chrono::milliseconds wait)
{
    const int fd = openOwnLockFile(path);
    if (fd >= 0 && lockWithin(fd, mode == Mode::Shared ? LOCK_SH : LOCK_EX, wait)) {
        m_fd = fd;
        return;
    }
    m_error = errno;
    if (fd >= 0)
        ::close(fd);
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
