#pragma once

#include "engine/model/replacetext.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class BinaryDrawingSearch;

// The drawing application's object model, as document replacement uses it. Backends (the
// built-in file engine, the test fake, one day a Windows COM bridge) implement these classes.
// Every operation either succeeds or throws a Failure whose description the user reads.
// Objects handed out by reference stay valid until their document is closed or the
// application quits.
namespace Automation {

class Document;
class Page;
class Shape;

// The cell of a shape addressed by section, row and column.
class Cell
{
public:
    virtual ~Cell() = default;
    // The formula in universal syntax; an empty text when the cell holds none.
    virtual QString formulaU() const = 0;
    virtual void setFormulaU(const QString &formula) = 0;
};

// A shape's whole text.
class Characters
{
public:
    virtual ~Characters() = default;
    // The text as the user sees it, fields as their shown value.
    virtual QString text() const = 0;
    // Replaces the whole text; writing the current text changes nothing.
    virtual void setText(const QString &text) = 0;
    // Replaces the whole text with the result of a find and replace, whose spans say which
    // characters each occurrence replaced, so that the new ones can take their formatting.
    // Visio's object model knows no such call; there the whole text is set.
    virtual void setReplacedText(const QString &text, const std::vector<ReplacedSpan> &)
    {
        setText(text);
    }
    // True while the shape shows its master's text, having none of its own.
    virtual bool isInherited() const = 0;
};

// A text kept in a cell rather than in a shape's text: a shape data value, a user-defined
// cell, a hyperlink's cell, a review comment, a document property or a header or footer text.
class TextValue
{
public:
    virtual ~TextValue() = default;
    // The name of the row that holds it (Section.Row.Cell for a hyperlink's cell), of the
    // property or of the header or footer text; empty for a comment.
    virtual QString name() const = 0;
    // The value as the user sees it.
    virtual QString text() const = 0;
    // True when the value is the master's (the shape has none of its own, or marks its own as
    // inherited): it is never written, so the master's value keeps reaching the shape.
    virtual bool isInherited() const = 0;
    // Replaces the value; writing the current value changes nothing. Throws a Failure for an
    // inherited value.
    virtual void setText(const QString &text) = 0;
    // How many values computed from this one the last write left as the file held them, for
    // Visio to compute anew when it opens the drawing.
    virtual int valuesLeftToCompute() const { return 0; }
};

// An ordered collection of text values.
class TextValues
{
public:
    virtual ~TextValues() = default;
    virtual int count() const = 0;
    // The value at a position from 1 to count().
    virtual TextValue &item(int index) = 0;
};

// The rows of a shape, page or document sheet whose text values a replacement can reach.
enum class CellRows { ShapeData, UserDefined };

// An ordered collection of shapes: a page's top-level shapes or a group's members.
class Shapes
{
public:
    virtual ~Shapes() = default;
    virtual int count() const = 0;
    // The shape at a position from 1 to count().
    virtual Shape &item(int index) = 0;
};

class Shape
{
public:
    virtual ~Shape() = default;
    // The shape's direct members; empty when it is no group.
    virtual Shapes &shapes() = 0;
    virtual Cell &cellsSRC(int section, int row, int column) = 0;
    virtual Characters &characters() = 0;
    // The shape's ID within its page.
    virtual int id() const = 0;
    // The shape's name as the user sees it.
    virtual QString name() const = 0;
    // The text values of the shape's data rows or user-defined cells, in row order: values that
    // are numbers, dates or computed by a formula are left out.
    virtual TextValues &textCells(CellRows rows) = 0;
    // The Address, SubAddress, Description and ExtraInfo of the shape's hyperlinks, in row
    // order; a SubAddress that leads to a page of the document is left out, as only the
    // page's rename changes it.
    virtual TextValues &links() = 0;
    // The shape's name as a value, nullptr when it has none of its own (it is then known by
    // its ID). Writing it changes the name the user sees; the universal name stays.
    virtual TextValue *nameValue() = 0;
};

// A value elsewhere in a document that named a page and was changed with the page's name.
struct NameReference
{
    QString page; // the name of the page that holds the value, as it was before any rename
    int shapeId = 0; // 0 for the page's own sheet
    QString shapeName;
    QString cell; // the cell that holds it, as Section.Row.Cell where it is in a row
    QString before;
    QString after;
};

class Page
{
public:
    virtual ~Page() = default;
    virtual Shapes &shapes() = 0;
    // The page's name as the user sees it.
    virtual QString name() const = 0;
    // Renames the page for the user; the universal name, which formulas use, stays. Returns
    // what else the rename changed: the values that named the page by its old name.
    virtual std::vector<NameReference> setName(const QString &name) = 0;
    // The review comments made on the page.
    virtual TextValues &comments() = 0;
    // The text values of the page sheet's data rows or user-defined cells.
    virtual TextValues &textCells(CellRows rows) = 0;
};

// A document's pages in collection order: foreground pages, then background pages.
class Pages
{
public:
    virtual ~Pages() = default;
    virtual int count() const = 0;
    // The page at a position from 1 to count().
    virtual Page &item(int index) = 0;
};

class Document
{
public:
    virtual ~Document() = default;
    virtual Pages &pages() = 0;
    // The text values of the document sheet's data rows or user-defined cells.
    virtual TextValues &textCells(CellRows rows) = 0;
    // The document's text properties (title, subject, creator, keywords, description,
    // company, manager, category, the last author and the custom text properties).
    virtual TextValues &properties() = 0;
    // The left, centre and right texts of the printed page's header and footer, escape codes
    // (&p, &d...) and all.
    virtual TextValues &headerFooter() = 0;
    // Writes the document to the path, replacing any file there.
    virtual void saveAs(const QString &path) = 0;
    // Writes the document to a path other than its own, never through a symbolic link: a file
    // already there is replaced only with replaceFile, and only a plain file.
    virtual void saveCopy(const QString &path, bool replaceFile) = 0;
    // Writes the changes back to the document's own file after keeping the file as it was at
    // backupPath, which must not exist yet; writes nothing, and keeps no backup, when nothing
    // changed.
    virtual void saveKeepingBackup(const QString &backupPath) = 0;
    // True when the document has no changes that its file does not hold.
    virtual bool saved() const = 0;
    // While on, the saves above go through every step of a save, the new file written and
    // checked included, fail as the save would, and leave every file as it was: what a run that
    // saves nothing tells of its drawings.
    virtual void rehearseSaves(bool rehearse) = 0;
    // What the last save (or rehearsed save) left undone that the user should know of (a save
    // time that could not be stamped), one sentence each.
    virtual QStringList saveNotes() const { return {}; }
    virtual void close() = 0;
};

class Documents
{
public:
    virtual ~Documents() = default;
    // Opens the drawing at the full path; it becomes the active document.
    virtual Document &open(const QString &path) = 0;
};

class Application
{
public:
    virtual ~Application() = default;
    virtual QString name() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual Documents &documents() = 0;
    virtual Document &activeDocument() = 0;
    virtual void quit() = 0;
    // Seconds to wait after opening a document before walking it.
    virtual int settleSeconds() const = 0;
};

// Creates application objects for a ProgID, or reaches a running one.
class ApplicationFactory
{
public:
    virtual ~ApplicationFactory() = default;
    // A new application object that the caller owns and quits when done.
    virtual std::unique_ptr<Application> create(const QString &progId) = 0;
    // The running instance; throws a Failure when none runs.
    virtual std::unique_ptr<Application> attach(const QString &progId) = 0;
    // What lists the matches in drawings of the binary format, which this backend's
    // applications cannot change; none when they open such drawings themselves, or when it has
    // no reader for them.
    virtual const BinaryDrawingSearch *binaryDrawings() const { return nullptr; }
};

// Section, row and column of the text-edit lock cell.
inline constexpr int sectionObject = 1;
inline constexpr int rowLock = 15;
inline constexpr int cellLockTextEdit = 11;

} // namespace Automation
