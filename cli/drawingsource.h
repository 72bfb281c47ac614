#pragma once

#include "cli/batch.h"
#include "cli/options.h"
#include "cli/pathlistreader.h"
#include "filelist/foldertreewalk.h"
#include "run/drawingidentity.h"

#include <QDir>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class PathFilter;
class Prompter;

// The drawings a run's inputs stand for, one at a time and in order: a folder stands for its
// whole tree, as when it is dropped on the window's list, less what the filter leaves out; a
// list stands for the paths it holds; a file for itself. A file whose extension is not a
// drawing's is skipped, and so is a file an earlier path already named: two workers saving it
// at once would lose one's changes, and one after the other would replace twice. A folder scan
// leaves out what the window's scan leaves out ("~" names, hidden files that are not
// read-only). Each skip is told through notice as the walk comes to it, and so is a path that
// names nothing and a folder that cannot be read.
class DrawingSource
{
public:
    // What a notice is: a failure of the run (a path that names nothing), a note on what was
    // left out, or a detail only --verbose tells (a file that is no drawing by its name).
    enum class Told { Failure, Note, Detail };

    // Opens every list at once, so that a list that cannot be read stops the run before any
    // drawing is touched: throws a Failure naming it. The folder scans report through prompter.
    DrawingSource(const CliOptions &options, const PathFilter &filter, Prompter &prompter,
        std::function<void(const QString &, Told)> notice);

    // The next drawing, or none at the end. Throws a Failure when a list cannot be read on.
    std::optional<BatchDrawing> next();

    // The real path that path has, or would have once made: the nearest folder above it that
    // exists with its links resolved, and the rest as written.
    static QString realPath(const QString &path);
    // True when the absolute path is the folder or lies below it, compared by whole names:
    // "/" holds every path, "/a" holds "/a/b" but not "/ab".
    static bool liesWithin(const QString &path, const QString &folder);
    // Where the drawings of a folder argument go below --output's folder: the folder as given,
    // without its leading / and what leads above the current folder ("plans/north" for
    // "./plans/north", "data/plans" for "/data/plans", "" for ".").
    static QString outputFolderOf(const QString &folder);

    // How many drawings it has given so far.
    int given() const { return m_given; }
    // How many paths named nothing so far.
    int missing() const { return m_missing; }
    // How many folders could not be read so far: what lies in them was not done.
    int unreadableFolders() const { return m_unreadableFolders; }
    // How many files were left out because a pattern could not be matched against them.
    int undecided() const { return m_undecided; }

private:
    std::optional<BatchDrawing> take(const QString &argument);
    std::optional<BatchDrawing> fromWalk(const AddFolder::WalkEntry &entry);
    std::optional<BatchDrawing> accept(const QString &path, const QString &below,
        AddFolder::WalkEntry::Kind kind = AddFolder::WalkEntry::Kind::File);

    const CliOptions &m_options;
    const PathFilter &m_filter;
    Prompter &m_prompter;
    std::function<void(const QString &, Told)> m_notice;
    std::vector<std::unique_ptr<PathListReader>> m_lists; // one for each list among the inputs
    size_t m_input = 0;
    size_t m_list = 0;
    PathListReader *m_reading = nullptr; // the list being read
    std::unique_ptr<AddFolder::FolderTreeWalk> m_walk; // the folder being walked
    QDir m_walkedFolder;
    QString m_walkedAs; // its place below the output folder
    DrawingIdentity m_identity;
    // With --output, the output paths given so far (their hashes) and the drawing each is for.
    std::unordered_map<size_t, int> m_outputs;
    int m_given = 0;
    int m_missing = 0;
    int m_undecided = 0;
    QString m_outputReal; // the real path of --output's folder, when given
    int m_unreadableFolders = 0;
};
