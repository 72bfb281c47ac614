/*
 * Records the sample drawings in the settings store and puts them back into the file list.
 * RecordSampleList lists the sample folder and copies it first when given a copy folder, which
 * sampleCopyFolder supplies. It keeps only the paths that can be read back, then writes them
 * joined by "|" and scrambled with key(). LoadSampleFiles unscrambles and splits that same record,
 * so the separator and key must stay the same on both sides. yield is handed to the scrambling so
 * the caller can let events through during it.
 */
#include "app/samplefiles.h"

#include "core/codepage.h"
#include "core/failure.h"
#include "core/globals.h"
#include "core/prompter.h"
#include "core/scramble.h"
#include "core/settings.h"
#include "filelist/filelistmodel.h"
#include "filelist/folderroutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The separator between recorded paths; a name containing it is never recorded, since splitting
// would cut it in two.
const QChar pathSeparator = QLatin1Char('|');

QString key()
{
    return QString::fromLatin1(Main::sampleListKey);
}

// Copies the named files from one folder to the other, leaving a copy that is there already.
void copySamples(const QString &source, const QString &target, const QStringList &names)
{
    // mkpath also succeeds for a folder that exists already, so a later call only fills in the
    // missing copies.
    if (!QDir().mkpath(target))
        throw Failure(QStringLiteral("Cannot make the folder %1 for the sample drawings")
                          .arg(QDir::toNativeSeparators(target)));
    for (const QString &name : names) {
        const QString copy = target + name;
        // An existing copy is kept, so any changes the user made to it survive a new record.
        if (QFileInfo::exists(copy))
            continue;
        if (!QFile::copy(source + name, copy))
            throw Failure(QStringLiteral("Cannot copy the sample drawing %1 to %2")
                              .arg(QDir::toNativeSeparators(source + name),
                                  QDir::toNativeSeparators(target)));
        // The copy is there to be changed.
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    }
}

} // namespace

QString Main::openSampleFolderQuestion()
{
    return QStringLiteral("Would you like this software to open the folder where these sample "
                          "files are stored (so that you can view them before working with "
                          "them)?");
}

QString Main::sampleFolder(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Samples"));
}

QString Main::userSampleFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("brimwell/Samples"));
}

QString Main::sampleCopyFolder(const QString &programFolder)
{
    const QString folder = sampleFolder(programFolder);
    // access takes the path in the file system's own encoding.
    const QByteArray encoded = QFile::encodeName(folder);
    // An empty result when there is no sample folder or the user may write in it; only a folder
    // that exists but cannot be written sends the samples to the user's folder.
    if (!QFileInfo(folder).isDir() || ::access(encoded.constData(), W_OK) == 0)
        return QString();
    return userSampleFolder();
}

void Main::RecordSampleList(const QString &programFolder, SettingsStore &settings,
    const std::function<void()> &yield, const QString &copyFolder)
{
    // The trailing slash lets paths be built by plain concatenation, here and in copySamples.
    const QString source = sampleFolder(programFolder) + QLatin1Char('/');
    const QStringList names = AddFolder::GetFilesInFolder(source, QStringLiteral("*.*"));
    QString folder = source;
    // Without files nothing is copied and no folder is made.
    if (!copyFolder.isEmpty() && !names.isEmpty()) {
        folder = copyFolder + QLatin1Char('/');
        copySamples(source, folder, names);
    }
    QStringList paths;
    for (const QString &name : names) {
        const QString path = folder + name;
        // A path that comes out different after a round trip through the code page would not match
        // the file when read back, so it is left out.
        if (!name.contains(pathSeparator)
            && CodePage::toUnicode(CodePage::fromUnicode(path)) == path)
            paths << path;
    }
    // An empty record is the same as none: nothing to write.
    if (paths.isEmpty())
        return;
    Settings::sampleSnapshot.write(
        settings, Globals::ScrambleText(paths.join(pathSeparator), key(), yield));
}

bool Main::ListHasItem(const FileListModel &list, const QString &text)
{
    return list.paths().contains(text, Qt::CaseSensitive);
}

void Main::LoadSampleFiles(FileListModel &list, SettingsStore &settings, Prompter &prompter,
    const QString &applicationTitle, const QString &programFolder,
    const std::function<void()> &yield)
{
    const QString record
        = Globals::UnscrambleText(Settings::sampleSnapshot.read(settings), key(), yield);
    // Splitting on the same separator gives back the recorded paths in listing order.
    const QStringList paths = record.split(pathSeparator);
    // Paths already listed or no longer on disk are skipped, so loading twice adds nothing new.
    for (const QString &path : paths) {
        if (Globals::PathExists(path) && !ListHasItem(list, path))
            list.append(path);
    }
    // The question comes even when nothing was added.
    if (prompter.message(
            applicationTitle, openSampleFolderQuestion(), MessageButtons::YesNo, MessageIcon::None)
        != MessageAnswer::Yes)
        return;
    try {
        // The folder of the first recorded path, which is the user's copy when the samples were
        // copied; with no record, the folder beside the program.
        const QString folder
            = record.isEmpty() ? sampleFolder(programFolder) : QFileInfo(paths.first()).path();
        prompter.openExternal(folder + QLatin1Char('/'));
    } catch (const Failure &) {
        // The folder is only offered for a look; not being able to show it is no error.
    }
}
