/*
 * Holds the markup that both writers share: escaping of text for attributes and character data,
 * number and unit conversion for cell values, a shape's Text element, and the list of fonts with
 * the extra attributes of a few known fonts. The functions keep no state apart from the constant
 * font table. fontsOf walks the masters, then the pages, recursing into group members, so fonts
 * come in order of first use.
 */
#include "tools/drawinggen/markup.h"

#include <algorithm>
#include <functional>
#include <map>

namespace DrawingGenerator::Markup {

QByteArray declaration()
{
    return "<?xml version='1.0' encoding='utf-8' ?>\r\n";
}

QByteArray escaped(const QString &text)
{
    return escaped(text.toUtf8());
}

QByteArray escaped(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    // The input is UTF-8, where every byte of a multibyte character is 0x80 or above, so only the
    // four ASCII characters are replaced. The double quote stays as it is because attributes are
    // written in single quotes.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray escapedWithReferences(const QString &text)
{
    // Escaping comes first so that the & of the references added here is not escaped again. For
    // example, say "hi" followed by LF becomes say &quot;hi&quot;&#xA;.
    return escaped(text).replace('"', "&quot;").replace('\r', "&#xD;").replace('\n', "&#xA;");
}

QByteArray number(double value)
{
    // Up to sixteen significant digits in 'g' form with no trailing zeros: 72.0 is written 72 and
    // 0.125 as 0.125.
    return QByteArray::number(value, 'g', 16);
}

double inchesOfPoints(double points)
{
    // For example, 72 points is 1 inch and 9 points is 0.125.
    return points / 72.0;
}

QByteArray textElement(const std::vector<TextPiece> &pieces)
{
    QByteArray xml = "<Text>";
    // -1 differs from any format index a piece carries unless that index is itself -1, so the
    // first piece opens with a cp marker. For pieces with formats 0, 0, 1 the markers are cp 0
    // before the first piece and cp 1 before the third.
    int format = -1;
    for (const TextPiece &piece : pieces) {
        if (piece.format != format) {
            xml += "<cp IX='" + QByteArray::number(piece.format) + "'/>";
            format = piece.format;
        }
        // A paragraph break is CR LF inside Text, as Visio writes it.
        const QByteArray characters = escaped(piece.text).replace("\n", "\r\n");
        // A field index of 0 or more wraps the characters in fld, and a negative one writes them
        // bare.
        if (piece.field >= 0)
            xml += "<fld IX='" + QByteArray::number(piece.field) + "'>" + characters + "</fld>";
        else
            xml += characters;
    }
    // Every text Visio writes ends with one paragraph mark; an empty one has none.
    if (!pieces.empty())
        xml += "\r\n";
    return xml + "</Text>";
}

QByteArray defaultFont()
{
    return "Arial";
}

std::vector<QByteArray> fontsOf(const Drawing &drawing)
{
    std::vector<QByteArray> fonts = { defaultFont() };
    // Held in a std::function so the lambda can call itself for the members of a group, at any
    // depth.
    const std::function<void(const Shape &)> collect = [&](const Shape &shape) {
        for (const CharacterFormat &format : shape.formats) {
            if (std::find(fonts.begin(), fonts.end(), format.font) == fonts.end())
                fonts.push_back(format.font);
        }
        for (const Shape &member : shape.members)
            collect(member);
    };
    for (const Master &master : drawing.masters)
        collect(master.shape);
    for (const Page &page : drawing.pages) {
        for (const Shape &shape : page.shapes)
            collect(shape);
    }
    return fonts;
}

FontFace fontFace(const QByteArray &font)
{
    static const std::map<QByteArray, FontFace> known = {
        { "Arial",
            { "-536859905 -1073711037 9 0", "1073742335 -65536", "2 11 6 4 2 2 2 2 2 4", "325" } },
        { "Times New Roman",
            { "-536859905 -1073711039 9 0", "1073742335 -65536", "2 2 6 3 5 4 5 2 3 4", "325" } },
        { "Calibri",
            { "-536870145 1073786111 1 0", "536871327 0", "2 15 5 2 2 2 4 3 2 4", "261" } },
    };
    const auto it = known.find(font);
    // Returns an empty FontFace for an unknown font, and documentPart treats the empty panose as
    // the sign to write the name alone.
    return it == known.end() ? FontFace() : it->second;
}

} // namespace DrawingGenerator::Markup
