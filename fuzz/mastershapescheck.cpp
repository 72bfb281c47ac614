/*
 * Compares two readers of a master part: the quick pass in MasterShapes::scanPackagePart and an
 * index built from a parsed XML tree. Both indexes are rendered as text by describeMasterIndex, so
 * a difference in top-level order or in any shape field shows up as unequal strings. A part the
 * quick pass declines is not compared. A part it accepts but the parser refuses is reported as a
 * failure.
 */
#include "fuzz/mastershapescheck.h"

#include "core/failure.h"
#include "engine/direct/mastershapes.h"
#include "engine/direct/packagelockcellformat.h"
#include "engine/direct/xmlscan.h"

#include <map>

std::variant<DrawingFile::MasterIndex, QString> masterIndexByTree(const QByteArray &bytes)
{
    try {
        const XmlPart part(QStringLiteral("the master"), bytes, XmlPart::Tree::WithoutSectionRows);
        // Only the local name is compared, so a namespace prefix on the root does not matter.
        if (XmlScan::localNameOf(part.root().name()) != QByteArrayView("MasterContents"))
            return QStringLiteral("the part holds no master");
        const PackageLockCellFormat format;
        const pugi::xml_node shapes = part.child(part.root(), "Shapes");
        // A master without a Shapes child yields an empty index rather than a failure.
        return shapes ? MasterShapes::indexTree(part, shapes, format) : DrawingFile::MasterIndex();
    } catch (const Failure &failure) {
        return failure.description();
    }
}

namespace {

// Each field is set off by brackets or separators, so two shapes with different fields cannot
// produce the same text.
std::string describe(const DrawingFile::MasterShape &shape)
{
    std::string text = "text " + std::to_string(shape.hasText) + " ["
        + shape.textContent.toStdString() + "] prefix [" + shape.textPrefix.toStdString()
        + "] lock ";
    if (shape.lock) {
        text += "[" + shape.lock->value.toStdString() + "|" + shape.lock->formula.toStdString()
            + "|" + std::to_string(shape.lock->hasFormula) + "]";
    } else {
        text += "none";
    }
    return text + " members " + std::to_string(shape.hasMembers) + " data ["
        + shape.dataRows.toStdString() + "] user [" + shape.userRows.toStdString() + "]";
}

} // namespace

std::string describeMasterIndex(const DrawingFile::MasterIndex &index)
{
    std::string text = "top:";
    // Top-level ids keep their given order, so a difference in order between the two readers
    // counts.
    for (const std::string &id : index.topLevel)
        text += " " + id;
    // Copying into a std::map sorts the shapes by id, so the iteration order of byId cannot make
    // two equal indexes read differently.
    std::map<std::string, std::string> shapes;
    for (const auto &[id, shape] : index.byId)
        shapes[id] = describe(shape);
    for (const auto &[id, shape] : shapes)
        text += "\n" + id + ": " + shape;
    return text;
}

QString checkMasterShapes(const QByteArray &bytes)
{
    const std::optional<DrawingFile::MasterIndex> scanned = MasterShapes::scanPackagePart(bytes);
    // An empty result here means the input passes.
    if (!scanned)
        return {};
    const auto tree = masterIndexByTree(bytes);
    if (const QString *failure = std::get_if<QString>(&tree)) {
        return QStringLiteral("the quick pass read a part that the parser refuses: ") + *failure;
    }
    const std::string quick = describeMasterIndex(*scanned);
    const std::string parsed = describeMasterIndex(std::get<DrawingFile::MasterIndex>(tree));
    if (quick != parsed) {
        return QStringLiteral("the quick pass and the parser differ:\n%1\n-- the parser:\n%2")
            .arg(QString::fromStdString(quick), QString::fromStdString(parsed));
    }
    return {};
}
