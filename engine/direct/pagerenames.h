#pragma once

#include "engine/direct/pagereferences.h"
#include "engine/model/automation.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

class DrawingFile;
class XmlPart;

// The pages renamed in an open drawing, and what follows a page's name: the hyperlinks and
// formulas that name it by its name as the user sees it, the package's list of page names and
// the mark that the user chose the name. Every edit is made anew from the file's bytes for the
// names the pages have now, so renaming a page again, or back, leaves no trace of the earlier
// name.
class PageRenames
{
public:
    explicit PageRenames(DrawingFile &file);
    ~PageRenames();
    PageRenames(const PageRenames &) = delete;
    PageRenames &operator=(const PageRenames &) = delete;

    // The page's name as the user sees it now.
    QString name(int index) const;
    // Gives the page a new name and carries it to what named the old one; returns the values
    // it changed there. Throws a Failure, having changed nothing, when the name cannot be
    // stored or the drawing's cells cannot be read.
    std::vector<Automation::NameReference> rename(int index, const QString &name);
    // True when a hyperlink's SubAddress of text leads to a page of the drawing: it is a page's
    // name (as the file has it or renamed) or universal name, alone or before "/" and a shape.
    bool namesPage(const QString &text) const;
    // Throws a Failure naming the pages when the names would leave two pages of a kind named
    // alike or a renamed page without a name.
    void check() const;

private:
    struct Page
    {
        QString name; // as the file has it
        QString universalName;
        bool background = false;
    };
    // A cell that may name pages, in its part.
    struct Reference
    {
        XmlPart *part = nullptr;
        int page = 0;
        PageReferences::Cell cell;
    };
    struct CellState
    {
        QString value;
        std::optional<QString> formula;
        bool operator==(const CellState &) const = default;
    };
    // A page's name in the list of the package's application properties.
    struct ListedName
    {
        qsizetype begin = 0;
        qsizetype startTagEnd = 0;
        qsizetype end = 0;
        QString text;
    };

    void findReferences();
    void findListedNames();
    std::optional<QString> renamedByLocalName(const QString &name) const;
    CellState stateOf(const PageReferences::Cell &cell) const;
    void updateListedNames();

    DrawingFile &m_file;
    std::vector<Page> m_pages;
    std::map<int, QString> m_renamed; // by page, the renamed pages' names
    bool m_referencesFound = false;
    std::vector<Reference> m_references;
    XmlPart *m_properties = nullptr;
    std::vector<ListedName> m_listedNames;
};
