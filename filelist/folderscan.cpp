#include "filelist/folderscan.h"

#include "core/errorreport.h"
#include "core/prompter.h"
#include "core/settings.h"
#include "filelist/extensioncheck.h"
#include "filelist/filelistmodel.h"
#include "filelist/folderroutines.h"
#include "filelist/scanwindow.h"

namespace {

constexpr qsizetype namesBetweenEvents = 500;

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
    ScanWindow &window)
{
    QStringList folders { folder.endsWith(u'/') ? folder : folder + u'/' };
    AddFolder::GetSubDirectories2016(
        folders, true, prompter, [&] { window.processEvents(); },
        [&] { return window.programEnding(); });
    if (window.programEnding())
        return false;
    for (const QString &current : std::as_const(folders)) {
        window.processEvents();
        if (window.programEnding())
            return false;
        const QStringList names = AddFolder::GetFilesInFolder(current, pattern);
        QStringList paths;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // A folder of thousands of drawings takes a while too: the window gets its
            // events between folders here, and within a large folder every so many names.
            if (i > 0 && i % namesBetweenEvents == 0) {
                rows.append(paths);
                paths.clear();
                window.processEvents();
                if (window.programEnding())
                    return false;
            }
            if (const std::optional<QString> path = AddFolder::fileToAdd(current, names[i]))
                paths << *path;
        }
        rows.append(paths);
    }
    return true;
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
    if (extension.isEmpty()) {
        p.step(102, [&] { Main::ValidateListFiles(rows, prompter, title); });
        return;
    }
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
    p.step(114, [&] {
        completed = addTree(rows, folder, QStringLiteral("*.") + extension, prompter, window);
    });
    p.step(116, [&] { window.setBusyPointer(false); });
    if (!completed)
        return;
    p.step(118, [&] { Main::ValidateListFiles(rows, prompter, title); });
}

} // namespace FolderScan
