/*
 * Splits the content of a Text element into tokens: stretches of characters, run markers (cp, pp,
 * tp), fields, and other markup such as comments. Each token has a byte range, either in the
 * file's bytes or, for characters not copied from them, in m_added, and a width in UTF-16 units of
 * the text it shows. visible and forEachUnit turn the tokens into the text the user sees. setText
 * compares a new text with it, turns fields a change touches into characters and cuts character
 * stretches at the change edges, and apply then rebuilds the tokens around the changes. serialize
 * copies the bytes of every untouched token and writes only what changed, while the line break
 * ending the text is held apart as a final paragraph mark that is never shown.
 */
#include "engine/direct/textcontent.h"

#include "core/failure.h"
#include "engine/direct/textdiff.h"
#include "engine/direct/xmlscan.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t objectCharacter = 0xFFFC;

// Decodes the code point at i; a byte that starts no valid sequence reads as U+FFFD alone.
int decodeUtf8(QByteArrayView bytes, qsizetype i, char32_t *code)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        *code = replacementCharacter;
        return 1;
    }
    // A sequence cut off by the end of the view reads as U+FFFD for its lead byte only; the bytes
    // after it are read again as leads.
    if (i + length > bytes.size()) {
        *code = replacementCharacter;
        return 1;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) {
            *code = replacementCharacter;
            return 1;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // smallest[length] is the lowest code a sequence of that length may hold, so an overlong form
    // such as C0 80, which decodes to 0, reads as U+FFFD, as do surrogates and codes past
    // U+10FFFF.
    static constexpr std::array<char32_t, 5> smallest = { 0, 0, 0x80, 0x800, 0x10000 };
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        *code = replacementCharacter;
        return 1;
    }
    *code = value;
    return length;
}

void appendUtf8(QByteArray &out, char32_t code)
{
    // Writes one to four bytes by the code's range, e.g. U+20AC as E2 82 AC; the code itself is
    // not checked.
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

bool isStorable(char32_t code)
{
    // The characters XML 1.0 allows except CR, which would read back as a line break; new text may
    // hold only these.
    return code == 0x9 || code == 0xA || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

QString hexCode(char32_t code)
{
    // Upper-case hex with at least four digits: 0x1F gives "001F".
    return QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

[[noreturn]] void throwUnreadable(const QString &what)
{
    throw Failure(QStringLiteral("the text cannot be read: %1").arg(what));
}

// The character an entity or character reference stands for.
char32_t decodeReference(QByteArrayView reference)
{
    // Only the five predefined entities are known by name; any other, like a number that does not
    // parse, throws.
    if (reference == "&lt;")
        return '<';
    if (reference == "&gt;")
        return '>';
    if (reference == "&amp;")
        return '&';
    if (reference == "&apos;")
        return '\'';
    if (reference == "&quot;")
        return '"';
    if (reference.startsWith("&#")) {
        // Only a lower-case x selects base 16. The digits drop "&#" or "&#x" and the ";": "&#x41;"
        // gives 41 read in base 16, and "&#13;" gives 13. A CR reference is accepted even though
        // CR is not storable, since a reference is how XML keeps a CR that is not a line break.
        const bool hex = reference.size() > 3 && (reference[2] == 'x');
        const QByteArrayView digits
            = reference.sliced(hex ? 3 : 2, reference.size() - (hex ? 4 : 3));
        bool ok = false;
        const uint value = QByteArray(digits.data(), digits.size()).toUInt(&ok, hex ? 16 : 10);
        if (ok && (isStorable(value) || value == 0xD))
            return value;
    }
    throwUnreadable(QStringLiteral("unknown reference %1").arg(QString::fromUtf8(reference)));
}

// Calls add(code, rawBegin, rawLength) for every character of the markup-free stretch
// [begin, end): references decoded, CR LF and CR read as LF, as an XML reader does.
template<typename Add>
void decodeCharacters(QByteArrayView bytes, qsizetype begin, qsizetype end, Add add)
{
    qsizetype i = begin;
    while (i < end) {
        const char c = bytes[i];
        if (c == '&') {
            const qsizetype semicolon = bytes.indexOf(';', i);
            // A reference must close with ";" within 12 bytes and inside the stretch, or the "&"
            // counts as bare and the text as unreadable.
            if (semicolon < 0 || semicolon >= end || semicolon - i > 12)
                throwUnreadable(QStringLiteral("a bare '&'"));
            add(decodeReference(bytes.sliced(i, semicolon + 1 - i)), i, semicolon + 1 - i);
            i = semicolon + 1;
        } else if (c == '\r') {
            // CR LF is one LF with raw length 2 and a lone CR an LF of length 1, so the caller
            // still knows which bytes made it.
            const qsizetype length = (i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
            add('\n', i, length);
            i += length;
        } else {
            char32_t code = 0;
            // The view is cut at end so that no sequence is decoded from bytes past the stretch.
            const int length = decodeUtf8(bytes.first(end), i, &code);
            add(code, i, length);
            i += length;
        }
    }
}

// The character data of a CDATA section, line breaks read as LF.
template<typename Add>
void decodeCdata(QByteArrayView bytes, qsizetype begin, qsizetype end, Add add)
{
    qsizetype i = begin;
    while (i < end) {
        // CDATA holds no references; only line breaks are folded, and the rest is decoded as
        // UTF-8.
        if (bytes[i] == '\r') {
            i += (i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
            add('\n');
            continue;
        }
        char32_t code = 0;
        i += decodeUtf8(bytes.first(end), i, &code);
        add(code);
    }
}

void appendUnits(QChar *out, qsizetype &at, char32_t code)
{
    // A code past U+FFFF takes a surrogate pair, the two units that unitsOf reports.
    if (QChar::requiresSurrogates(code)) {
        out[at++] = QChar(QChar::highSurrogate(code));
        out[at++] = QChar(QChar::lowSurrogate(code));
    } else {
        out[at++] = QChar(char16_t(code));
    }
}

qsizetype unitsOf(char32_t code)
{
    return QChar::requiresSurrogates(code) ? 2 : 1;
}

// Characters of new text as XML character data: markup characters escaped, line breaks as
// lineEnd, and a carriage return (a field's "&#13;" made text) as a reference, which a reader
// would otherwise take for a line break.
void appendEscaped(QByteArray &out, QByteArrayView utf8, const QByteArray &lineEnd)
{
    // Bytes between special characters are copied in one piece, with copied marking where the next
    // piece starts; "&", "<" and ">" are escaped, LF becomes lineEnd and CR the reference &#xD;.
    qsizetype copied = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c != '&' && c != '<' && c != '>' && c != '\n' && c != '\r')
            continue;
        out.append(utf8.sliced(copied, i - copied));
        copied = i + 1;
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '\r':
            out.append("&#xD;");
            break;
        default:
            // A lone CR that a deletion brought next to this break would join it into one
            // CR LF, and a reader would see one break where there are two.
            out.append(out.endsWith('\r') ? QByteArrayView("\r\n") : QByteArrayView(lineEnd));
        }
    }
    out.append(utf8.sliced(copied));
}

// Bytes read from the file, each byte that is no UTF-8 written as the U+FFFD it reads as.
void appendReplacingStrayBytes(QByteArray &out, QByteArrayView bytes)
{
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // ASCII bytes are skipped one by one. A valid sequence, even a genuine U+FFFD taking three
        // bytes, is copied as it is; only a single byte that decodes to U+FFFD is replaced.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = decodeUtf8(bytes, i, &code);
        if (code == replacementCharacter && length == 1) {
            out.append(bytes.sliced(copied, i - copied));
            out.append("\xEF\xBF\xBD");
            copied = i + 1;
        }
        i += length;
    }
    out.append(bytes.sliced(copied));
}

// The bytes of the line break that bytes read from the file start with, or 0.
qsizetype lineBreakAtStart(QByteArrayView bytes)
{
    // A raw LF, CR LF or lone CR, or a reference that reads as LF such as "&#10;"; "&#13;" reads
    // as CR and gives 0.
    if (bytes.startsWith('\n'))
        return 1;
    if (bytes.startsWith('\r'))
        return bytes.startsWith("\r\n") ? 2 : 1;
    if (bytes.startsWith('&')) {
        const qsizetype semicolon = bytes.indexOf(';');
        if (semicolon > 0 && decodeReference(bytes.first(semicolon + 1)) == '\n')
            return semicolon + 1;
    }
    return 0;
}

} // namespace

template<typename Visit> void TextContent::forEachCharacter(const Token &token, Visit visit) const
{
    // Added characters were stored as plain UTF-8 and are decoded directly, while file characters
    // go through the reference and line break rules. The view is cut at the token's end so
    // decoding stops there.
    if (token.added) {
        const QByteArrayView bytes = QByteArrayView(m_added).first(token.begin + token.length);
        for (qsizetype i = token.begin; i < bytes.size();) {
            char32_t code = 0;
            const int length = decodeUtf8(bytes, i, &code);
            visit(code, i, qsizetype(length));
            i += length;
        }
    } else {
        decodeCharacters(m_raw, token.begin, token.begin + token.length, visit);
    }
}

TextContent TextContent::parse(
    const QByteArray &content, const QByteArray &prefix, bool opaqueFields)
{
    TextContent result;
    result.m_raw = content;
    result.m_prefix = prefix;
    const QByteArrayView bytes(result.m_raw);
    // A stretch's width is the count of UTF-16 units its characters take, so a character past
    // U+FFFF counts 2 even when written as one reference.
    auto addCharacters = [&result, bytes](qsizetype begin, qsizetype end) {
        if (begin == end)
            return;
        Token token;
        token.begin = begin;
        token.length = end - begin;
        decodeCharacters(bytes, begin, end,
            [&token](char32_t code, qsizetype, qsizetype) { token.width += unitsOf(code); });
        result.m_tokens.push_back(token);
    };
    auto addOther = [&result](qsizetype begin, qsizetype end) {
        Token token;
        token.kind = Kind::Other;
        token.begin = begin;
        token.length = end - begin;
        result.m_tokens.push_back(token);
    };

    qsizetype i = 0;
    while (i < bytes.size()) {
        // Character data runs up to the next "<"; what follows is a comment or processing
        // instruction, a CDATA section, or an element.
        const qsizetype markup = bytes.indexOf('<', i);
        const qsizetype textEnd = markup < 0 ? bytes.size() : markup;
        addCharacters(i, textEnd);
        if (markup < 0)
            break;
        i = markup;
        const QByteArrayView rest = bytes.sliced(i);
        // Comments and processing instructions are kept as Other tokens, which show nothing and
        // are written back as they are.
        if (rest.startsWith("<!--") || rest.startsWith("<?")) {
            const bool comment = rest.startsWith("<!--");
            const qsizetype close = bytes.indexOf(comment ? "-->" : "?>", i + 2);
            if (close < 0)
                throwUnreadable(QStringLiteral("an unterminated comment"));
            const qsizetype end = close + (comment ? 3 : 2);
            addOther(i, end);
            i = end;
        } else if (rest.startsWith("<![CDATA[")) {
            const qsizetype close = bytes.indexOf("]]>", i + 9);
            if (close < 0)
                throwUnreadable(QStringLiteral("an unterminated CDATA section"));
            // Characters of a CDATA section cannot be copied out of it byte for byte.
            Token token;
            // CDATA characters go into m_added as decoded UTF-8, so serialize writes them escaped
            // as ordinary text; an empty section yields no token.
            token.added = true;
            token.begin = result.m_added.size();
            decodeCdata(bytes, i + 9, close, [&](char32_t code) {
                appendUtf8(result.m_added, code);
                token.width += unitsOf(code);
            });
            token.length = result.m_added.size() - token.begin;
            if (token.length > 0)
                result.m_tokens.push_back(token);
            i = close + 3;
        } else if (rest.startsWith("</") || rest.startsWith("<!")) {
            throwUnreadable(QStringLiteral("unexpected markup"));
        } else {
            const XmlScan::ElementSpan span = XmlScan::elementSpan(bytes, i);
            const XmlScan::StartTag tag
                = XmlScan::parseStartTag(bytes.sliced(i, span.startTagEnd - i));
            // Only elements in the text's own prefix are runs or fields; an element of any other
            // prefix or name is kept whole as an Other token.
            const bool own = XmlScan::prefixOf(tag.name) == QByteArrayView(prefix);
            const QByteArrayView local = XmlScan::localNameOf(tag.name);
            Token token;
            token.kind = Kind::Other;
            token.begin = i;
            token.length = span.end - i;
            if (own && (local == "cp" || local == "pp" || local == "tp")) {
                token.kind = Kind::Run;
                // The run kind is the first letter of the name: c, p or t.
                token.run = local[0];
            } else if (own && local == "fld") {
                token.kind = Kind::Field;
                token.opaque = opaqueFields;
                // A field shows the character data of its content, nested elements skipped,
                // collected into m_shown from shownBegin on.
                token.shownBegin = qint32(result.m_shown.size());
                qsizetype j = span.startTagEnd;
                while (j < span.contentEnd) {
                    const qsizetype nested = bytes.indexOf('<', j);
                    const qsizetype stop
                        = (nested < 0 || nested > span.contentEnd) ? span.contentEnd : nested;
                    decodeCharacters(
                        bytes, j, stop, [&result](char32_t code, qsizetype, qsizetype) {
                            result.m_shown.append(QChar::fromUcs4(code));
                        });
                    j = stop < span.contentEnd ? XmlScan::elementSpan(bytes, stop).end : stop;
                }
                token.shownLength = qint32(result.m_shown.size()) - token.shownBegin;
                // An opaque field shows as one object character whatever it holds; a master's text
                // is parsed that way.
                token.width = opaqueFields ? 1 : token.shownLength;
            }
            result.m_tokens.push_back(token);
            i = span.end;
        }
    }

    // The line break that ends the text is its final paragraph mark, which is not shown.
    for (auto it = result.m_tokens.rbegin(); it != result.m_tokens.rend(); ++it) {
        // Tokens that show nothing, such as markers or comments after the break, are passed over;
        // the break is split off only when the last shown token is a stretch of characters ending
        // in a line break.
        if (result.width(*it) == 0)
            continue;
        if (it->kind == Kind::Chars) {
            char32_t last = 0;
            qsizetype lastBegin = 0;
            qsizetype lastLength = 0;
            result.forEachCharacter(*it, [&](char32_t code, qsizetype at, qsizetype length) {
                last = code;
                lastBegin = at;
                lastLength = length;
            });
            if (last == '\n') {
                Token mark = *it;
                mark.finalMark = true;
                mark.begin = lastBegin;
                mark.length = lastLength;
                mark.width = 1;
                // For "Hello\n" in one token of 6 bytes, the token keeps "Hello" with length 5 and
                // width 5, and the mark covers byte 5 with width 1; CR LF gives a mark of 2 bytes.
                // A token that is only the break becomes the mark itself.
                if (it->length == lastLength) {
                    *it = mark;
                } else {
                    it->length -= lastLength;
                    it->width -= 1;
                    // it.base() points just past the token, so the mark goes right after it.
                    result.m_tokens.insert(it.base(), mark);
                }
            }
        }
        // The search stops at the last shown token, so a text ending in a field gets no mark here.
        break;
    }
    return result;
}

template<typename Unit> bool TextContent::forEachUnit(Unit unit) const
{
    // Positions count UTF-16 units of the visible text, and the final mark and Other tokens show
    // nothing. A run marker is reported with null units at its position, and a false return from
    // unit stops the walk and makes forEachUnit return false.
    qsizetype at = 0;
    for (const Token &token : m_tokens) {
        if (token.finalMark)
            continue;
        switch (token.kind) {
        case Kind::Run:
            if (!unit(at, nullptr, 0))
                return false;
            break;
        case Kind::Chars: {
            bool going = true;
            forEachCharacter(token, [&](char32_t code, qsizetype, qsizetype) {
                QChar units[2];
                qsizetype count = 0;
                appendUnits(units, count, code);
                going = going && unit(at, units, count);
                at += count;
            });
            if (!going)
                return false;
            break;
        }
        case Kind::Field: {
            const QChar object { char16_t(objectCharacter) };
            const bool going = token.opaque
                ? unit(at, &object, 1)
                : unit(at, m_shown.constData() + token.shownBegin, token.shownLength);
            if (!going)
                return false;
            // A field advances the position by its width, which is 1 for an opaque field.
            at += token.width;
            break;
        }
        case Kind::Other:
            break;
        }
    }
    return true;
}

QString TextContent::visible(TextDiff::Anchors *anchors) const
{
    // The string is sized from the tokens' widths and filled by position, so each unit is written
    // exactly once.
    qsizetype total = 0;
    for (const Token &token : m_tokens)
        total += width(token);
    QString result(total, Qt::Uninitialized);
    QChar *out = result.data();
    if (anchors) {
        // runStarts has one more entry than the text, as a marker may stand after the last
        // character.
        anchors->fixed.assign(size_t(total), false);
        anchors->runStarts.assign(size_t(total) + 1, false);
    }
    forEachUnit([&](qsizetype at, const QChar *units, qsizetype count) {
        if (!units) {
            if (anchors)
                anchors->runStarts[size_t(at)] = true;
        } else {
            std::copy(units, units + count, out + at);
        }
        return true;
    });
    if (anchors) {
        // Fields and line breaks are fixed.
        qsizetype at = 0;
        for (const Token &token : m_tokens) {
            // Every unit of a field is fixed, and then every line break, however it came in.
            if (token.kind == Kind::Field)
                std::fill_n(anchors->fixed.begin() + at, width(token), true);
            at += width(token);
        }
        for (qsizetype i = 0; i < total; ++i) {
            if (out[i] == QLatin1Char('\n'))
                anchors->fixed[size_t(i)] = true;
        }
    }
    return result;
}

QString TextContent::text() const
{
    return visible(nullptr);
}

bool TextContent::shows(QStringView text) const
{
    // The widths are compared first, so a text of another length fails without a walk; run markers
    // match at any place.
    qsizetype total = 0;
    for (const Token &token : m_tokens)
        total += width(token);
    if (total != text.size())
        return false;
    return forEachUnit([&](qsizetype at, const QChar *units, qsizetype count) {
        return !units || std::equal(units, units + count, text.data() + at);
    });
}

std::optional<std::vector<TextDiff::Hunk>> TextContent::occurrenceHunks(QStringView before,
    QStringView after, const std::vector<ReplacedSpan> &spans, const TextDiff::Anchors &anchors)
{
    const auto units = [](QStringView text) {
        return std::u16string_view(
            reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    };
    std::vector<TextDiff::Hunk> hunks;
    qsizetype oldAt = 0;
    qsizetype newAt = 0;
    for (const ReplacedSpan &span : spans) {
        // Spans that do not make after from before are not trusted; the texts are compared.
        if (span.oldBegin < oldAt || span.oldEnd < span.oldBegin || span.oldEnd > before.size()
            || span.newBegin < newAt || span.newEnd < span.newBegin || span.newEnd > after.size()
            || span.oldBegin - oldAt != span.newBegin - newAt
            || before.sliced(oldAt, span.oldBegin - oldAt)
                != after.sliced(newAt, span.newBegin - newAt))
            return std::nullopt;
        // The occurrence is compared with its replacement as a whole text would be, so that
        // what they share keeps its runs; nothing of it reaches beyond the occurrence.
        TextDiff::Anchors inside;
        // The anchors are cut to the occurrence, with runStarts one entry longer for its end
        // position.
        inside.fixed.assign(
            anchors.fixed.begin() + span.oldBegin, anchors.fixed.begin() + span.oldEnd);
        inside.runStarts.assign(
            anchors.runStarts.begin() + span.oldBegin, anchors.runStarts.begin() + span.oldEnd + 1);
        for (TextDiff::Hunk hunk :
            TextDiff::compare(units(before.sliced(span.oldBegin, span.oldEnd - span.oldBegin)),
                units(after.sliced(span.newBegin, span.newEnd - span.newBegin)), inside)) {
            // Characters only added take the run of the matched character before them, or at
            // the occurrence's start that of its first one, which follows the run's markers.
            hunk.joinsBefore = hunk.oldBegin > 0;
            // Hunks come back relative to the occurrence and are moved by its start: with before
            // "a cat", after "a dog" and the span [2,5) in both, a hunk at offset 0 becomes one at
            // offset 2.
            hunk.oldBegin += int(span.oldBegin);
            hunk.oldEnd += int(span.oldBegin);
            hunk.newBegin += int(span.newBegin);
            hunk.newEnd += int(span.newBegin);
            // Changes of two occurrences that meet stay apart, so that each takes the run of
            // what it replaces.
            hunks.push_back(hunk);
        }
        oldAt = span.oldEnd;
        newAt = span.newEnd;
    }
    // What follows the last span must also match, or the spans are not used.
    if (before.size() - oldAt != after.size() - newAt
        || before.sliced(oldAt) != after.sliced(newAt))
        return std::nullopt;
    return hunks;
}

bool TextContent::setText(const QString &text, const std::vector<ReplacedSpan> *spans)
{
    // A high surrogate followed by a low one is a pair; any other surrogate unit is refused before
    // anything changes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            throw Failure(QStringLiteral("The text holds a lone surrogate (U+%1), which a drawing "
                                         "cannot store.")
                              .arg(hexCode(text[i].unicode())));
        }
    }
    // The comparison counts in int.
    if (text.size() >= std::numeric_limits<int>::max() / 2)
        throw Failure(QStringLiteral("The text is longer than a drawing can hold."));

    std::vector<TextDiff::Hunk> hunks;
    {
        TextDiff::Anchors anchors;
        const QString current = visible(&anchors);
        // An equal text returns false and leaves the tokens, the added bytes and m_changed
        // untouched.
        if (text == current)
            return false;
        // An empty text drops every token, the final mark too, and all added bytes; m_changed is
        // left as it was.
        if (text.isEmpty()) {
            m_tokens.clear();
            m_added.clear();
            return true;
        }
        std::optional<std::vector<TextDiff::Hunk>> occurrences;
        // Given spans are tried first; when they do not make text from the current one, the whole
        // texts are compared.
        if (spans)
            occurrences = occurrenceHunks(current, text, *spans, anchors);
        if (occurrences)
            hunks = std::move(*occurrences);
        else
            hunks = TextDiff::compare(
                std::u16string_view(
                    reinterpret_cast<const char16_t *>(current.utf16()), size_t(current.size())),
                std::u16string_view(
                    reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())),
                anchors);
    }
    // Only characters that hunks bring in are checked, not characters kept from the file; the
    // check throws before any token changes.
    for (const TextDiff::Hunk &hunk : hunks) {
        for (qsizetype k = hunk.newBegin; k < hunk.newEnd; ++k) {
            char32_t code = text[k].unicode();
            if (text[k].isHighSurrogate() && k + 1 < hunk.newEnd) {
                code = QChar::surrogateToUcs4(text[k], text[k + 1]);
                ++k;
            }
            if (!isStorable(code)) {
                throw Failure(QStringLiteral("The text holds a character that a drawing cannot "
                                             "store (U+%1).")
                                  .arg(hexCode(code)));
            }
        }
    }
    // m_changed makes serialize write the stray bytes of kept stretches as U+FFFD.
    m_changed = true;
    apply(hunks, text);
    const bool hasMark = std::any_of(
        m_tokens.begin(), m_tokens.end(), [](const Token &token) { return token.finalMark; });
    // A text whose final mark was replaced, or that never had one, gets a new LF mark as added
    // characters at its end.
    if (!hasMark) {
        Token mark = addedCharacters(u"\n");
        mark.finalMark = true;
        m_tokens.push_back(mark);
    }
    return true;
}

bool TextContent::setFieldValue(int index, const QString &value)
{
    bool changed = false;
    for (Token &token : m_tokens) {
        // Only fields shown as their value, whose IX equals index as written ("2" for 2, not
        // "02"), and whose value differs are rewritten.
        if (token.kind != Kind::Field || token.opaque
            || ixAttribute(token) != QByteArray::number(index)
            || QStringView(m_shown).sliced(token.shownBegin, token.shownLength) == value)
            continue;
        // The new value is appended to m_shown and the token points at it, while the old value
        // stays in m_shown unused; rewritten makes serialize write the new value in place of the
        // field's bytes.
        token.shownBegin = qint32(m_shown.size());
        m_shown += value;
        token.shownLength = qint32(value.size());
        token.width = value.size();
        token.rewritten = true;
        changed = true;
    }
    m_changed = m_changed || changed;
    return changed;
}

TextContent::Token TextContent::addedCharacters(QStringView text)
{
    Token token;
    token.added = true;
    // The width counts UTF-16 units of the text, not bytes of m_added.
    token.begin = m_added.size();
    m_added += text.toUtf8();
    token.length = m_added.size() - token.begin;
    token.width = text.size();
    return token;
}

bool TextContent::endsWithBreak(const Token &token, const QByteArray &added) const
{
    // added is passed in because, during apply, the tokens already written point into the new
    // buffer and not into m_added. An opaque field never ends a paragraph.
    if (token.kind == Kind::Field)
        return !token.opaque && token.shownLength > 0
            && m_shown[token.shownBegin + token.shownLength - 1] == QLatin1Char('\n');
    if (token.added)
        return token.length > 0 && added[token.begin + token.length - 1] == '\n';
    char32_t last = 0;
    forEachCharacter(token, [&last](char32_t code, qsizetype, qsizetype) { last = code; });
    return last == '\n';
}

bool TextContent::touches(const TextDiff::Hunk &hunk, qsizetype begin, qsizetype end)
{
    // A replacement touches a range it overlaps, but an insertion only touches one it falls
    // strictly inside, so text inserted at a field's edge leaves the field whole. For a field at
    // [3,4), inserting at 3 or 4 touches nothing, and deleting [3,4) touches it.
    return hunk.oldBegin < hunk.oldEnd ? (hunk.oldBegin < end && hunk.oldEnd > begin)
                                       : (begin < hunk.oldBegin && hunk.oldBegin < end);
}

void TextContent::convertTouchedFields(const std::vector<TextDiff::Hunk> &hunks)
{
    qsizetype position = 0;
    size_t next = 0;
    std::vector<Token> converted;
    converted.reserve(m_tokens.size());
    for (const Token &token : m_tokens) {
        const qsizetype tokenEnd = position + width(token);
        // Hunks that end before the token starts are passed for good, since tokens and hunks both
        // go forward.
        while (next < hunks.size() && std::max(hunks[next].oldBegin, hunks[next].oldEnd) < position)
            ++next;
        bool touched = false;
        for (size_t h = next;
             token.kind == Kind::Field && h < hunks.size() && hunks[h].oldBegin <= tokenEnd; ++h)
            touched = touched || touches(hunks[h], position, tokenEnd);
        position = tokenEnd;
        if (!touched) {
            converted.push_back(token);
            continue;
        }
        // A field that a change touches becomes the characters it shows.
        const QChar object { char16_t(objectCharacter) };
        // An opaque field becomes an object character and any other field the text it shows; a
        // field showing nothing leaves no token.
        const QStringView shown = token.opaque
            ? QStringView(&object, 1)
            : QStringView(m_shown).sliced(token.shownBegin, token.shownLength);
        if (!shown.isEmpty())
            converted.push_back(addedCharacters(shown));
    }
    m_tokens = std::move(converted);
}

void TextContent::splitAtChanges(const std::vector<TextDiff::Hunk> &hunks)
{
    std::vector<qsizetype> cuts;
    cuts.reserve(hunks.size() * 2);
    for (const TextDiff::Hunk &hunk : hunks) {
        for (const qsizetype cut : { qsizetype(hunk.oldBegin), qsizetype(hunk.oldEnd) }) {
            // Every hunk edge is a cut, kept once and in order: hunks [2,4) and [4,6) give the
            // cuts 2, 4 and 6.
            if (cuts.empty() || cuts.back() < cut)
                cuts.push_back(cut);
        }
    }
    std::vector<Token> split;
    split.reserve(m_tokens.size() + cuts.size());
    qsizetype position = 0;
    size_t next = 0;
    for (const Token &token : m_tokens) {
        const qsizetype tokenEnd = position + width(token);
        while (next < cuts.size() && cuts[next] <= position)
            ++next;
        // Tokens other than characters, and stretches that no cut falls strictly inside, are kept
        // whole; a cut at a token's edge needs no split.
        if (token.kind != Kind::Chars || next == cuts.size() || cuts[next] >= tokenEnd) {
            split.push_back(token);
            position = tokenEnd;
            continue;
        }
        // Touched fields are characters by now, so only a stretch of characters is cut.
        Token piece = token;
        piece.width = 0;
        qsizetype at = position;
        // A piece ends at the byte where the cut's unit starts: "Hello" from position 0 with cuts
        // 2 and 4 becomes "He", "ll" and "o".
        forEachCharacter(token, [&](char32_t code, qsizetype byte, qsizetype) {
            if (next < cuts.size() && cuts[next] == at) {
                piece.length = byte - piece.begin;
                split.push_back(piece);
                piece.begin = byte;
                piece.width = 0;
                ++next;
            }
            piece.width += unitsOf(code);
            at += unitsOf(code);
        });
        piece.length = token.begin + token.length - piece.begin;
        split.push_back(piece);
        position = tokenEnd;
    }
    m_tokens = std::move(split);
}

void TextContent::apply(const std::vector<TextDiff::Hunk> &hunks, QStringView target)
{
    convertTouchedFields(hunks);
    splitAtChanges(hunks);

    const size_t count = m_tokens.size();
    // end is the index of the final mark, or the token count, so a change at the text's end lands
    // before the mark.
    size_t end = count;
    for (size_t i = 0; i < count; ++i) {
        if (m_tokens[i].finalMark) {
            end = i;
            break;
        }
    }
    // The token that shows the unit at position, or the end (the final mark, or past the
    // tokens); positions are asked for in order, so the search only moves on.
    size_t scanned = 0;
    qsizetype scannedPosition = 0;
    auto tokenAt = [&](qsizetype position) {
        for (; scanned < count; scannedPosition += width(m_tokens[scanned]), ++scanned) {
            const qsizetype shown = width(m_tokens[scanned]);
            if (shown > 0 && position < scannedPosition + shown)
                return scanned;
        }
        return end;
    };

    // The new characters, and the kept ones that are held in m_added, go into a new m_added,
    // so that it holds nothing the tokens no longer show.
    QByteArray added;
    std::vector<Token> out;
    out.reserve(count + 2 * hunks.size() + 1);
    qsizetype lastShown = -1; // the last token in out that shows something
    // Every token that keeps added characters gets its bytes copied into added and its begin moved
    // there.
    auto append = [&](Token token) {
        if (token.kind == Kind::Chars && token.added) {
            const qsizetype begin = added.size();
            added.append(QByteArrayView(m_added).sliced(token.begin, token.length));
            token.begin = begin;
        }
        out.push_back(token);
        if (width(token) > 0)
            lastShown = qsizetype(out.size()) - 1;
    };
    auto isRun = [](const Token &token, char run) {
        return token.kind == Kind::Run && token.run == run;
    };

    size_t cursor = 0;
    for (const TextDiff::Hunk &hunk : hunks) {
        const size_t startToken = tokenAt(hunk.oldBegin);
        // Markers right before the change's first shown token belong to the change, so they are
        // taken into its region.
        size_t regionBegin = startToken;
        while (regionBegin > cursor && isZeroWidth(m_tokens[regionBegin - 1]))
            --regionBegin;
        for (size_t i = cursor; i < regionBegin; ++i)
            append(m_tokens[i]);

        const std::vector<Token> atStart(
            m_tokens.begin() + regionBegin, m_tokens.begin() + startToken);
        std::vector<Token> inner;
        std::vector<Token> atEnd;
        size_t regionEnd = startToken;
        // A replacement drops the shown tokens from startToken to lastToken, which splitAtChanges
        // made match the stretch, and keeps only the markers among them; markers between lastToken
        // and the token at oldEnd go to atEnd. An insertion drops nothing.
        if (hunk.oldBegin < hunk.oldEnd) {
            const size_t lastToken = tokenAt(hunk.oldEnd - 1);
            regionEnd = tokenAt(hunk.oldEnd);
            for (size_t i = startToken + 1; i < lastToken; ++i) {
                if (isZeroWidth(m_tokens[i]))
                    inner.push_back(m_tokens[i]);
            }
            atEnd.assign(m_tokens.begin() + lastToken + 1, m_tokens.begin() + regionEnd);
        }
        const QStringView inserted = target.sliced(hunk.newBegin, hunk.newEnd - hunk.newBegin);

        // Of the markers inside the replaced stretch only the last of each kind still matters:
        // it moves behind the new text so that the text after the match keeps its run.
        // An insertion that belongs to the character before it goes ahead of the markers at
        // its place, unless it starts a paragraph.
        const bool ahead = hunk.joinsBefore && hunk.oldBegin == hunk.oldEnd
            && !(lastShown >= 0 && endsWithBreak(out[size_t(lastShown)], added));
        // With "ab" and a run marker before "b", an insertion of "x" at 1 that joins "a" gives
        // "a", "x", the marker, then "b", so "x" takes the run of "a"; otherwise the markers stay
        // in front of the new text.
        std::vector<Token> region = ahead ? std::vector<Token>() : atStart;
        if (!inserted.isEmpty()) {
            Token characters;
            characters.added = true;
            characters.begin = -1; // in added already
            characters.width = inserted.size();
            region.push_back(characters);
        }
        if (ahead)
            region.insert(region.end(), atStart.begin(), atStart.end());
        for (size_t i = 0; i < inner.size(); ++i) {
            const Token &token = inner[i];
            if (token.kind == Kind::Run) {
                const auto same = [&](const Token &t) {
                    return isRun(t, token.run);
                };
                // A run marker is dropped when a later one of its kind follows in the stretch, or
                // when new text comes in and one of its kind waits right after the stretch.
                if (std::any_of(inner.begin() + i + 1, inner.end(), same)
                    || (!inserted.isEmpty() && std::any_of(atEnd.begin(), atEnd.end(), same)))
                    continue;
            }
            region.push_back(token);
        }
        region.insert(region.end(), atEnd.begin(), atEnd.end());
        if (inserted.isEmpty()) {
            // Markers with nothing between them: each kind's last one is the one in effect.
            std::vector<Token> deduplicated;
            for (size_t i = 0; i < region.size(); ++i) {
                const Token &token = region[i];
                const bool later = token.kind == Kind::Run
                    && std::any_of(region.begin() + i + 1, region.end(),
                        [&](const Token &t) { return isRun(t, token.run); });
                if (!later)
                    deduplicated.push_back(token);
            }
            region = std::move(deduplicated);
        }
        for (Token &token : region) {
            // A paragraph run may start only at the beginning of the text or after a line break.
            if (isRun(token, 'p') && lastShown >= 0
                && !endsWithBreak(out[size_t(lastShown)], added))
                continue;
            // The new characters' bytes are written here, as they take their place among the
            // region's tokens.
            if (token.kind == Kind::Chars && token.added && token.begin < 0) {
                token.begin = added.size();
                added += inserted.toUtf8();
                token.length = added.size() - token.begin;
                out.push_back(token);
                lastShown = qsizetype(out.size()) - 1;
                continue;
            }
            append(token);
        }
        cursor = regionEnd;
    }
    // The tokens after the last change, the final mark included, follow unchanged.
    for (size_t i = cursor; i < count; ++i)
        append(m_tokens[i]);
    m_tokens = std::move(out);
    // The old buffer is replaced, so the bytes of dropped added characters are gone.
    m_added = std::move(added);
}

QByteArray TextContent::ixAttribute(const Token &token) const
{
    // The IX of the token's start tag in the file's bytes, or a null array when there is none,
    // which serialize takes as no attribute.
    const QByteArrayView raw = QByteArrayView(m_raw).sliced(token.begin, token.length);
    const qsizetype tagEnd = raw.indexOf('>') + 1;
    const XmlScan::StartTag tag = XmlScan::parseStartTag(raw.first(tagEnd));
    for (const XmlScan::Attribute &attribute : tag.attributes) {
        if (attribute.name == "IX")
            return attribute.value.toByteArray();
    }
    return {};
}

QByteArray TextContent::serialize(const QByteArray &prefix, const QByteArray &lineEnd) const
{
    // Markers and fields are copied byte for byte only while the prefix is the one the text was
    // read with.
    const bool samePrefix = prefix == m_prefix;
    QByteArray out;
    out.reserve(m_raw.size() + m_added.size() + 16);
    for (const Token &token : m_tokens) {
        const QByteArrayView raw = token.added
            ? QByteArrayView()
            : QByteArrayView(m_raw).sliced(token.begin, token.length);
        switch (token.kind) {
        case Kind::Chars: {
            if (token.added) {
                appendEscaped(
                    out, QByteArrayView(m_added).sliced(token.begin, token.length), lineEnd);
                break;
            }
            QByteArrayView rest = raw;
            if (out.endsWith('\r')) {
                // A lone CR that a deletion brought next to this break would join it into one
                // CR LF, and a reader would see one break where there are two.
                const qsizetype breakLength = lineBreakAtStart(raw);
                if (breakLength > 0) {
                    out.append("\r\n");
                    rest = raw.sliced(breakLength);
                }
            }
            // Once the text has changed, each byte that is no UTF-8 is written as the U+FFFD it
            // reads as; an untouched text keeps its bytes exactly.
            if (m_changed)
                appendReplacingStrayBytes(out, rest);
            else
                out.append(rest);
            break;
        }
        case Kind::Run:
        case Kind::Field:
            // An untouched marker or field is copied. A rewritten field with both tags keeps them
            // around its new escaped value, and any other case is built anew in the given prefix,
            // keeping only IX. A run's name is its letter followed by "p", so run 'c' gives cp.
            if (samePrefix && !token.rewritten) {
                out.append(raw);
                break;
            } else if (samePrefix && !raw.endsWith("/>")) {
                // A new value between the field's own tags.
                out.append(raw.first(raw.indexOf('>') + 1));
                out.append(XmlScan::escapeText(
                    QStringView(m_shown).sliced(token.shownBegin, token.shownLength).toUtf8()));
                out.append(raw.sliced(raw.lastIndexOf("</")));
                break;
            } else {
                const QByteArray index = ixAttribute(token);
                const QByteArray name = token.kind == Kind::Field
                    ? QByteArray("fld")
                    : QByteArray(1, token.run) + QByteArray("p");
                out.append('<').append(prefix).append(name);
                if (!index.isNull())
                    out.append(" IX='").append(index).append('\'');
                if (token.kind == Kind::Run) {
                    out.append("/>");
                    break;
                }
                out.append('>');
                out.append(XmlScan::escapeText(
                    QStringView(m_shown).sliced(token.shownBegin, token.shownLength).toUtf8()));
                out.append("</").append(prefix).append(name).append('>');
            }
            break;
        case Kind::Other:
            // Other markup is written back as read, whatever the prefix.
            out.append(raw);
            break;
        }
    }
    return out;
}

QByteArray TextContent::lineEnd() const
{
    // CR LF when the bytes hold any, else LF when they hold any; an empty result leaves the line
    // end to the caller.
    if (m_raw.contains("\r\n"))
        return QByteArrayLiteral("\r\n");
    if (m_raw.contains('\n'))
        return QByteArrayLiteral("\n");
    return {};
}
