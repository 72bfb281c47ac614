#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class OriginalFile;

// Replaces a file's content as one step.
namespace AtomicFile {

// Writes bytes to path through a temporary file in the same folder that is flushed to disk and
// renamed over the target, so that the target is either the old file or the whole new one. An
// existing file keeps its permissions, owner and group: one the caller may not write, or whose
// owner or group a file written by the caller cannot keep, is refused. A symbolic link is
// followed. With original, the file is replaced only while it is still the one that was read,
// and the new file becomes the original. Throws a Failure naming the file when anything fails;
// the target is then as it was, and no temporary file stays.
//
// With backupPath, the file as it was is kept there before it is replaced: a hard link where
// the file system allows, else a copy made whole and flushed to disk first. An existing file at
// backupPath is never replaced: the write fails and the target stays as it was. A backup made
// for a write that then fails is removed again.
void write(const QString &path, const QByteArray &bytes, OriginalFile *original = nullptr,
    const QString &backupPath = {});

// The steps of a write, for tests that make one of them fail.
enum class Step { Create, Content, Sync, Backup, Rename };

// For tests: asked before each step, for Content with the offset of the next block and its
// length, which it may shorten. Returning an errno value makes the step fail with it; for
// Backup, it makes the hard link fail with it, so that a copy is made as where a file system
// has no links.
inline std::function<int(Step step, qint64 offset, qint64 &length)> fault;

} // namespace AtomicFile
