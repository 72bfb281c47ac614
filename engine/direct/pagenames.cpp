/*
 * Reads and writes a page's visible name directly in the start tag of its page entry, recording
 * the change as a splice on the part that holds the entry. The name is checked character by
 * character before anything is written. A name equal to the stored one clears the splices keyed at
 * the entry. Any other name replaces the start tag with one carrying the new Name, and the
 * custom-name mark where the entry asks for it.
 */
#include "engine/direct/pagenames.h"

#include "core/failure.h"
#include "engine/direct/cellvalue.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

namespace {

// The start tag marking the name as the user's: IsCustomName='1', beside the name where Visio
// writes it.
QByteArray withCustomNameMark(const QByteArray &tag, bool selfClosing)
{
    // An existing IsCustomName is set to 1 in place. Otherwise the mark goes right after the Name
    // attribute, using Name's quote character. With no Name attribute, the tag comes back
    // unchanged.
    const XmlScan::StartTag parsed = XmlScan::parseStartTag(tag);
    for (const XmlScan::Attribute &attribute : parsed.attributes) {
        if (attribute.name == "IsCustomName")
            return XmlScan::rewriteStartTag(tag, "IsCustomName", "1", {}, selfClosing);
    }
    for (const XmlScan::Attribute &attribute : parsed.attributes) {
        if (attribute.name == "Name") {
            return tag.first(attribute.end) + " IsCustomName=" + attribute.quote + '1'
                + attribute.quote + tag.sliced(attribute.end);
        }
    }
    return tag;
}

} // namespace

namespace PageNames {

QString read(const DrawingFile::PageEntry &page)
{
    if (!page.part || !page.element)
        return {};
    // A present Name wins even when it is empty. NameU is used only when Name is absent
    // altogether.
    const pugi::xml_attribute local = page.element.attribute("Name");
    return CellValue::normalizedLineEnds(
        QString::fromUtf8(local ? local.value() : page.element.attribute("NameU").value()));
}

void write(const DrawingFile::PageEntry &page, const QString &name)
{
    if (!page.part || !page.element)
        throw Failure(QStringLiteral("The page has no entry that holds its name."));
    for (const QChar c : name) {
        // Every control character below U+0020 is refused, as are U+FFFE and U+FFFF. For example,
        // a tab gives the message "U+0009".
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            throw Failure(QStringLiteral("A page name cannot hold the character U+%1.")
                              .arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
        }
    }
    const XmlScan::ElementSpan span = page.part->span(page.element);
    // read goes by the parsed entry, so this compares with the name the file holds. Renaming back
    // drops the pending splice rather than writing an identical tag.
    if (name == read(page)) {
        page.part->setSplices(span.begin, {});
        return;
    }
    const QByteArrayView original = page.part->slice(span.begin, span.startTagEnd);
    QByteArray tag = XmlScan::rewriteStartTag(original, "Name",
        CellValue::escapedAttribute(name, CellValue::quoteOf(original, "Name")), {},
        span.selfClosing);
    if (page.marksCustomName)
        tag = withCustomNameMark(tag, span.selfClosing);
    // The splice is set under the entry's start offset, the same key that the rename-back case
    // clears.
    page.part->setSplices(span.begin, { { span.begin, span.startTagEnd, tag } });
}

} // namespace PageNames
