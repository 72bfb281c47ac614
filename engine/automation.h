#pragma once

#include <QString>

#include <memory>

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
};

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
};

class Page
{
public:
    virtual ~Page() = default;
    virtual Shapes &shapes() = 0;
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
    // Writes the document to the path, replacing any file there.
    virtual void saveAs(const QString &path) = 0;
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
};

// Section, row and column of the text-edit lock cell.
inline constexpr int sectionObject = 1;
inline constexpr int rowLock = 15;
inline constexpr int cellLockTextEdit = 11;

} // namespace Automation
