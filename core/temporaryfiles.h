#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

// The temporary files a save writes beside its target. Each is named after the process that
// writes it and locked while it is open, so that none outlives its writer: a signal that ends
// the process removes them first, and the ones a killed process left behind are recognised and
// removed by a later one.
namespace TemporaryFiles {

// Creates a new empty file for writing in folder, named after the target's base name and this
// process, locked (flock) for as long as the descriptor stays open, and records it for removal.
// Returns its descriptor and sets name, or returns -1 with errno set.
int create(const QByteArray &folder, const QByteArray &base, QByteArray &name);

// Removes a file made by create, if it is still there, and forgets it.
void remove(const QByteArray &name);

// Forgets a file made by create that has since been renamed over its target.
void forget(const QByteArray &name);

// From now on SIGINT, SIGTERM and SIGHUP remove the recorded files and then end the process as
// they would have without a handler. Signals the process was started to ignore stay ignored.
void removeOnSignals();

// Removes the temporary files in folder whose writing process has ended. A file stays while
// the process it is named after runs, or while its lock is held: its writer may run where this
// process cannot see it (another machine sharing the folder, another process namespace). Only
// regular files named exactly as create names them are touched, only the caller's own unless
// the caller is the superuser, and each folder is looked through once in a process's life.
void removeStale(const QByteArray &folder);

// The id of the process that wrote the file, when name is a temporary file's name.
std::optional<pid_t> writerOf(const QByteArray &name);

} // namespace TemporaryFiles
