/*
 * Wraps one shape's element and keeps its pending edits beside what the file holds. The lock cell
 * and the text are read lazily on first use; the name needs no reading. Each setter compares the
 * new value with the file's own and drops the pending edit when they match, so the original bytes
 * come back unchanged. After every change update() builds the whole set of splices again, for the
 * start tag, the lock cell and the Text element, and hands them to the part. Text comes from the
 * shape's own Text child or, failing that, from its master's text.
 */
#include "engine/direct/shapeelement.h"

#include "core/failure.h"
#include "engine/direct/cellvalue.h"
#include "engine/direct/drawingfile.h"
#include "engine/direct/lockcellformat.h"
#include "engine/direct/shapefields.h"

#include <algorithm>
#include <array>

namespace {

// The value a constant formula stands for, or an empty array for anything else.
QByteArray constantValue(const QString &formula)
{
    // Spaces and one leading "=" are dropped, so " = true " reads as "1".
    QString text = formula.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1).trimmed();
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("1");
    if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("0");
    // A plain decimal number: sign, digits with at most one point, an optional exponent.
    bool ok = false;
    text.toDouble(&ok);
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('+')
            || c == QLatin1Char('-') || c == QLatin1Char('e') || c == QLatin1Char('E');
    });
    if (ok && plain && !text.isEmpty())
        return text.toLatin1();
    return {};
}

// The formula a cell holds: its own, or its value when it has none.
QString formulaOf(const LockCellFormat::Cell &cell)
{
    // The text "No Formula" counts as no formula at all, so the cell's value stands in for it.
    if (cell.hasFormula && cell.formula != QLatin1String("No Formula"))
        return cell.formula;
    return cell.value;
}

// A formula of "Inh" marks a cell whose value comes from the master.
bool isInherited(const LockCellFormat::Cell &cell)
{
    return cell.hasFormula && cell.formula == QLatin1String("Inh");
}

// Children before which a shape's own new Text goes.
constexpr std::array textFollowers
    = { "Data1", "Data2", "Data3", "ForeignData", "Foreign", "Shapes" };

} // namespace

ShapeElement::ShapeElement(DrawingFile &file, XmlPart &part, pugi::xml_node element)
    : m_file(file)
    , m_part(part)
    , m_element(element)
{ }

void ShapeElement::readLock()
{
    if (m_lockRead)
        return;
    const LockCellFormat &format = m_file.lockCellFormat();
    const std::optional<LockCellFormat::Cell> local = format.findLock(m_part, m_element);
    // Order of choice: the shape's own formula unless it is "Inh"; else the master's lock, taking
    // the master's value when that cell is itself inherited and its formula otherwise; else the
    // shape's own cached value; else "0".
    QString formula = QStringLiteral("0");
    if (local && !isInherited(*local)) {
        formula = formulaOf(*local);
    } else {
        std::optional<QString> inherited;
        const DrawingFile::MasterShape *master = m_file.masterShapeOf(m_part, m_element);
        if (master && master->lock)
            inherited = isInherited(*master->lock) ? master->lock->value : formulaOf(*master->lock);
        if (inherited)
            formula = *inherited;
        else if (local)
            formula = local->value;
    }
    // The guard test looks past spaces and a leading "=", so "=GUARD(1)" and "guard(0)" are both
    // guarded. m_originalFormula keeps the text exactly as chosen, for the restore comparison in
    // setLockFormula.
    QString bare = formula.trimmed();
    if (bare.startsWith(QLatin1Char('=')))
        bare = bare.mid(1).trimmed();
    m_originalFormula = formula;
    m_guarded = bare.startsWith(QLatin1String("GUARD("), Qt::CaseInsensitive);
    m_lockRead = true;
}

QString ShapeElement::lockFormula()
{
    readLock();
    // A pending formula wins over the one read from the file.
    return m_lockFormula ? *m_lockFormula : m_originalFormula;
}

void ShapeElement::setLockFormula(const QString &formula)
{
    readLock();
    // The equality test comes before the guard test, so writing back the original formula is
    // allowed even for a guarded cell; it only undoes a pending edit, calling update when there
    // was one.
    if (formula == m_originalFormula) {
        if (m_lockFormula) {
            m_lockFormula.reset();
            m_lockValue.clear();
            update();
        }
        return;
    }
    if (m_guarded) {
        throw Failure(QStringLiteral("The text-edit lock of this shape is guarded by its formula "
                                     "%1 and cannot be changed.")
                          .arg(m_originalFormula));
    }
    // The formula must be a constant. Its value, such as "1" for "=TRUE", is what the lock splice
    // writes, while m_lockFormula keeps the text for lockFormula.
    const QByteArray value = constantValue(formula);
    if (value.isEmpty()) {
        throw Failure(QStringLiteral("The text-edit lock can be set only to a number, TRUE or "
                                     "FALSE, not to the formula \"%1\".")
                          .arg(formula));
    }
    m_lockFormula = formula;
    m_lockValue = value;
    update();
}

void ShapeElement::readText()
{
    if (m_textRead)
        return;
    // Read once: the own Text child's content bytes, else the master's text when it has one; a
    // shape with neither keeps an empty default m_originalText.
    m_textNode = m_part.child(m_element, "Text");
    QByteArray content;
    bool inherited = false;
    bool hasText = false;
    if (m_textNode) {
        const XmlScan::ElementSpan where = m_part.span(m_textNode);
        content = m_part.slice(where.startTagEnd, where.contentEnd).toByteArray();
        m_sourcePrefix = XmlScan::prefixOf(m_textNode.name()).toByteArray();
        hasText = true;
    } else if (const DrawingFile::MasterShape *master = m_file.masterShapeOf(m_part, m_element);
               master && master->hasText) {
        content = master->textContent;
        m_sourcePrefix = master->textPrefix;
        inherited = true;
        hasText = true;
    }
    if (hasText) {
        try {
            // Master text is parsed with opaque fields, each shown as one object character, since
            // the file holds no field values for this shape. A parse failure is rethrown with the
            // file's unreadable message and leaves m_textRead false, so the next call reads again.
            m_originalText = TextContent::parse(content, m_sourcePrefix, inherited);
        } catch (const Failure &failure) {
            throw Failure(m_file.unreadableMessage(failure.description()));
        }
    }
    m_textRead = true;
}

QString ShapeElement::text()
{
    readText();
    return m_text ? m_text->text() : m_originalText.text();
}

void ShapeElement::setText(const QString &text, const std::vector<ReplacedSpan> *spans)
{
    readText();
    // The edit starts from the pending text if there is one, else from the file's;
    // TextContent::setText returns false when text equals what it already shows.
    TextContent next = m_text ? *m_text : m_originalText;
    if (!next.setText(text, spans))
        return;
    // Back at the text the file holds: the file's own runs, fields and bytes come back too.
    if (m_originalText.shows(text))
        m_text.reset();
    else
        m_text = std::move(next);
    update();
}

int ShapeElement::showInFields(const QString &reference, const QString &value)
{
    const std::vector<ShapeFields::Field> fields
        = ShapeFields::showing(m_part, m_element, reference);
    readText();
    TextContent next = m_text ? *m_text : m_originalText;
    bool textChanged = false;
    // Each row whose value formula is exactly the reference gets the new value in its cell; only a
    // shape with its own Text element also has the matching field markers of its text updated.
    for (const ShapeFields::Field &field : fields) {
        CellValue(reference, m_part, field.value).setText(value);
        // A text that comes from the master shows the master's fields, which the file holds no
        // value of for this shape.
        if (m_textNode)
            textChanged = next.setFieldValue(field.index, value) || textChanged;
    }
    if (textChanged) {
        m_text = std::move(next);
        update();
    }
    // The fields' own value formulas are among those formulasUsing counts, since each is the bare
    // reference, so they are subtracted: with two fields showing Prop.Cost and one other formula
    // Prop.Cost*2, the count is 3 and 1 is returned.
    return ShapeFields::formulasUsing(m_part, m_element, reference) - int(fields.size());
}

bool ShapeElement::textIsInherited()
{
    readText();
    // Inherited only while the shape has no Text element and no pending text, and the master's
    // text is not empty; the first setText that keeps a change ends it.
    return !m_textNode && !m_text && !m_originalText.isEmpty();
}

QByteArray ShapeElement::textElement(const QByteArray &content) const
{
    if (m_textNode) {
        const XmlScan::ElementSpan where = m_part.span(m_textNode);
        const QByteArrayView tag = m_part.slice(where.begin, where.startTagEnd);
        const XmlScan::StartTag parsed = XmlScan::parseStartTag(tag);
        // An existing Text element keeps its own start tag, attributes and quoting included, cut
        // where it closes; empty content makes it self-closing.
        const QByteArray head = tag.first(parsed.closeBegin).toByteArray();
        if (content.isEmpty())
            return head + "/>";
        return head + '>' + content + "</" + QByteArray(m_textNode.name()) + '>';
    }
    // A new Text element takes the shape element's prefix, so it is in the same namespace as the
    // shape.
    const QByteArray name = XmlScan::prefixOf(m_element.name()).toByteArray() + "Text";
    if (content.isEmpty())
        return '<' + name + "/>";
    return '<' + name + '>' + content + "</" + name + '>';
}

qsizetype ShapeElement::textInsertPosition() const
{
    // The first child of the shape that is any follower wins, whatever the follower's place in the
    // list; with none, the text goes at the end of the shape's content.
    for (pugi::xml_node child : m_element.children()) {
        for (const char *name : textFollowers) {
            if (m_part.is(child, name))
                return m_part.span(child).begin;
        }
    }
    return m_part.span(m_element).contentEnd;
}

std::optional<QString> ShapeElement::fileName() const
{
    // Name is tried before NameU; an attribute that is present but empty still yields an empty
    // name.
    for (const char *attribute : { "Name", "NameU" }) {
        if (const pugi::xml_attribute name = m_element.attribute(attribute))
            return QString::fromUtf8(name.value());
    }
    return std::nullopt;
}

QString ShapeElement::name() const
{
    return m_name ? *m_name : fileName().value_or(QString());
}

void ShapeElement::setName(const QString &name)
{
    // Every character below U+0020, tab and line breaks included, and U+FFFE and U+FFFF are
    // refused before anything changes; a tab gives "U+0009" in the message.
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            throw Failure(QStringLiteral("A shape name cannot hold the character U+%1.")
                              .arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
        }
    }
    // A name equal to the file's clears the pending one; for a shape with neither Name nor NameU,
    // any name, even an empty one, stays pending.
    if (name == fileName())
        m_name.reset();
    else
        m_name = name;
    update();
}

void ShapeElement::update()
{
    std::optional<QByteArray> textBytes;
    if (m_text) {
        // The text is written in the prefix of the Text element it replaces, or of the shape for a
        // new one; its line end is the one its own bytes use, else the part's.
        const QByteArray prefix = m_textNode ? XmlScan::prefixOf(m_textNode.name()).toByteArray()
                                             : XmlScan::prefixOf(m_element.name()).toByteArray();
        QByteArray lineEnd = m_text->lineEnd();
        if (lineEnd.isEmpty())
            lineEnd = m_part.lineEnd(prefix);
        const QByteArray content = m_text->serialize(prefix, lineEnd);
        // Text that came back to what the file held is no edit at all.
        if (content != m_originalText.serialize(prefix, lineEnd))
            textBytes = textElement(content);
    }

    std::vector<Splice> splices;
    // Only the start tag: a shape written as <Shape .../> ends with it, and any other's
    // content is never rescanned for an edit.
    const XmlScan::ElementSpan shape = m_part.startTag(m_element);
    const bool lockEdit = m_lockFormula.has_value();
    // A new name is written into the start tag, which the edits below then start from.
    QByteArray startTag = m_part.slice(shape.begin, shape.startTagEnd).toByteArray();
    if (m_name) {
        startTag = XmlScan::rewriteStartTag(startTag, "Name",
            CellValue::escapedAttribute(*m_name, CellValue::quoteOf(startTag, "Name")), {},
            shape.selfClosing);
    }
    // Only a lock edit or new text needs children; a self-closing shape that is only renamed keeps
    // its self-closing start tag, rewritten in the else branch.
    if (shape.selfClosing && (lockEdit || textBytes)) {
        // A shape written as <Shape .../> is opened to hold its new children.
        const QByteArray open = XmlScan::rewriteStartTag(startTag, {}, {}, {}, false);
        QByteArray element = open;
        if (lockEdit) {
            // The lock cell is written new, in the shape's prefix and quote character, before the
            // text element.
            element += m_file.lockCellFormat().newLock(
                XmlScan::prefixOf(m_element.name()).toByteArray(), m_part.quoteOf(m_element),
                m_lockValue);
        }
        if (textBytes)
            element += *textBytes;
        element += "</" + QByteArray(m_element.name()) + '>';
        // One splice replaces the whole self-closing element, from its begin to its end.
        splices.push_back({ shape.begin, shape.end, element, Splice::LockCell });
    } else {
        if (m_name)
            splices.push_back({ shape.begin, shape.startTagEnd, startTag, Splice::LockCell });
        // With a lock edit, the lock cell format decides where and how the value goes in.
        if (lockEdit)
            splices.push_back(m_file.lockCellFormat().lockSplice(m_part, m_element, m_lockValue));
        if (textBytes) {
            if (m_textNode) {
                const XmlScan::ElementSpan where = m_part.span(m_textNode);
                splices.push_back({ where.begin, where.end, *textBytes, Splice::Text });
            } else {
                // A shape with no Text element of its own gets one inserted before its first
                // follower child.
                const qsizetype at = textInsertPosition();
                splices.push_back({ at, at, *textBytes, Splice::Text });
            }
        }
    }
    // The part receives every splice this shape needs now, built here from the pending state,
    // together with the shape's start offset; an edit that was undone simply has no splice in the
    // vector.
    m_part.setSplices(shape.begin, std::move(splices));
}
