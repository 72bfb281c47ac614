/*
 * Collects a page's review comments as editable CellValue objects from the part the drawing names
 * for comments. When that part is the page entry's own part, the Comment cells of live Annotation
 * rows in the page's sheet are read. Otherwise the CommentList entries whose PageID matches the
 * page's ID are read. Each value records its element's byte span, so that an edit can splice the
 * part's bytes.
 */
#include "engine/direct/pagecomments.h"

#include "engine/direct/drawingfile.h"
#include "engine/direct/xmlpart.h"

#include <cstring>

namespace {

// Only element children count, not text or other node kinds.
bool hasChildElements(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element)
            return true;
    }
    return false;
}

// The span runs from the start tag through the end tag. child_value yields only the first text
// child, which is why callers skip elements that hold child elements.
CellValue::Place contentPlace(const XmlPart &part, pugi::xml_node element)
{
    const XmlScan::ElementSpan span = part.span(element);
    CellValue::Place place;
    place.begin = span.begin;
    place.end = span.end;
    place.shown = CellValue::normalizedLineEnds(QString::fromUtf8(element.child_value()));
    return place;
}

} // namespace

namespace PageComments {

std::vector<std::unique_ptr<CellValue>> read(DrawingFile &file, int pageIndex)
{
    std::vector<std::unique_ptr<CellValue>> values;
    const DrawingFile::PageEntry page = file.pageEntry(pageIndex);
    XmlPart *part = file.commentsPart();
    if (!part || !page.part)
        return values;

    // The comments part is the page entry's part, so comments sit in the page's sheet as
    // Annotation rows.
    if (part == page.part) {
        const pugi::xml_node sheet = part->child(page.element, "PageSheet");
        for (pugi::xml_node row : sheet.children()) {
            if (!part->is(row, "Annotation") || std::strcmp(row.attribute("Del").value(), "1") == 0)
                continue;
            const pugi::xml_node comment = part->child(row, "Comment");
            // A Comment with nested elements or an Err mark has no single text value to edit, so
            // it is skipped.
            if (!comment || hasChildElements(comment) || comment.attribute("Err"))
                continue;
            CellValue::Place place = contentPlace(*part, comment);
            const pugi::xml_attribute formula = comment.attribute("F");
            // An inherited value is built from its shown text alone, without the part or a place
            // to edit.
            if (formula && std::strcmp(formula.value(), "Inh") == 0) {
                values.push_back(std::make_unique<CellValue>(QString(), place.shown));
                continue;
            }
            if (formula) {
                // Only a formula that is a plain string literal is kept, and it is marked so the
                // literal goes with the value. A Comment with any other formula is skipped.
                if (!CellValue::stringLiteral(QString::fromUtf8(formula.value())))
                    continue;
                place.literalFormula = true;
            }
            values.push_back(std::make_unique<CellValue>(QString(), *part, place));
        }
        return values;
    }

    // Entries belong to the page when their PageID equals the page element's ID, compared byte for
    // byte.
    const QByteArray pageId = page.element.attribute("ID").value();
    const pugi::xml_node list = part->child(part->root(), "CommentList");
    for (pugi::xml_node entry : list.children()) {
        if (!part->is(entry, "CommentEntry") || hasChildElements(entry))
            continue;
        if (QByteArrayView(entry.attribute("PageID").value()) != pageId)
            continue;
        values.push_back(std::make_unique<CellValue>(QString(), *part, contentPlace(*part, entry)));
    }
    return values;
}

} // namespace PageComments
