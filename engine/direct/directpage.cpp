/*
 * Gives one page of a drawing, found by its index, its shapes, name, comments and cell values. The
 * collections are read from the file on first request and then cached. Reading and changing the
 * name go to the file's page-rename bookkeeping on each call.
 */
#include "engine/direct/directpage.h"

#include "engine/direct/directshapes.h"
#include "engine/direct/directtextvalues.h"
#include "engine/direct/drawingfile.h"
#include "engine/direct/pagecomments.h"
#include "engine/direct/pagerenames.h"
#include "engine/direct/shapecellvalues.h"
#include "engine/direct/xmlpart.h"

DirectPage::DirectPage(DrawingFile &file, int index)
    : m_file(file)
    , m_index(index)
{ }

DirectPage::~DirectPage() = default;

Automation::Shapes &DirectPage::shapes()
{
    if (!m_shapes) {
        const DrawingFile::ShapeList list = m_file.pageShapes(m_index);
        // Shapes directly on the page are given depth 1; each group's members are one level
        // deeper.
        m_shapes = std::make_unique<DirectShapes>(m_file, list.part, list.container, 1);
    }
    return *m_shapes;
}

QString DirectPage::name() const
{
    return m_file.pageRenames().name(m_index);
}

std::vector<Automation::NameReference> DirectPage::setName(const QString &name)
{
    return m_file.pageRenames().rename(m_index, name);
}

Automation::TextValues &DirectPage::comments()
{
    if (!m_comments)
        m_comments = std::make_unique<DirectTextValues>(PageComments::read(m_file, m_index));
    return *m_comments;
}

Automation::TextValues &DirectPage::textCells(Automation::CellRows rows)
{
    std::unique_ptr<DirectTextValues> &values
        = rows == Automation::CellRows::ShapeData ? m_dataCells : m_userCells;
    if (!values) {
        std::vector<std::unique_ptr<CellValue>> found;
        const DrawingFile::PageEntry entry = m_file.pageEntry(m_index);
        // A page entry with no part, or an entry without a PageSheet, gives an empty collection
        // rather than a failure.
        if (entry.part) {
            if (const pugi::xml_node sheet = entry.part->child(entry.element, "PageSheet"))
                found = ShapeCellValues::read(m_file, *entry.part, sheet, rows);
        }
        values = std::make_unique<DirectTextValues>(std::move(found));
    }
    return *values;
}
