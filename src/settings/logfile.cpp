#include "logfile.h"

#include "FileLock.h"
#include "LogText.h"
#include "ReplaceFile.h"

#include <QFile>
#include <QFileInfo>

void LogFile::Save()
{
    auto fail = [this](const QString& reason) {
        return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(m_path, reason));
    };

    // Serialises read-append-replace between running copies. The lock sits on the folder,
    // since every save replaces the file itself.
    const FileLock lock(QFileInfo(m_path).absolutePath(), FileLock::Mode::ExclusiveWait,
                        FileLock::IfMissing::Skip);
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
