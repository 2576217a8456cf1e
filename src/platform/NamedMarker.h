#pragma once

#include "FileLock.h"

#include <QString>

// A process-wide named marker that lives as long as the process. Nothing ever tests it: a
// shared lock on a file of that name in the user's runtime folder, so every copy may hold it.
class NamedMarker
{
public:
    explicit NamedMarker(const QString& name);

private:
    FileLock m_lock;
};
