/*
 * Scans a folder tree for files matching a wildcard and adds them to the list. addTree drives a
 * FolderTreeWalk: found paths are batched and flushed into the rows at each progress callback, and
 * unreadable folders are collected for one notice. addAllInFolder asks for an extension, then a
 * folder, saving each in the settings. It runs the scan under a busy pointer, then shows the
 * notice and the extension check. A scan stopped because the program is ending returns false, and
 * the caller does nothing more.
 */
#include "filelist/folderscan.h"

#include "core/errorreport.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "filelist/extensioncheck.h"
#include "filelist/filelistmodel.h"
#include "filelist/folderroutines.h"
#include "filelist/scanwindow.h"

#include <algorithm>

namespace {

// The folders a notice names; the rest are counted.
constexpr size_t foldersNamed = 10;

} // namespace

namespace FolderScan {

QString extensionPrompt()
{
    return QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                          "files, doc for all doc files, etc.)");
}

QString browserTitle()
{
    return QStringLiteral("Please select folder:");
}

bool addTree(FileListModel &rows, const QString &folder, const QString &pattern, Prompter &prompter,
    ScanWindow &window, std::vector<AddFolder::WalkEntry> &unreadable)
{
    // The rows found so far join the list each time the window gets its events, so a long
    // scan shows its progress.
    QStringList paths;
    AddFolder::WalkRules rules;
    rules.pattern = pattern;
    AddFolder::FolderTreeWalk walk(
        folder, rules, prompter,
        [&] {
            // The batch is appended before events are processed, so the view shows it meanwhile.
            rows.append(paths);
            paths.clear();
            window.processEvents();
        },
        [&] { return window.programEnding(); });
    // Only files and unreadable folders are used; other entries are passed over.
    while (const std::optional<AddFolder::WalkEntry> entry = walk.next()) {
        if (entry->kind == AddFolder::WalkEntry::Kind::File)
            paths << entry->path;
        else if (entry->kind == AddFolder::WalkEntry::Kind::UnreadableFolder)
            unreadable.push_back(*entry);
    }
    // A stopped walk drops the pending batch; rows flushed earlier stay listed.
    if (walk.wasStopped())
        return false;
    // The last batch, found after the final callback.
    rows.append(paths);
    return true;
}

QString unreadableFoldersText(const std::vector<AddFolder::WalkEntry> &unreadable)
{
    const size_t count = unreadable.size();
    // Singular or plural wording by count; the count always covers all folders, even those not
    // named.
    QString text = count == 1
        ? QStringLiteral("1 folder could not be read, so its files were not added:\r\n\r\n")
        : QString::number(count)
            + QStringLiteral(" folders could not be read, so their files were not added:\r\n\r\n");
    // At most ten folders are named, each with its reason.
    for (size_t i = 0; i < std::min(count, foldersNamed); ++i)
        text += unreadable[i].path + QStringLiteral(" (") + unreadable[i].reason()
            + QStringLiteral(")\r\n");
    if (count > foldersNamed)
        text += QStringLiteral("and ") + QString::number(count - foldersNamed)
            + QStringLiteral(" more\r\n");
    return text;
}

void addAllInFolder(FileListModel &rows, Prompter &prompter, SettingsStore &settings,
    const QString &title, ScanWindow &window)
{
    ReportingProcedure p(prompter, QStringLiteral("Form1"), QStringLiteral("PushButton6_Click"));
    QString extension;
    p.step(100, [&] {
        extension = prompter.input(
            title, extensionPrompt(), Settings::folderScanExtension.read(settings));
    });
    // An empty answer still runs the check over the list.
    if (extension.isEmpty()) {
        p.step(102, [&] { Main::ValidateListFiles(rows, prompter, title); });
        return;
    }
    // Saved before the folder is chosen, so it is kept even if the browser is cancelled.
    p.step(104, [&] { Settings::folderScanExtension.write(settings, extension); });
    QString folder;
    p.step(106, [&] {
        folder = prompter.browseFolder(browserTitle(), Settings::lastFolder.read(settings));
    });
    if (folder.isEmpty()) {
        p.step(108, [&] { Main::ValidateListFiles(rows, prompter, title); });
        return;
    }
    p.step(110, [&] { Settings::lastFolder.write(settings, folder); });
    p.step(112, [&] { window.setBusyPointer(true); });
    bool completed = true;
    std::vector<AddFolder::WalkEntry> unreadable;
    p.step(114, [&] {
        completed
            = addTree(rows, folder, QStringLiteral("*.") + extension, prompter, window, unreadable);
    });
    // The pointer is reset before the outcome is looked at, so a stopped scan resets it too.
    p.step(116, [&] { window.setBusyPointer(false); });
    // After a stopped scan no notice and no check follow.
    if (!completed)
        return;
    if (!unreadable.empty()) {
        p.step(117, [&] {
            prompter.message(
                title, unreadableFoldersText(unreadable), MessageButtons::Ok, MessageIcon::None);
        });
    }
    p.step(118, [&] { Main::ValidateListFiles(rows, prompter, title); });
}

} // namespace FolderScan
