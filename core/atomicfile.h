#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content as one step.
namespace AtomicFile {

// Writes bytes to path through a temporary file in the same folder that is flushed to disk and
// renamed over the target, so that the target is either the old file or the whole new one. An
// existing file keeps its permissions (and, for the superuser, its owner); a symbolic link is
// followed. Throws a Failure naming the file when anything fails; no temporary file stays.
void write(const QString &path, const QByteArray &bytes);

} // namespace AtomicFile
