#pragma once

#include <QString>

#include <functional>

class FileListModel;
class Prompter;
class SettingsStore;

// The example drawings in the "Samples" folder beside the program: recorded at the first start
// that finds them, put into the file list by "Load Sample/Example Files".
namespace Main {

// The key the recorded list is scrambled with in the settings store.
inline constexpr char sampleListKey[] = "pinecork";

// The question "Load Sample/Example Files" asks after adding the samples.
QString openSampleFolderQuestion();

// The folder of the example drawings: "Samples" in the program folder.
QString sampleFolder(const QString &programFolder);

// The user's own copy of the samples: "brimwell/Samples" in the user's data folder
// (XDG_DATA_HOME, ~/.local/share).
QString userSampleFolder();

// Where the samples are copied before they are recorded: nowhere (empty) while the user may
// write in the sample folder beside the program; the user's own copy when not, as for a program
// installed for the whole system, where a first try could not save them.
QString sampleCopyFolder(const QString &programFolder);

// Records the full paths of the files in the sample folder, in listing order, scrambled under
// "Snapshot". Without a sample folder or files in it the record stays empty, so the next start
// tries again. A path the code page cannot hold, or a name with the record's separator "|", is
// left out: it could never be found again. With a copy folder the samples are first copied
// there (a copy already there is kept, changes and all) and the copies are recorded. Throws a
// Failure when the copy cannot be made. yield runs once per character scrambled.
void RecordSampleList(const QString &programFolder, SettingsStore &settings,
    const std::function<void()> &yield, const QString &copyFolder = QString());

// True when a row of the list has exactly this text (letter case counts).
bool ListHasItem(const FileListModel &list, const QString &text);

// Appends the recorded samples that still exist and are not listed yet, then offers to open
// their folder in the file manager (even when nothing was added): the folder of the recorded
// samples, else the sample folder beside the program. A folder that cannot be opened shows
// nothing. yield runs once per character unscrambled.
void LoadSampleFiles(FileListModel &list, SettingsStore &settings, Prompter &prompter,
    const QString &applicationTitle, const QString &programFolder,
    const std::function<void()> &yield);

} // namespace Main
