/*
 * Takes a shared lock without waiting on a file in the runtime folder, or in the temporary folder
 * when no runtime folder is known.
 */
#include "NamedMarker.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString markerPath(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(name);
}
} // namespace

NamedMarker::NamedMarker(const QString& name)
    : m_lock(markerPath(name), FileLock::Mode::Shared, std::chrono::milliseconds(0))
{
}
