#pragma once

#include "ReplaceFile.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Changes a file that several running copies of the program share. Under the lock of its
// folder (".lock" there, waited for a few seconds at most), it reads the file whole (nothing
// when it does not exist yet), lets change turn those bytes into the new content and replaces
// the file with it (ReplaceFile). What cannot be read (ReadWholeFile) is never replaced.
// Temporaries of the file that a killed writer left behind go first: every writer creates its
// temporary only under this lock, so none of them can belong to a write still under way.
// False with error set when the lock, the read or the replace failed.
bool RewriteFile(const QString& path, const std::function<QByteArray(const QByteArray&)>& change,
                 FileSync sync, QString* error);
