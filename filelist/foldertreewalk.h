#pragma once

#include "core/errorreport.h"
#include "filelist/folderroutines.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Prompter;

namespace AddFolder {

// Which symbolic links to folders a walk enters.
enum class FolderLinks {
    // None: a link to "/" would walk the whole machine.
    Never,
    // Those whose target's real path lies inside the real path of the folder the walk was
    // given. Each real folder is then entered once, where the walk first meets it, so a link
    // back up the tree makes no loop and nothing is given twice.
    InsideTree,
};

// The rules of a walk over a folder tree.
struct WalkRules
{
    // The wildcard pattern a file's name must match.
    QString pattern = QStringLiteral("*.*");
    FolderLinks links = FolderLinks::Never;
    // The window's rules: a file whose name starts with "~" (the lock file of an open
    // drawing) and a hidden file that is not read-only are left out.
    bool leaveOutLockAndHiddenFiles = true;
};

// One thing a walk met: a file it takes, or something it left out and why.
struct WalkEntry
{
    enum class Kind {
        File,
        // A file left out by the window's rules.
        TildeName,
        HiddenWritable,
        // A folder whose entries could not be read, or not all of them: nothing below it
        // that was not read is given.
        UnreadableFolder,
    };
    Kind kind = Kind::File;
    // Cleaned; a folder's without its final "/".
    QString path;
    // For an unreadable folder, the errno value that says why.
    int error = 0;

    // Why a folder could not be read, in the system's words ("Permission denied").
    QString reason() const;
};

// The files of a folder's tree whose names match the pattern, one at a time: the folder's own
// files, then those of each subfolder, level by level (breadth-first), each folder's files and
// subfolders sorted case-insensitively. A folder is read only when the walk comes to it, so
// the first file comes at once from any tree, and only one folder's file names are held (with
// the paths of the folders met and not read yet).
class FolderTreeWalk
{
public:
    // yield is called once for each folder, after it is read and before its files are given,
    // and every so many files within one folder; once stopped answers true the walk ends.
    // A failure of either is reported through prompter with the folder scan's location, and
    // the walk goes on.
    FolderTreeWalk(const QString &folder, WalkRules rules, Prompter &prompter,
        std::function<void()> yield = {}, std::function<bool()> stopped = {});
    ~FolderTreeWalk();

    // The next file or left-out thing, or none at the end of the tree (or once stopped).
    std::optional<WalkEntry> next();

    // True when the walk ended because stopped answered true.
    bool wasStopped() const { return m_stopped; }

private:
    class LinkedFolders;

    void read(const QString &folder);
    // Lets the caller's events run, and ends the walk when it is to stop.
    void yield();

    WalkRules m_rules;
    ReportingProcedure m_procedure;
    std::function<void()> m_yield;
    std::function<bool()> m_stop;
    std::unique_ptr<LinkedFolders> m_linked; // only when links inside the tree are entered
    std::deque<QString> m_folders; // met, not read yet; each ends with "/"
    QString m_folder; // the folder whose files are being given
    FolderNames m_names;
    size_t m_name = 0;
    int m_unreadError = 0; // what kept m_folder from being read, still to be given
    bool m_stopped = false;
};

} // namespace AddFolder
