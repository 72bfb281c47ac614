/*
 * Edits one text value inside a part's raw XML and keeps as many of the file's original bytes as
 * it can. readRaw decodes attribute bytes or character data the way they read back, and records
 * where the bytes of each UTF-16 unit begin. keepingBytes compares that reading with the new text,
 * copies the unchanged stretches byte for byte and escapes only the changed ones.
 * CellValue::element builds the replacement element from the element as first read: it rewrites a
 * literal F formula, then either the V attribute or the content. setText checks the text and hands
 * the result to the part as a splice over the element.
 */
#include "engine/direct/cellvalue.h"

#include "core/failure.h"
#include "engine/direct/textdiff.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

#include <QList>

#include <optional>
#include <vector>

namespace {

// A value as the file writes it: its characters decoded, and where each UTF-16 unit's
// character begins in the raw bytes.
struct RawValue
{
    QString shown;
    // Because the size is pushed at the end, starts has shown.size() + 1 entries, so starts[n]
    // also gives the end of the last unit.
    std::vector<qsizetype> starts; // one per unit, and the raw size at the end
    // Units marked here came from several bytes that stand for one character, so they cannot be
    // rebuilt from their own bytes alone.
    std::vector<bool> encoded; // the unit's character is a reference or a CR LF
};

// Reads raw bytes (markup-free character data or an attribute value) as the value's reader
// does: references decoded, CR LF and a lone CR read as LF. Nothing for bytes that hold markup
// or a reference it does not know.
std::optional<RawValue> readRaw(QByteArrayView raw)
{
    RawValue value;
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype begin = i;
        char32_t code = 0;
        bool encoded = false;
        // Markup inside the bytes means they are no plain value, so the caller falls back to
        // escaping the whole text.
        if (raw[i] == '<') {
            return std::nullopt;
        } else if (raw[i] == '&') {
            const qsizetype semicolon = raw.indexOf(';', i);
            // A reference longer than 12 bytes up to its ';' is refused rather than decoded.
            if (semicolon < 0 || semicolon - i > 12)
                return std::nullopt;
            const QByteArrayView reference = raw.sliced(i, semicolon + 1 - i);
            static const std::pair<const char *, char32_t> named[] = { { "&lt;", '<' },
                { "&gt;", '>' }, { "&amp;", '&' }, { "&apos;", '\'' }, { "&quot;", '"' } };
            for (const auto &[name, character] : named) {
                if (reference == name)
                    code = character;
            }
            if (code == 0 && reference.startsWith("&#")) {
                // Only a lowercase x marks hex: "&#x41;" slices "41" from position 3, length 6 - 4
                // = 2, while "&#65;" slices "65" from position 2, length 5 - 3 = 2.
                const bool hex = reference.size() > 3 && reference[2] == 'x';
                bool ok = false;
                code = reference.sliced(hex ? 3 : 2, reference.size() - (hex ? 4 : 3))
                           .toByteArray()
                           .toUInt(&ok, hex ? 16 : 10);
                // A zero or out-of-range code point is refused, just like an unknown named
                // reference, which leaves code at 0 below.
                if (!ok || code == 0 || code > 0x10FFFF)
                    return std::nullopt;
            }
            if (code == 0)
                return std::nullopt;
            i = semicolon + 1;
            encoded = true;
        } else {
            const auto lead = static_cast<unsigned char>(raw[i]);
            // The length comes from the lead byte and is clipped to the bytes left, so a truncated
            // sequence at the end still consumes only what exists.
            const qsizetype length = std::min(raw.size() - i,
                qsizetype(lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1));
            const QList<uint> decoded = QString::fromUtf8(raw.sliced(i, length)).toUcs4();
            // Bytes that decode to nothing are counted as U+FFFD, so every raw byte belongs to
            // some unit.
            code = decoded.isEmpty() ? 0xFFFD : decoded.front();
            i += length;
        }
        // A CR and the LF after it are one line break, however each is written.
        if (code == '\n' && !value.shown.isEmpty() && value.shown.back() == QLatin1Char('\r')) {
            // The LF is not added as a unit of its own; the CR's unit takes it, so for raw
            // "a\r\nb" shown is "a\nb" and starts is 0, 1, 3, 4.
            value.shown.back() = QLatin1Char('\n');
            value.encoded.back() = true;
            continue;
        }
        if (code == '\r')
            encoded = true;
        // A code point above U+FFFF gives two UTF-16 units, and both get the same start, so a
        // change to either one rewrites the whole character.
        const QString units = QString::fromUcs4(&code, 1);
        for (const QChar unit : units) {
            value.shown += unit;
            value.starts.push_back(begin);
            value.encoded.push_back(encoded);
        }
    }
    // Lone CRs are turned into LF only after the loop, since the merge above needs to see the CR
    // while the next character is read.
    for (QChar &unit : value.shown) {
        if (unit == QLatin1Char('\r'))
            unit = QLatin1Char('\n');
    }
    value.starts.push_back(raw.size());
    return value;
}

// The raw bytes of a value changed to text with only the changed characters written anew by
// escape: the others keep their bytes, references and line breaks as they were. Nothing when
// the raw bytes do not read as shown.
template<typename Escape>
std::optional<QByteArray> keepingBytes(
    QByteArrayView raw, const QString &shown, const QString &text, Escape escape)
{
    const std::optional<RawValue> value = readRaw(raw);
    // If the bytes do not read as the value known for this place, their offsets cannot be trusted,
    // so the caller escapes the whole text instead.
    if (!value || value->shown != shown)
        return std::nullopt;
    TextDiff::Anchors anchors;
    // Reference and line-break units are handed to the compare as fixed, because their bytes
    // cannot be split or partly reused.
    anchors.fixed = value->encoded;
    anchors.runStarts.assign(size_t(shown.size()) + 1, false);
    const auto units = [](const QString &s) {
        // The views borrow the two strings' storage, and both strings outlive the compare call.
        return std::u16string_view(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
    };
    QByteArray out;
    qsizetype kept = 0;
    for (const TextDiff::Hunk &hunk : TextDiff::compare(units(shown), units(text), anchors)) {
        // Raw bytes from the end of the last hunk up to this hunk's first old unit are copied
        // unchanged. For raw "a&amp;b" and a hunk that turns unit 2 into "c", this copies
        // "a&amp;", adds "c" and resumes at byte 7.
        out += raw.sliced(kept, value->starts[size_t(hunk.oldBegin)] - kept);
        out += escape(text.sliced(hunk.newBegin, hunk.newEnd - hunk.newBegin));
        kept = value->starts[size_t(hunk.oldEnd)];
    }
    // The tail after the last hunk is copied whole, starting from 0 when there were no hunks.
    out += raw.sliced(kept);
    return out;
}

} // namespace

// The current text starts as the value read from the file, so writing that same text back is a
// no-op.
CellValue::CellValue(QString name, XmlPart &part, const Place &place)
    : m_name(std::move(name))
    , m_part(&part)
    , m_place(place)
    , m_current(place.shown)
{ }

// With no part, m_part stays null: the value reports itself as inherited, and setText refuses it.
CellValue::CellValue(QString name, QString inheritedText)
    : m_name(std::move(name))
    , m_current(std::move(inheritedText))
{ }

QString CellValue::normalizedLineEnds(QString text)
{
    // CR LF has to be replaced before lone CRs, or "\r\n" would become two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<QString> CellValue::stringLiteral(const QString &formula)
{
    QString text = formula.trimmed();
    // Leading and trailing spaces and a leading "=" are ignored, so ="ab", "ab" and  = "ab"  all
    // give ab.
    if (text.startsWith(QLatin1Char('=')))
        text = text.mid(1).trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return std::nullopt;
    QString value;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        if (text.at(i) != QLatin1Char('"')) {
            value += text.at(i);
            continue;
        }
        // Inside the literal a quote only comes doubled; a single one ends it early, so the
        // formula is more than one literal.
        if (i + 1 >= text.size() - 1 || text.at(i + 1) != QLatin1Char('"'))
            return std::nullopt;
        value += QLatin1Char('"');
        ++i;
    }
    return value;
}

QString CellValue::stringFormula(const QString &text, const QString &like)
{
    QString literal = text;
    literal.replace(QLatin1Char('"'), QLatin1String("\"\""));
    // Only the old formula's leading "=" is copied: text a"b with like ="x" gives ="a""b".
    const bool equals = like.trimmed().startsWith(QLatin1Char('='));
    return (equals ? QStringLiteral("=\"") : QStringLiteral("\"")) + literal + QLatin1Char('"');
}

char CellValue::quoteOf(QByteArrayView tag, QByteArrayView attribute)
{
    const XmlScan::StartTag parsed = XmlScan::parseStartTag(tag);
    for (const XmlScan::Attribute &found : parsed.attributes) {
        if (found.name == attribute)
            return found.quote;
    }
    // With no attributes at all, a single quote is the default.
    return parsed.attributes.empty() ? '\'' : parsed.attributes.front().quote;
}

QByteArray CellValue::escapedAttribute(const QString &text, char quote)
{
    QByteArray result;
    const QByteArray utf8 = text.toUtf8();
    result.reserve(utf8.size());
    // The walk is over UTF-8 bytes; bytes of multibyte characters all have the high bit set, so
    // they never match a case and pass through.
    for (const char c : utf8) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '\'':
            // Only the quote that delimits the value needs a reference; the other one is written
            // as it is.
            result += quote == '\'' ? "&apos;" : "'";
            break;
        case '"':
            result += quote == '"' ? "&quot;" : "\"";
            break;
        case '\t':
            // Tab, LF and CR become references because XML normalizes literal whitespace in
            // attribute values to spaces, which would lose them.
            result += "&#9;";
            break;
        case '\n':
            result += "&#10;";
            break;
        case '\r':
            result += "&#13;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

QByteArray CellValue::escapedContent(const QString &text)
{
    // A literal CR in content would read back as LF, so it is written as a reference.
    return XmlScan::escapeText(text.toUtf8()).replace('\r', "&#13;");
}

QByteArray CellValue::element(const QString &text) const
{
    // Every write starts again from the element's bytes at m_place and from m_place.shown, not
    // from an earlier edit.
    const QByteArrayView bytes = m_part->slice(m_place.begin, m_place.end);
    const XmlScan::ElementSpan span = XmlScan::elementSpan(bytes, 0);
    QByteArray tag = bytes.first(span.startTagEnd).toByteArray();
    if (m_place.literalFormula) {
        const XmlScan::StartTag parsed = XmlScan::parseStartTag(tag);
        QString formula;
        for (const XmlScan::Attribute &attribute : parsed.attributes) {
            if (attribute.name == "F")
                formula = QString::fromUtf8(attribute.value);
        }
        tag = XmlScan::rewriteStartTag(tag, "F",
            escapedAttribute(stringFormula(text, formula), quoteOf(tag, "F")), {},
            span.selfClosing);
    }
    if (m_place.inAttribute) {
        const char quote = quoteOf(tag, "V");
        QByteArray value = escapedAttribute(text, quote);
        for (const XmlScan::Attribute &attribute :
            XmlScan::parseStartTag(bytes.first(span.startTagEnd)).attributes) {
            if (attribute.name != "V")
                continue;
            if (const std::optional<QByteArray> kept = keepingBytes(attribute.value, m_place.shown,
                    text, [quote](const QString &part) { return escapedAttribute(part, quote); }))
                value = *kept;
        }
        tag = XmlScan::rewriteStartTag(tag, "V", value, {}, span.selfClosing);
        // The content and end tag after the start tag are kept as they are.
        return tag + bytes.sliced(span.startTagEnd).toByteArray();
    }
    const XmlScan::StartTag parsed = XmlScan::parseStartTag(tag);
    if (span.selfClosing) {
        if (text.isEmpty())
            return tag;
        // A self-closing element that now gets text is rewritten so that content and an end tag
        // can follow.
        tag = XmlScan::rewriteStartTag(tag, {}, {}, {}, false);
    } else if (text.isEmpty()) {
        // An empty value removes all content but keeps the separate end tag.
        return tag + "</" + parsed.name.toByteArray() + '>';
    }
    QByteArray content = escapedContent(text);
    if (!span.selfClosing) {
        // Only an element that had content has old bytes that can be kept.
        if (const std::optional<QByteArray> kept
            = keepingBytes(bytes.sliced(span.startTagEnd, span.contentEnd - span.startTagEnd),
                m_place.shown, text, [](const QString &part) { return escapedContent(part); }))
            content = *kept;
    }
    return tag + content + "</" + parsed.name.toByteArray() + '>';
}

void CellValue::setText(const QString &text)
{
    if (!m_part) {
        throw Failure(QStringLiteral("The value of \"%1\" comes from the master and is left as it "
                                     "is.")
                          .arg(m_name));
    }
    // Writing the current text again changes nothing and does not run the written callback.
    if (text == m_current)
        return;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // These code units are not allowed in XML 1.0, so they are refused before anything is
        // written; tab, LF and CR are allowed.
        if ((code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE
            || code == 0xFFFF) {
            throw Failure(QStringLiteral("The new value of \"%1\" holds the character U+%2, which "
                                         "a drawing cannot store.")
                              .arg(m_name)
                              .arg(int(code), 4, 16, QLatin1Char('0')));
        }
    }
    // Going back to the value as read gives an empty splice list at the element's begin, not a
    // rewrite that matches it.
    if (text == m_place.shown)
        m_part->setSplices(m_place.begin, {});
    else
        m_part->setSplices(m_place.begin, { { m_place.begin, m_place.end, element(text) } });
    m_current = text;
    // The callback reports how many dependent values are still left, and valuesLeftToCompute
    // returns that count.
    if (m_show)
        m_leftToCompute = m_show(text);
}
