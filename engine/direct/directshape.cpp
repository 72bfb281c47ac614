/*
 * Presents one shape element of a page part: its member shapes, the one lock cell the engine
 * offers, its text, its cell values, its links and its name. The element wrapper is passed to the
 * lock and text objects, which work through it. Member shapes, cell collections, links and the
 * name value are each created on first request and kept, and each holds references back into this
 * shape or its file.
 */
#include "engine/direct/directshape.h"

#include "core/failure.h"
#include "engine/direct/directshapes.h"
#include "engine/direct/directtextvalues.h"
#include "engine/direct/drawingfile.h"
#include "engine/direct/pagerenames.h"
#include "engine/direct/shapecellvalues.h"

#include <cstring>

// The shape's name as a value: what the user sees (Name) changes, the universal name stays.
class DirectShape::NameValue final : public Automation::TextValue
{
public:
    // It keeps a reference to the shape's element wrapper, so it cannot outlive the DirectShape
    // that owns it.
    explicit NameValue(ShapeElement &element)
        : m_element(element)
    { }
    QString name() const override { return {}; }
    QString text() const override { return m_element.name(); }
    bool isInherited() const override { return false; }
    // Writing goes straight to the element's name; there is no inherited case to refuse.
    void setText(const QString &text) override { m_element.setName(text); }

private:
    ShapeElement &m_element;
};

DirectShape::DirectShape(DrawingFile &file, XmlPart &part, pugi::xml_node element, int depth)
    : m_file(file)
    , m_depth(depth)
    , m_element(file, part, element)
    , m_lock(m_element)
    , m_text(m_element)
{ }

DirectShape::~DirectShape() = default;

Automation::Shapes &DirectShape::shapes()
{
    if (!m_members) {
        XmlPart &part = m_element.part();
        const pugi::xml_node container = part.child(m_element.element(), "Shapes");
        // Members that only the master lists have no element to hold their lock or text. A
        // shape that says it is no group has none, whatever its master is.
        const char *type = m_element.element().attribute("Type").value();
        // A missing Type attribute reads as an empty string and counts as a possible group, just
        // like Group.
        const bool mayBeGroup = *type == '\0' || std::strcmp(type, "Group") == 0;
        // The depth limit applies only when the container really holds a Shape child; an empty
        // container at the limit still gives an empty collection.
        if (container && m_depth >= maximumDepth && part.child(container, "Shape")) {
            throw Failure(QStringLiteral("\"%1\": the groups in it are nested more than %2 levels "
                                         "deep (in the shape %3); the shapes below that level "
                                         "are left as they are.")
                              .arg(m_file.fileName())
                              .arg(maximumDepth)
                              .arg(QString::fromUtf8(m_element.element().attribute("ID").value())),
                FailureKind::Limit);
        }
        // With no Shapes container, the file lists no members. If the master has some, edits to
        // them could not be stored, so this fails instead of giving an empty list.
        if (!container && mayBeGroup && m_file.masterHasMembers(part, m_element.element())) {
            throw Failure(
                QStringLiteral("\"%1\": the shape %2 is an instance whose member shapes the file "
                               "does not list, so they cannot be changed.")
                    .arg(m_file.fileName(),
                        QString::fromUtf8(m_element.element().attribute("ID").value())));
        }
        // The container is null here when the shape lists no members and none are missing; the
        // members sit one level deeper than this shape.
        m_members = std::make_unique<DirectShapes>(m_file, &part, container, m_depth + 1);
    }
    return *m_members;
}

Automation::Cell &DirectShape::cellsSRC(int section, int row, int column)
{
    // Only this exact section, row and column are accepted; any other cell throws with the numbers
    // asked for.
    if (section != Automation::sectionObject || row != Automation::rowLock
        || column != Automation::cellLockTextEdit) {
        throw Failure(QStringLiteral("The built-in engine offers only the text-edit lock cell "
                                     "(section 1, row 15, column 11), not section %1, row %2, "
                                     "column %3.")
                          .arg(section)
                          .arg(row)
                          .arg(column));
    }
    return m_lock;
}

Automation::Characters &DirectShape::characters()
{
    return m_text;
}

int DirectShape::id() const
{
    // A missing or non-numeric ID reads as 0.
    return QByteArray(m_element.element().attribute("ID").value()).toInt();
}

QString DirectShape::name() const
{
    // Without a name of its own, the shape is called Sheet. followed by its ID, so ID 12 gives
    // Sheet.12.
    return m_element.fileName().value_or(QStringLiteral("Sheet.%1").arg(id()));
}

Automation::TextValues &DirectShape::textCells(Automation::CellRows rows)
{
    std::unique_ptr<DirectTextValues> &values
        = rows == Automation::CellRows::ShapeData ? m_dataCells : m_userCells;
    if (!values) {
        std::vector<std::unique_ptr<CellValue>> cells
            = ShapeCellValues::read(m_file, m_element.part(), m_element.element(), rows);
        const QString section = rows == Automation::CellRows::ShapeData ? QStringLiteral("Prop.")
                                                                        : QStringLiteral("User.");
        for (const std::unique_ptr<CellValue> &cell : cells) {
            // For a row named Cost in shape data, the callback shows the new text wherever
            // Prop.Cost appears in the shape's fields. It captures this, so it depends on the
            // shape staying alive.
            cell->whenWritten([this, reference = section + cell->name()](const QString &text) {
                return m_element.showInFields(reference, text);
            });
        }
        values = std::make_unique<DirectTextValues>(std::move(cells));
    }
    return *values;
}

Automation::TextValues &DirectShape::links()
{
    if (!m_links) {
        const PageRenames &pages = m_file.pageRenames();
        m_links = std::make_unique<DirectTextValues>(
            ShapeCellValues::readLinks(m_file, m_element.part(), m_element.element(),
                [&pages](const QString &text) { return pages.namesPage(text); }));
    }
    return *m_links;
}

Automation::TextValue *DirectShape::nameValue()
{
    // A shape without a name of its own is known by its ID, which no replacement reaches.
    if (!m_element.fileName())
        return nullptr;
    // The value is created once and reused, so every caller gets the same object.
    if (!m_name)
        m_name = std::make_unique<NameValue>(m_element);
    return m_name.get();
}
