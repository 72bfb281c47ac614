#include "engine/direct/cellvalue.h"

#include "core/failure.h"
#include "engine/direct/xmlpart.h"
#include "engine/direct/xmlscan.h"

CellValue::CellValue(QString name, XmlPart &part, const Place &place)
    : m_name(std::move(name))
    , m_part(&part)
    , m_place(place)
    , m_current(place.shown)
{ }

CellValue::CellValue(QString name, QString inheritedText)
    : m_name(std::move(name))
    , m_current(std::move(inheritedText))
{ }

QString CellValue::normalizedLineEnds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<QString> CellValue::stringLiteral(const QString &formula)
{
    QString text = formula.trimmed();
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
    return parsed.attributes.empty() ? '\'' : parsed.attributes.front().quote;
}

QByteArray CellValue::escapedAttribute(const QString &text, char quote)
{
    QByteArray result;
    const QByteArray utf8 = text.toUtf8();
    result.reserve(utf8.size());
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
            result += quote == '\'' ? "&apos;" : "'";
            break;
        case '"':
            result += quote == '"' ? "&quot;" : "\"";
            break;
        case '\t':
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
    return XmlScan::escapeText(text.toUtf8()).replace('\r', "&#13;");
}

QByteArray CellValue::element(const QString &text) const
{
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
        tag = XmlScan::rewriteStartTag(
            tag, "V", escapedAttribute(text, quoteOf(tag, "V")), {}, span.selfClosing);
        return tag + bytes.sliced(span.startTagEnd).toByteArray();
    }
    const XmlScan::StartTag parsed = XmlScan::parseStartTag(tag);
    if (span.selfClosing) {
        if (text.isEmpty())
            return tag;
        tag = XmlScan::rewriteStartTag(tag, {}, {}, {}, false);
    } else if (text.isEmpty()) {
        return tag + "</" + parsed.name.toByteArray() + '>';
    }
    return tag + escapedContent(text) + "</" + parsed.name.toByteArray() + '>';
}

void CellValue::setText(const QString &text)
{
    if (!m_part) {
        throw Failure(QStringLiteral("The value of \"%1\" comes from the master and is left as it "
                                     "is.")
                          .arg(m_name));
    }
    if (text == m_current)
        return;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE
            || code == 0xFFFF) {
            throw Failure(QStringLiteral("The new value of \"%1\" holds the character U+%2, which "
                                         "a drawing cannot store.")
                              .arg(m_name)
                              .arg(int(code), 4, 16, QLatin1Char('0')));
        }
    }
    if (text == m_place.shown)
        m_part->setSplices(m_place.begin, {});
    else
        m_part->setSplices(m_place.begin, { { m_place.begin, m_place.end, element(text) } });
    m_current = text;
    if (m_show)
        m_leftToCompute = m_show(text);
}
