#pragma once

#include <QString>

// An advisory lock (flock) on a file or folder, held for the object's lifetime. A lock that
// cannot be had is simply not held.
class FileLock
{
public:
    enum class Mode
    {
        SharedNoWait,
        ExclusiveWait
    };
    enum class IfMissing
    {
        Create,
        Skip
    };

    FileLock(const QString& path, Mode mode, IfMissing ifMissing);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};
