#pragma once

#include <QByteArray>
#include <QString>

class FileHooks;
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
//
// What a write may do to what is already at its path.
enum class AtPath {
    // A file there is replaced; a symbolic link is followed and its target replaced.
    FollowAndReplace,
    // Nothing there is ever replaced, not even a file that appears while the new one is written.
    KeepAnything,
    // A plain file there is replaced; a symbolic link is never followed nor replaced.
    ReplacePlainFile,
};

// The flushes to disk and the renames go through hooks, the system's own when it is null.
//
// With rehearse, the write goes as far as it can without changing anything: every check is
// made and the new file is written beside the target, then removed instead of renamed over it;
// for a backup only that its name is free is checked (a link made and taken back would change
// the file's inode change time). Into a folder that does not exist yet nothing is written.
void write(const QString &path, const QByteArray &bytes, OriginalFile *original = nullptr,
    const QString &backupPath = {}, FileHooks *hooks = nullptr,
    AtPath atPath = AtPath::FollowAndReplace, bool rehearse = false);

} // namespace AtomicFile
