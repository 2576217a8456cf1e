#include "logfile.h"

#include "LogText.h"
#include "ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Serialises read-append-replace between running copies. The lock sits on the folder, since
// the file itself is replaced by every save.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

} // namespace

void LogFile::Save()
{
    auto fail = [this](const QString& reason) {
        return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(m_path, reason));
    };

    const FolderLock lock(QFileInfo(m_path).absolutePath());
    LogText text;
    QFile current(m_path);
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            throw fail(current.errorString());
        text = DecodeLogText(current.readAll());
    }
    text.lines += m_unsaved;

    QString error;
    if (!ReplaceFile(m_path, EncodeLogText(text), FileSync::ToDisk, &error))
        throw fail(error);
    m_savedLines = text.lines;
    m_unsaved.clear();
}

QString LogDateTimeText(const QDateTime& moment, const QLocale& locale)
{
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(moment.time(), QLocale::LongFormat);
    return text;
}
