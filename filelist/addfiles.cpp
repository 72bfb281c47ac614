/*
 * Adds files to the list in two ways: through the multi-selection dialog and through a drop of
 * files and folders. The dialog's chosen paths are packed by dialogResult into one NUL-separated
 * text (shared folder, then relative names) and unpacked by pathsOfDialogResult into the rows to
 * append. A drop takes each local path as one file, or as a whole folder tree scanned by
 * FolderScan::addTree. Both ways end with Main::ValidateListFiles over the entire list, so rows
 * added earlier are checked again too.
 */
#include "filelist/addfiles.h"

#include "core/errorreport.h"
#include "core/prompter.h"
#include "filelist/extensioncheck.h"
#include "filelist/filelistmodel.h"
#include "filelist/folderroutines.h"
#include "filelist/folderscan.h"
#include "filelist/scanwindow.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

constexpr QChar separator = u'/';
constexpr QChar nul = u'\0';

// The deepest folder that holds every path: the dialog returns one folder and names in it,
// and a name typed with a relative folder still lies below it.
QString commonFolder(const QStringList &paths)
{
    // Starts at the first path's folder and climbs one parent at a time. Example: "/a/b/x.vsd" and
    // "/a/c/y.vsd" fail at "/a/b" and hold at "/a". When the climb stops changing the folder,
    // empty is returned.
    QString folder = QFileInfo(paths.first()).path();
    auto holdsAll = [&](const QString &candidate) {
        // The separator is added so that "/a/bc" does not count as lying inside "/a/b".
        const QString prefix = candidate.endsWith(separator) ? candidate : candidate + separator;
        for (const QString &path : paths) {
            if (!path.startsWith(prefix))
                return false;
        }
        return true;
    };
    while (!holdsAll(folder)) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return QString();
        folder = parent;
    }
    return folder;
}

} // namespace

namespace AddFiles {

QString dialogTitle()
{
    return QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
}

QString dialogFilter()
{
    QStringList patterns;
    for (const QString &extension : Main::drawingExtensions())
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("Visio Files (*.vs*)|*.vs*|All Visio drawings|")
        + patterns.join(QLatin1Char(';')) + QStringLiteral("|All files|*.*");
}

QString dialogResult(const QStringList &chosen)
{
    // No files gives an empty text through value(0), and one file gives its path unchanged.
    if (chosen.size() <= 1)
        return chosen.value(0);
    const QString folder = commonFolder(chosen);
    // The folder plus its separator is cut from each path: for "/a", 3 characters, so "/a/b/x.vsd"
    // becomes "b/x.vsd"; "/" already ends with one, so only 1 is cut.
    const qsizetype skip = folder.endsWith(separator) ? folder.size() : folder.size() + 1;
    QString result = folder;
    for (const QString &path : chosen)
        result += nul + path.mid(skip);
    return result;
}

QStringList pathsOfDialogResult(const QString &result)
{
    const QStringList pieces = result.split(nul);
    // Without a NUL there is one piece: a single path, returned as is.
    if (pieces.size() == 1)
        return pieces;
    QStringList paths;
    for (qsizetype k = 1; k < pieces.size(); ++k)
        paths << Main::CleanPath(pieces[0] + separator + pieces[k]);
    return paths;
}

void addByDialog(FileListModel &rows, Prompter &prompter, const QString &title)
{
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton3_Click"));
    QStringList chosen;
    p.step(100, [&] { chosen = prompter.openFiles(dialogTitle(), QString(), dialogFilter()); });
    // An empty list, as after Cancel, skips straight to the check.
    if (!chosen.isEmpty()) {
        // The dialog returns a list of any length: it has no fixed buffer the names could
        // outgrow, so any number of chosen files is added.
        QStringList paths;
        p.step(104, [&] { paths = pathsOfDialogResult(dialogResult(chosen)); });
        p.step(106, [&] { rows.append(paths); });
    }
    // Runs whatever the dialog gave, so rows already listed are checked again.
    p.step(108, [&] { Main::ValidateListFiles(rows, prompter, title); });
}

bool offersFiles(const QMimeData &data)
{
    // Uses the same filter as the drop itself, so a drop is offered exactly when it would add
    // something.
    return !droppedPaths(data).isEmpty();
}

QStringList droppedPaths(const QMimeData &data)
{
    QStringList paths;
    if (!data.hasUrls())
        return paths;
    const QList<QUrl> urls = data.urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        // Trailing separators are trimmed but a lone "/" is kept: "/a/b/" becomes "/a/b".
        while (path.size() > 1 && path.endsWith(separator))
            path.chop(1);
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void addDropped(FileListModel &rows, const QStringList &paths, Prompter &prompter,
    const QString &title, ScanWindow &window)
{
    std::vector<AddFolder::WalkEntry> unreadable;
    for (const QString &path : paths) {
        // A path whose attributes cannot be read is not a folder here, so it is appended as a
        // file.
        if (AddFolder::IsFolder(path)) {
            // A stopped scan returns at once: no notice and no check, though rows already flushed
            // by the scan stay listed.
            if (!FolderScan::addTree(
                    rows, path, QStringLiteral("*.*"), prompter, window, unreadable))
                return;
        } else {
            rows.append(path);
        }
    }
    // One notice gathers the unreadable folders of every dropped folder.
    if (!unreadable.empty()) {
        prompter.message(title, FolderScan::unreadableFoldersText(unreadable), MessageButtons::Ok,
            MessageIcon::None);
    }
    Main::ValidateListFiles(rows, prompter, title);
}

} // namespace AddFiles
