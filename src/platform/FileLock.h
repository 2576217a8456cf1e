#pragma once

#include <QString>
#include <chrono>

// An advisory lock (flock) on a file that only this user can open, held for the object's
// lifetime. The file is created 0600 when missing; one that is a symbolic link, not a regular
// file or not this user's is refused, so that no other account can take the lock and stall
// the program.
class FileLock
{
public:
    enum class Mode
    {
        Shared,
        Exclusive
    };

    // Polls for the lock until wait has passed; held() then tells whether it was had.
    FileLock(const QString& path, Mode mode, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // The errno that kept the lock from being held: EWOULDBLOCK when the wait ran out.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};
