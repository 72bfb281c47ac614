#pragma once

#include "core/atomicfile.h"

#include "engine/direct/drawingfilesettings.h"
#include "engine/direct/lockcellformat.h"
#include "engine/direct/xmlpart.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class OriginalFile;
class PageRenames;

// One open drawing file of either format: its pages, its masters as far as inheritance needs
// them, and writing it back. The formats differ in where things are kept, not in what an edit
// does; the shape rules on top of this work on both.
class DrawingFile
{
public:
    // The Shapes element that holds a page's top-level shapes, in its part.
    struct ShapeList
    {
        XmlPart *part = nullptr;
        pugi::xml_node container;
    };
    // What a page shape can inherit from a master shape: its text and its lock cell.
    struct MasterShape
    {
        bool hasText = false;
        QByteArray textContent; // the bytes between the Text element's tags
        QByteArray textPrefix;
        std::optional<LockCellFormat::Cell> lock;
        bool hasMembers = false;
        // The elements that hold the shape's data rows, user-defined cells and hyperlinks, as
        // bytes.
        QByteArray dataRows;
        QByteArray userRows;
        QByteArray linkRows;
    };
    // A master's shapes summed up: each by ID (the first of an ID in document order), and the
    // IDs of its top-level shapes in order.
    struct MasterIndex
    {
        std::vector<std::string> topLevel;
        std::unordered_map<std::string, MasterShape> byId;
    };
    // The element that lists a page (its ID and names), in its part.
    struct PageEntry
    {
        XmlPart *part = nullptr;
        pugi::xml_node element;
        bool background = false;
        // A renamed page is marked as named by the user (IsCustomName), which only packages
        // have.
        bool marksCustomName = false;
    };
    // Bytes of a part that belong to a page: its sheet or its shapes.
    struct PageContent
    {
        XmlPart *part = nullptr;
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    // Reads the file and tells its format by its first bytes; the file stays locked against
    // other Brimwell processes until the drawing is closed. Opening and saving go as settings
    // say. Throws a Failure whose description names the file and says why it cannot be opened.
    static std::unique_ptr<DrawingFile> open(
        const QString &path, const DrawingFileSettings &settings = {});
    virtual ~DrawingFile();

    const QString &path() const { return m_path; }
    // The file's name as the user knows it, for descriptions.
    QString fileName() const;

    virtual int pageCount() const = 0;
    // The top-level shapes of a page (0-based, in collection order); parses the page when first
    // asked. Throws a Failure when the page cannot be read.
    virtual ShapeList pageShapes(int index) = 0;
    virtual const LockCellFormat &lockCellFormat() const = 0;
    virtual PageEntry pageEntry(int index) = 0;
    // The part that holds the review comments, read when first asked for; nullptr when the
    // drawing has none. Throws a Failure when it cannot be read.
    virtual XmlPart *commentsPart() = 0;
    // The parts of a page that may hold cells naming pages (see PageReferences::mayHold),
    // read as needed. Throws a Failure when one cannot be read.
    virtual std::vector<PageContent> pageContents(int index) = 0;
    // The package's application properties (docProps/app.xml), which list the pages' names,
    // read when first asked for; nullptr when there are none. Throws a Failure when they
    // cannot be read.
    virtual XmlPart *applicationProperties() { return nullptr; }
    // The part that holds the document sheet and the header and footer, read when first
    // asked for. Throws a Failure when it cannot be read.
    virtual XmlPart *documentPart() = 0;
    // The parts that hold the document's properties (a package's core, application and
    // custom properties; the XML drawing itself), read when first asked for. Throws a Failure
    // when one cannot be read.
    virtual std::vector<XmlPart *> propertyParts() = 0;
    // The pages' names as they are now, and their renaming.
    PageRenames &pageRenames();

    // The master shape a page shape inherits from, or nullptr. Throws a Failure when the
    // master the shape names cannot be read.
    const MasterShape *masterShapeOf(const XmlPart &part, pugi::xml_node shape);
    // True when the shape's master gives it member shapes.
    bool masterHasMembers(const XmlPart &part, pugi::xml_node shape);

    // Writes the drawing to path. Saving unchanged to its own path writes nothing; to another
    // path it writes a copy. With backupPath, a save to the own path first keeps the file as
    // it was there, never replacing a file. Throws a Failure and leaves every file as it was
    // when it cannot.
    // With rehearse, everything but the last step: the drawing is written and checked, and the
    // file at path left as it is (see AtomicFile::write).
    void saveAs(const QString &path, const QString &backupPath = {},
        AtomicFile::AtPath atPath = AtomicFile::AtPath::FollowAndReplace, bool rehearse = false);
    // True when the file on disk does not hold the drawing as it is now.
    bool hasUnsavedChanges() const;
    // Throws the Failure a save to path would meet in the changes themselves, before anything
    // is written.
    void checkSave(const QString &path) const;

    // What the last save that wrote changes left undone and the user should know: a save time
    // that could not be stamped.
    const QStringList &saveNotes() const { return m_saveNotes; }

    // Wraps a failure of a later step so that it names the file.
    QString unreadableMessage(const QString &detail) const;

protected:
    DrawingFile(QString path, QByteArray bytes);

    // A master's Shapes element, in its part; owned when the part serves nothing else, so that
    // it is released once its shapes are summed up. Or the master already summed up, when it
    // was read without a tree (perhaps shared with other drawings).
    struct MasterSource
    {
        const XmlPart *part = nullptr;
        pugi::xml_node shapes;
        std::unique_ptr<XmlPart> owned;
        std::shared_ptr<const MasterIndex> index;
    };
    // The master with the ID; empty when the drawing has none. Throws a Failure on damage.
    virtual MasterSource loadMaster(const QByteArray &id) = 0;
    virtual bool isModified() const = 0;
    virtual quint64 revision() const = 0;
    // The whole file with its edits.
    virtual QByteArray render() = 0;
    // Throws a Failure when the changed drawing must not be written.
    virtual void checkCanSave() const { }

    // Keeps a note for saveNotes(), while the drawing is rendered.
    void addSaveNote(const QString &note) { m_saveNotes << note; }
    const QByteArray &fileBytes() const { return m_bytes; }
    const DrawingFileSettings &settings() const { return m_settings; }

private:
    struct Master
    {
        QString failure; // why the master cannot be read, told again at every use
        std::shared_ptr<const MasterIndex> shapes; // none for a master the drawing lacks
    };
    const MasterIndex &master(const QByteArray &id);

    QString m_path;
    DrawingFileSettings m_settings;
    // The file as it was read, locked until the drawing is closed.
    std::unique_ptr<OriginalFile> m_original;
    QByteArray m_bytes;
    std::map<QByteArray, Master> m_masters;
    std::unique_ptr<PageRenames> m_pageRenames;
    QStringList m_saveNotes;
    bool m_diskModified = false;
    quint64 m_diskRevision = 0;
};
