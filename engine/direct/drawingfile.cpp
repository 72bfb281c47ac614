/*
 * Opens a drawing file under a lock, reads it whole into memory and passes the bytes to the format
 * class chosen by their leading bytes. open() checks the path, locks it through OriginalFile,
 * reads it and builds a PackageDrawing or an XmlDrawing, which then keeps the lock and the
 * settings. Masters are loaded once per ID through loadMaster, and each result is kept in
 * m_masters, including a failure. saveAs renders only when the subclass reports changes. After a
 * real save to the drawing's own path it records what the disk now holds, and hasUnsavedChanges
 * compares against that record.
 */
#include "engine/direct/drawingfile.h"

#include "core/atomicfile.h"
#include "core/failure.h"
#include "core/nativename.h"
#include "core/originalfile.h"
#include "engine/direct/fileformat.h"
#include "engine/direct/mastershapes.h"
#include "engine/direct/packagedrawing.h"
#include "engine/direct/pagerenames.h"
#include "engine/direct/shapecellvalues.h"
#include "engine/direct/xmldrawing.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

// Larger files are no drawings anyone keeps; refusing them keeps memory bounded.
constexpr qint64 maximumFileSize = 512ll * 1024 * 1024;

// Example: for the reason "the page name is taken", the message reads "plan.vsdx" could not be
// saved: the page name is taken. The file has not been changed.
QString notSaved(const QString &path, const QString &reason)
{
    // A reason that says so itself is not followed by the same sentence.
    const bool toldUnchanged = reason.endsWith(QLatin1String("the file has not been changed"));
    return QStringLiteral("\"%1\" could not be saved: %2.%3")
        .arg(QFileInfo(path).fileName(), reason,
            toldUnchanged ? QString() : QStringLiteral(" The file has not been changed."));
}

// Paths name the same file when stat gives the same device and inode, which sees through links and
// different spellings of one path. When either stat fails, as for a path not yet created, it falls
// back to comparing absolute paths.
bool sameFile(const QString &left, const QString &right)
{
    struct stat a = {};
    struct stat b = {};
    if (::stat(NativeName::encode(left).constData(), &a) == 0
        && ::stat(NativeName::encode(right).constData(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return QFileInfo(left).absoluteFilePath() == QFileInfo(right).absoluteFilePath();
}

} // namespace

DrawingFile::DrawingFile(QString path, QByteArray bytes)
    : m_path(std::move(path))
    , m_bytes(std::move(bytes))
{ }

DrawingFile::~DrawingFile() = default;

QString DrawingFile::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QString DrawingFile::unreadableMessage(const QString &detail) const
{
    return QStringLiteral("\"%1\" cannot be read: %2.").arg(fileName(), detail);
}

std::unique_ptr<DrawingFile> DrawingFile::open(
    const QString &path, const DrawingFileSettings &settings)
{
    const QString name = QFileInfo(path).fileName();
    // Every refusal throws, so the code after a refuse call runs only when its check passed. The
    // message names the file, not its directory.
    auto refuse = [&name](const QString &reason, FailureKind kind = FailureKind::Other) {
        throw Failure(QStringLiteral("\"%1\" cannot be opened: %2.").arg(name, reason), kind);
    };
    // A package that cannot be read is damaged, unless it went beyond a limit of the reader.
    auto unreadable = [](const Failure &failure) {
        // Example: a reader failure of kind Other becomes Damaged, while a Limit failure keeps its
        // kind.
        return failure.kind() == FailureKind::Other ? FailureKind::Damaged : failure.kind();
    };
    // A missing path or a path that is not a regular file, such as a directory, is refused before
    // any lock is taken.
    struct stat status = {};
    if (::stat(NativeName::encode(path).constData(), &status) != 0)
        refuse(QStringLiteral("there is no such file"));
    if (!S_ISREG(status.st_mode))
        refuse(QStringLiteral("it is not a file"));
    std::unique_ptr<OriginalFile> original;
    try {
        original = std::make_unique<OriginalFile>(path, settings.lockWait, settings.hooks);
    } catch (const Failure &failure) {
        // OriginalFile's failure is thrown again with the file's name in front and with its own
        // kind.
        refuse(failure.description(), failure.kind());
    }
    // Read from the locked file, which may be another than the one looked at above when
    // another run replaced it meanwhile.
    if (original->size() > maximumFileSize)
        refuse(QStringLiteral("it is larger than any drawing Brimwell reads (%1 bytes)")
                   .arg(original->size()),
            FailureKind::Limit);
    QFile file;
    // DontCloseHandle leaves the descriptor with OriginalFile, so closing the QFile keeps the file
    // open and locked.
    if (!file.open(original->descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        refuse(file.errorString());
    // Read at the size the file has, not in the growing steps of readAll, whose spare room
    // would stay with the document; a file that grew meanwhile is still read to its end.
    QByteArray bytes(qsizetype(original->size()), Qt::Uninitialized);
    qsizetype got = 0;
    // The loop stops at the expected size, at end of file, or on an error. A file that shrank is
    // truncated to what actually arrived.
    while (got < bytes.size()) {
        const qint64 count = file.read(bytes.data() + got, bytes.size() - got);
        if (count <= 0)
            break;
        got += qsizetype(count);
    }
    bytes.truncate(got);
    // More can follow only when exactly the expected size arrived. Example: stat gave 1000 bytes
    // and the file now holds 1200; the loop reads 1000 and readAll adds the other 200.
    if (file.error() == QFileDevice::NoError && got == original->size())
        bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        refuse(file.errorString());
    // The limit is checked again on the bytes actually read, because growth since the first check
    // can pass it.
    if (bytes.size() > maximumFileSize)
        refuse(QStringLiteral("it is larger than any drawing Brimwell reads"), FailureKind::Limit);
    file.close();

    std::unique_ptr<DrawingFile> drawing;
    // If a format constructor throws a Failure, the refusal adds that nothing was changed. A
    // compound file or an unknown format throws FileFormat's own message directly, without refuse.
    switch (FileFormat::detect(bytes)) {
    case FileFormat::Kind::Package:
        try {
            drawing = std::make_unique<PackageDrawing>(path, bytes);
        } catch (const Failure &failure) {
            refuse(failure.description() + QStringLiteral(". The file has not been changed"),
                unreadable(failure));
        }
        break;
    case FileFormat::Kind::XmlDrawing:
        try {
            drawing = std::make_unique<XmlDrawing>(path, bytes);
        } catch (const Failure &failure) {
            refuse(failure.description() + QStringLiteral(". The file has not been changed"),
                unreadable(failure));
        }
        break;
    case FileFormat::Kind::CompoundFile:
        throw Failure(FileFormat::compoundFileRefusal(name, bytes), FailureKind::BinaryFormat);
    case FileFormat::Kind::Empty:
        refuse(QStringLiteral("the file is empty"), FailureKind::Damaged);
        break;
    case FileFormat::Kind::Unknown:
        throw Failure(FileFormat::unknownFormatRefusal(name), FailureKind::Damaged);
    }
    // Every case either sets drawing or throws, so drawing is set here. The lock moves into the
    // drawing and lasts as long as the drawing does.
    drawing->m_original = std::move(original);
    drawing->m_settings = settings;
    return drawing;
}

// Loads each master ID once. The first call asks loadMaster and either takes a ready index or sums
// up the master's Shapes element with MasterShapes::indexTree; if that throws, the failure is
// stored instead. Each later call throws the stored description again, though without the original
// failure kind.
const DrawingFile::MasterIndex &DrawingFile::master(const QByteArray &id)
{
    auto found = m_masters.find(id);
    if (found == m_masters.end()) {
        Master entry;
        try {
            MasterSource source = loadMaster(id);
            if (source.index)
                entry.shapes = std::move(source.index);
            else if (source.part && source.shapes)
                entry.shapes = std::make_shared<const MasterIndex>(
                    MasterShapes::indexTree(*source.part, source.shapes, lockCellFormat()));
        } catch (const Failure &failure) {
            // Resets the entry so that a partly filled one keeps only the failure.
            entry = Master();
            entry.failure = failure.description();
        }
        found = m_masters.emplace(id, std::move(entry)).first;
    }
    if (!found->second.failure.isEmpty())
        throw Failure(found->second.failure);
    // A master the drawing lacks gives a shared empty index, with no top-level shapes and no IDs.
    static const MasterIndex none;
    return found->second.shapes ? *found->second.shapes : none;
}

const DrawingFile::MasterShape *DrawingFile::masterShapeOf(
    const XmlPart &part, pugi::xml_node shape)
{
    if (const pugi::xml_attribute masterId = shape.attribute("Master")) {
        // An instance inherits from the master's shape when the master has exactly one; a
        // master of several shapes gives them to the instance as members instead.
        const MasterIndex &found = master(masterId.value());
        // Example: a master with three top-level shapes gives nullptr, while one with a single
        // shape gives that shape's entry.
        if (found.topLevel.size() != 1)
            return nullptr;
        const auto it = found.byId.find(found.topLevel.front());
        return it == found.byId.end() ? nullptr : &it->second;
    }
    // A shape with MasterShape but no Master is a member inside an instance. The nearest enclosing
    // Shape that carries Master decides which master the ID is looked up in, and the search ends
    // at that ancestor even if the ID is not found.
    const pugi::xml_attribute masterShape = shape.attribute("MasterShape");
    if (!masterShape)
        return nullptr;
    for (pugi::xml_node node = shape.parent(); node; node = node.parent()) {
        if (!part.is(node, "Shape"))
            continue;
        const pugi::xml_attribute masterId = node.attribute("Master");
        if (!masterId)
            continue;
        const MasterIndex &found = master(masterId.value());
        const auto it = found.byId.find(masterShape.value());
        return it == found.byId.end() ? nullptr : &it->second;
    }
    return nullptr;
}

// True either when the shape's own master has several top-level shapes, or when the master shape
// it inherits from has members. A master of one shape is decided by the second test. Both tests
// can throw while loading the master.
bool DrawingFile::masterHasMembers(const XmlPart &part, pugi::xml_node shape)
{
    if (const pugi::xml_attribute masterId = shape.attribute("Master")) {
        if (master(masterId.value()).topLevel.size() > 1)
            return true;
    }
    const MasterShape *inherited = masterShapeOf(part, shape);
    return inherited && inherited->hasMembers;
}

bool DrawingFile::hasUnsavedChanges() const
{
    const bool modified = isModified();
    // Compares against the last real save to the own path. m_diskModified says whether the disk
    // holds edits, and m_diskRevision says which ones. Example: a save at revision 3 followed by
    // an edit to revision 4 gives true, because 4 != 3; a fresh, unedited drawing gives false.
    return modified != m_diskModified || (modified && revision() != m_diskRevision);
}

PageRenames &DrawingFile::pageRenames()
{
    // Created on first use, so checkSave checks renames only once renaming has been asked for.
    if (!m_pageRenames)
        m_pageRenames = std::make_unique<PageRenames>(*this);
    return *m_pageRenames;
}

void DrawingFile::checkSave(const QString &path) const
{
    // An unmodified drawing passes without any check. The failures of the checks are reworded to
    // name the path, and they keep their kind.
    if (!isModified())
        return;
    try {
        if (m_pageRenames)
            m_pageRenames->check();
        checkCanSave();
    } catch (const Failure &failure) {
        throw Failure(notSaved(path, failure.description()), failure.kind());
    }
}

void DrawingFile::saveAs(
    const QString &path, const QString &backupPath, AtomicFile::AtPath atPath, bool rehearse)
{
    const bool modified = isModified();
    // Own path is decided by file identity, so a save through a link or another spelling of the
    // same file counts as a save to the own path.
    const bool ownPath = sameFile(path, m_path);
    // What is on disk under the own path is known: nothing to write when it already holds this.
    if (ownPath && !hasUnsavedChanges())
        return;
    // Unmodified, the bytes as they were read are written, which is how a copy to another path is
    // made.
    QByteArray bytes = m_bytes;
    if (modified) {
        checkSave(path);
        try {
            // Cleared before render so that notes added while rendering belong to this save only.
            // A save without changes leaves the earlier notes in place.
            m_saveNotes.clear();
            bytes = render();
            // A result above the limit is refused because opening it again would fail.
            if (bytes.size() > maximumFileSize)
                throw Failure(QStringLiteral("it would be %1 bytes long, more than the %2 bytes "
                                             "of the largest drawing Brimwell opens, so it could "
                                             "not open the changed drawing again")
                                  .arg(bytes.size())
                                  .arg(maximumFileSize),
                    FailureKind::Limit);
        } catch (const Failure &failure) {
            throw Failure(notSaved(path, failure.description()), failure.kind());
        }
    }
    // Only a save to the own path passes the lock and the backup path to AtomicFile. A copy
    // elsewhere gets neither, so backupPath is ignored there.
    AtomicFile::write(path, bytes, ownPath ? m_original.get() : nullptr,
        ownPath ? backupPath : QString(), m_settings.hooks, atPath, rehearse);
    // The disk state is recorded only after a real write to the own path. A rehearsal or a copy
    // elsewhere leaves hasUnsavedChanges as it was.
    if (ownPath && !rehearse) {
        m_diskModified = modified;
        m_diskRevision = revision();
    }
}
