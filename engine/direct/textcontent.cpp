#include "engine/direct/textcontent.h"

#include "core/failure.h"
#include "engine/direct/textdiff.h"
#include "engine/direct/xmlscan.h"

#include <algorithm>
#include <array>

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
    return code == 0x9 || code == 0xA || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

QString hexCode(char32_t code)
{
    return QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

[[noreturn]] void throwUnreadable(const QString &what)
{
    throw Failure(QStringLiteral("the text cannot be read: %1").arg(what));
}

// The character an entity or character reference stands for.
char32_t decodeReference(QByteArrayView reference)
{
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
            if (semicolon < 0 || semicolon >= end || semicolon - i > 12)
                throwUnreadable(QStringLiteral("a bare '&'"));
            add(decodeReference(bytes.sliced(i, semicolon + 1 - i)), i, semicolon + 1 - i);
            i = semicolon + 1;
        } else if (c == '\r') {
            const qsizetype length = (i + 1 < end && bytes[i + 1] == '\n') ? 2 : 1;
            add('\n', i, length);
            i += length;
        } else {
            char32_t code = 0;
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

} // namespace

TextContent::Token TextContent::character(char32_t code)
{
    Token token;
    token.kind = Kind::Char;
    token.code = code;
    return token;
}

TextContent TextContent::parse(
    const QByteArray &content, const QByteArray &prefix, bool opaqueFields)
{
    TextContent result;
    result.m_raw = content;
    result.m_prefix = prefix;
    const QByteArrayView bytes(result.m_raw);
    auto addCharacter = [&result](char32_t code, qsizetype begin, qsizetype length) {
        Token token = character(code);
        token.rawBegin = begin;
        token.rawLength = length;
        result.m_tokens.push_back(token);
    };
    auto addOther = [&result](qsizetype begin, qsizetype end) {
        Token token;
        token.kind = Kind::Other;
        token.rawBegin = begin;
        token.rawLength = end - begin;
        result.m_tokens.push_back(token);
    };

    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype markup = bytes.indexOf('<', i);
        const qsizetype textEnd = markup < 0 ? bytes.size() : markup;
        decodeCharacters(bytes, i, textEnd, addCharacter);
        if (markup < 0)
            break;
        i = markup;
        const QByteArrayView rest = bytes.sliced(i);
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
            decodeCdata(bytes, i + 9, close,
                [&result](char32_t code) { result.m_tokens.push_back(character(code)); });
            i = close + 3;
        } else if (rest.startsWith("</") || rest.startsWith("<!")) {
            throwUnreadable(QStringLiteral("unexpected markup"));
        } else {
            const XmlScan::ElementSpan span = XmlScan::elementSpan(bytes, i);
            const XmlScan::StartTag tag
                = XmlScan::parseStartTag(bytes.sliced(i, span.startTagEnd - i));
            const bool own = XmlScan::prefixOf(tag.name) == QByteArrayView(prefix);
            const QByteArrayView local = XmlScan::localNameOf(tag.name);
            Token token;
            token.kind = Kind::Other;
            token.rawBegin = i;
            token.rawLength = span.end - i;
            if (own && (local == "cp" || local == "pp" || local == "tp")) {
                token.kind = Kind::Run;
                token.run = local[0];
            } else if (own && local == "fld") {
                token.kind = Kind::Field;
                token.opaque = opaqueFields;
                token.shownBegin = qsizetype(result.m_shown.size());
                qsizetype j = span.startTagEnd;
                while (j < span.contentEnd) {
                    const qsizetype nested = bytes.indexOf('<', j);
                    const qsizetype stop
                        = (nested < 0 || nested > span.contentEnd) ? span.contentEnd : nested;
                    decodeCharacters(
                        bytes, j, stop, [&result](char32_t code, qsizetype, qsizetype) {
                            result.m_shown.push_back(code);
                        });
                    j = stop < span.contentEnd ? XmlScan::elementSpan(bytes, stop).end : stop;
                }
                token.shownLength = qsizetype(result.m_shown.size()) - token.shownBegin;
            }
            result.m_tokens.push_back(token);
            i = span.end;
        }
    }

    for (auto it = result.m_tokens.rbegin(); it != result.m_tokens.rend(); ++it) {
        if (result.width(*it) == 0)
            continue;
        if (it->kind == Kind::Char && it->code == '\n')
            it->finalMark = true;
        break;
    }
    return result;
}

int TextContent::width(const Token &token) const
{
    if (token.finalMark)
        return 0;
    switch (token.kind) {
    case Kind::Char:
        return 1;
    case Kind::Field:
        return token.opaque ? 1 : int(token.shownLength);
    default:
        return 0;
    }
}

bool TextContent::isZeroWidth(const Token &token) const
{
    return !token.finalMark && width(token) == 0;
}

std::u32string TextContent::visible(TextDiff::Anchors *anchors) const
{
    std::u32string result;
    for (const Token &token : m_tokens) {
        if (token.finalMark)
            continue;
        if (token.kind == Kind::Run && anchors) {
            anchors->runStarts.resize(result.size() + 1, false);
            anchors->runStarts[result.size()] = true;
        } else if (token.kind == Kind::Char) {
            result.push_back(token.code);
            if (anchors)
                anchors->fixed.push_back(token.code == '\n');
        } else if (token.kind == Kind::Field) {
            if (token.opaque)
                result.push_back(objectCharacter);
            else
                result.append(m_shown, token.shownBegin, token.shownLength);
            if (anchors)
                anchors->fixed.resize(result.size(), true);
        }
    }
    if (anchors)
        anchors->runStarts.resize(result.size() + 1, false);
    return result;
}

QString TextContent::text() const
{
    const std::u32string codes = visible(nullptr);
    return QString::fromUcs4(codes.data(), qsizetype(codes.size()));
}

bool TextContent::setText(const QString &text)
{
    std::u32string target;
    target.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            target.push_back(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            throw Failure(QStringLiteral("The text holds a lone surrogate (U+%1), which a drawing "
                                         "cannot store.")
                              .arg(hexCode(unit)));
        } else {
            target.push_back(unit);
        }
    }

    TextDiff::Anchors anchors;
    const std::u32string current = visible(&anchors);
    if (target == current)
        return false;
    if (target.empty()) {
        m_tokens.clear();
        return true;
    }
    const std::vector<TextDiff::Hunk> hunks = TextDiff::compare(current, target, anchors);
    for (const TextDiff::Hunk &hunk : hunks) {
        for (int k = hunk.newBegin; k < hunk.newEnd; ++k) {
            if (!isStorable(target[k])) {
                throw Failure(QStringLiteral("The text holds a character that a drawing cannot "
                                             "store (U+%1).")
                                  .arg(hexCode(target[k])));
            }
        }
    }
    // Bytes that are no UTF-8 are written as the U+FFFD they read as once the text changes:
    // kept as they are, an edit could bring two of them together into another character.
    for (Token &token : m_tokens) {
        if (token.kind == Kind::Char && token.code == replacementCharacter && token.rawLength == 1)
            token.rawBegin = -1;
    }
    apply(hunks, target);
    const bool hasMark = std::any_of(
        m_tokens.begin(), m_tokens.end(), [](const Token &token) { return token.finalMark; });
    if (!hasMark) {
        Token mark = character('\n');
        mark.finalMark = true;
        m_tokens.push_back(mark);
    }
    return true;
}

bool TextContent::touches(const TextDiff::Hunk &hunk, int begin, int end)
{
    return hunk.oldBegin < hunk.oldEnd ? (hunk.oldBegin < end && hunk.oldEnd > begin)
                                       : (begin < hunk.oldBegin && hunk.oldBegin < end);
}

void TextContent::convertTouchedFields(const std::vector<TextDiff::Hunk> &hunks)
{
    std::vector<Token> converted;
    converted.reserve(m_tokens.size());
    int position = 0;
    size_t next = 0;
    for (const Token &token : m_tokens) {
        const int tokenEnd = position + width(token);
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
        if (token.opaque) {
            converted.push_back(character(objectCharacter));
        } else {
            for (qsizetype k = 0; k < token.shownLength; ++k)
                converted.push_back(character(m_shown[token.shownBegin + k]));
        }
    }
    m_tokens = std::move(converted);
}

char32_t TextContent::lastCode(const Token &token) const
{
    if (token.kind == Kind::Char)
        return token.code;
    return token.opaque ? objectCharacter : m_shown[token.shownBegin + token.shownLength - 1];
}

void TextContent::apply(const std::vector<TextDiff::Hunk> &hunks, std::u32string_view target)
{
    convertTouchedFields(hunks);

    // The token of every visible position; the end maps to the final mark, or past the tokens.
    std::vector<size_t> tokenAt;
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        for (int k = 0; k < width(m_tokens[i]); ++k)
            tokenAt.push_back(i);
    }
    size_t end = m_tokens.size();
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        if (m_tokens[i].finalMark) {
            end = i;
            break;
        }
    }
    tokenAt.push_back(end);

    std::vector<Token> out;
    out.reserve(m_tokens.size());
    bool found = false;
    char32_t previous = 0;
    auto append = [&](const Token &token) {
        out.push_back(token);
        if (width(token) > 0) {
            found = true;
            previous = lastCode(token);
        }
    };
    auto isRun = [](const Token &token, char run) {
        return token.kind == Kind::Run && token.run == run;
    };

    size_t cursor = 0;
    for (const TextDiff::Hunk &hunk : hunks) {
        const size_t startToken = tokenAt[hunk.oldBegin];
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
        if (hunk.oldBegin < hunk.oldEnd) {
            const size_t lastToken = tokenAt[hunk.oldEnd - 1];
            regionEnd = tokenAt[hunk.oldEnd];
            for (size_t i = startToken + 1; i < lastToken; ++i) {
                if (isZeroWidth(m_tokens[i]))
                    inner.push_back(m_tokens[i]);
            }
            atEnd.assign(m_tokens.begin() + lastToken + 1, m_tokens.begin() + regionEnd);
        }
        const std::u32string_view inserted
            = target.substr(hunk.newBegin, hunk.newEnd - hunk.newBegin);

        // Of the markers inside the replaced stretch only the last of each kind still matters:
        // it moves behind the new text so that the text after the match keeps its run.
        std::vector<Token> region = atStart;
        for (const char32_t code : inserted)
            region.push_back(character(code));
        for (size_t i = 0; i < inner.size(); ++i) {
            const Token &token = inner[i];
            if (token.kind == Kind::Run) {
                const auto same = [&](const Token &t) {
                    return isRun(t, token.run);
                };
                if (std::any_of(inner.begin() + i + 1, inner.end(), same)
                    || (!inserted.empty() && std::any_of(atEnd.begin(), atEnd.end(), same)))
                    continue;
            }
            region.push_back(token);
        }
        region.insert(region.end(), atEnd.begin(), atEnd.end());
        if (inserted.empty()) {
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
        // A paragraph run may start only at the beginning of the text or after a line break.
        for (const Token &token : region) {
            if (isRun(token, 'p') && found && previous != '\n')
                continue;
            append(token);
        }
        cursor = regionEnd;
    }
    for (size_t i = cursor; i < m_tokens.size(); ++i)
        append(m_tokens[i]);
    m_tokens = std::move(out);
}

QByteArray TextContent::ixAttribute(const Token &token) const
{
    const QByteArrayView raw = QByteArrayView(m_raw).sliced(token.rawBegin, token.rawLength);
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
    const bool samePrefix = prefix == m_prefix;
    QByteArray out;
    out.reserve(m_raw.size() + 16);
    for (const Token &token : m_tokens) {
        const bool hasRaw = token.rawBegin >= 0;
        const QByteArrayView raw = hasRaw
            ? QByteArrayView(m_raw).sliced(token.rawBegin, token.rawLength)
            : QByteArrayView();
        switch (token.kind) {
        case Kind::Char:
            if (token.code == '\n' && out.endsWith('\r')) {
                // A lone CR that a deletion brought next to this break would join it into one
                // CR LF, and a reader would see one break where there are two.
                out.append("\r\n");
            } else if (hasRaw) {
                out.append(raw);
            } else if (token.code == '\n') {
                out.append(lineEnd);
            } else {
                QByteArray utf8;
                appendUtf8(utf8, token.code);
                out.append(XmlScan::escapeText(utf8));
            }
            break;
        case Kind::Run:
        case Kind::Field:
            if (samePrefix) {
                out.append(raw);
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
                QByteArray shown;
                for (qsizetype k = 0; k < token.shownLength; ++k)
                    appendUtf8(shown, m_shown[token.shownBegin + k]);
                out.append(XmlScan::escapeText(shown));
                out.append("</").append(prefix).append(name).append('>');
            }
            break;
        case Kind::Other:
            out.append(raw);
            break;
        }
    }
    return out;
}

QByteArray TextContent::lineEnd() const
{
    if (m_raw.contains("\r\n"))
        return QByteArrayLiteral("\r\n");
    if (m_raw.contains('\n'))
        return QByteArrayLiteral("\n");
    return {};
}
