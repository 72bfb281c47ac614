#include "core/atomicfile.h"
#include "core/originalfile.h"
#include "core/temporaryfiles.h"
#include "scriptedfilehooks.h"
#include "testnames.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Step = FileHooks::Step;

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file's name as a save's transcript shows it: a temporary file by the name it is made for.
QString shown(const QByteArray &path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (!TemporaryFiles::writerOf(name))
        return QFile::decodeName(name);
    const qsizetype marker = name.lastIndexOf(".brimwell-");
    return QStringLiteral("temporary file of ") + QFile::decodeName(name.mid(1, marker - 1));
}

// Writes down the flushes to disk and the renames of a save in the order they are made, each
// flush with what the file holds at that moment; the calls themselves are the system's.
class RecordingHooks : public ScriptedFileHooks
{
public:
    QStringList transcript;

    int sync(int descriptor) override
    {
        struct stat status = {};
        ::fstat(descriptor, &status);
        if (S_ISDIR(status.st_mode)) {
            transcript << QStringLiteral("sync folder");
        } else {
            // The descriptor may be open for writing only; its file is read through another.
            const QString opened = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
            transcript << QStringLiteral("sync %1 holding \"%2\"")
                              .arg(shown(QFile::encodeName(QFileInfo(opened).symLinkTarget())),
                                  QString::fromUtf8(bytesOf(opened)));
        }
        return FileHooks::sync(descriptor);
    }
    int rename(const QByteArray &from, const QByteArray &to, bool keepExisting) override
    {
        transcript << QStringLiteral("rename %1 to %2%3")
                          .arg(shown(from), shown(to),
                              keepExisting ? QStringLiteral(", keeping a file there") : QString());
        return FileHooks::rename(from, to, keepExisting);
    }
};

enum class Backup { None, Linked, Copied };

// A save and the flushes and renames it must make, in order.
struct SaveCase
{
    const char *name;
    bool exists;
    // The file was opened to be edited, and is replaced only while it is still that file.
    bool edited;
    Backup backup;
    QStringList transcript;
};

void PrintTo(const SaveCase &saveCase, std::ostream *out)
{
    *out << saveCase.name;
}

// The new file holds all of its data on disk before it takes the name, and the rename is on
// disk before the save returns.
const QStringList plainSave = {
    QStringLiteral("sync temporary file of a.vsdx holding \"new\""),
    QStringLiteral("rename temporary file of a.vsdx to a.vsdx"),
    QStringLiteral("sync folder"),
};

// The copy is whole on disk before it takes its name, which it never takes from another file.
const QStringList savesWithACopy = {
    QStringLiteral("sync temporary file of a.vsdx holding \"new\""),
    QStringLiteral("sync temporary file of a.vsdx.orig holding \"old\""),
    QStringLiteral("rename temporary file of a.vsdx.orig to a.vsdx.orig, keeping a file there"),
    QStringLiteral("rename temporary file of a.vsdx to a.vsdx"),
    QStringLiteral("sync folder"),
};

const SaveCase saveCases[] = {
    { "a new file", false, false, Backup::None, plainSave },
    { "an existing file", true, false, Backup::None, plainSave },
    { "a drawing saved in place", true, true, Backup::None, plainSave },
    { "a drawing saved with a linked backup", true, true, Backup::Linked, plainSave },
    { "a file saved with a copied backup", true, false, Backup::Copied, savesWithACopy },
    { "a drawing saved with a copied backup", true, true, Backup::Copied, savesWithACopy },
};

class SaveSteps : public testing::TestWithParam<SaveCase>
{
};

TEST_P(SaveSteps, flushTheDataToDiskBeforeTheRename)
{
    const SaveCase &save = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vsdx"));
    const QString backup = save.backup == Backup::None ? QString() : path + QStringLiteral(".orig");
    if (save.exists)
        writeFile(path, "old");
    std::unique_ptr<OriginalFile> original;
    if (save.edited)
        original = std::make_unique<OriginalFile>(path, std::chrono::milliseconds(0));
    RecordingHooks hooks;
    hooks.onFault = [&](Step step, qint64, qint64 &) {
        return step == Step::Backup && save.backup == Backup::Copied ? EXDEV : 0;
    };
    AtomicFile::write(path, "new", original.get(), backup, &hooks);
    EXPECT_EQ(hooks.transcript.join(QStringLiteral("\n")).toStdString(),
        save.transcript.join(QStringLiteral("\n")).toStdString());
    EXPECT_EQ(bytesOf(path), "new");
    if (!backup.isEmpty()) {
        EXPECT_EQ(bytesOf(backup), "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveSteps, testing::ValuesIn(saveCases), TestNames::BySentence());

} // namespace
