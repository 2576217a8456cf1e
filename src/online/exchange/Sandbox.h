#pragma once

#include <string>

// Takes from this process, for good and for every thread it starts later, the power to
// create, change or remove files, to write to any file it opens from now on and to start
// programs. Reading files, the pipes already open and the network stay. Kept apart from the
// exchange so that a test build can probe it.
//
// Empty on success, otherwise why the process could not be confined; the caller must then
// not go on.
std::string ConfineProcess();
