/*
 * Scans XML text byte by byte alongside the parser. It finds where an element or its start tag
 * lies, parses and rewrites a start tag while keeping its spacing and quotes, and cuts the
 * contents of named elements out of a copy. Each cut is recorded so that offsets in the copy can
 * be mapped back. It also reads the declared encoding, escapes text and splits qualified names.
 * Most failures throw a Failure through brokenMarkup, but followContent and cutContent report
 * unfollowable markup by returning -1 or a mismatch offset, so the parser can give its own account
 * of the error.
 */
#include "engine/direct/xmlscan.h"

#include "core/failure.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace XmlScan {

namespace {

[[noreturn]] void brokenMarkup(qsizetype at)
{
    // The offset is that of the markup being followed, not necessarily of the faulty byte.
    throw Failure(QStringLiteral("the markup at byte %1 cannot be followed").arg(at));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first c at or after from, or -1: memchr without the overhead of Qt's indexOf(char).
qsizetype byteAt(QByteArrayView bytes, char c, qsizetype from)
{
    // Also answers -1 when from is at or past the end, so callers can pass one past a match
    // without checking first.
    if (from >= bytes.size())
        return -1;
    const void *at = std::memchr(bytes.data() + from, c, size_t(bytes.size() - from));
    return at ? static_cast<const char *>(at) - bytes.data() : -1;
}

qsizetype find(QByteArrayView bytes, QByteArrayView what, qsizetype from)
{
    // Throws with the position the search started from when the closing sequence is missing.
    const qsizetype at = bytes.indexOf(what, from);
    if (at < 0)
        brokenMarkup(from);
    return at;
}

// Bit k set when p[k] is one of the bytes a tag's end depends on: < > ' ". Tags are most of a
// drawing's bytes, so they are looked at sixteen at a time where the machine can.
unsigned tagBytes(const char *p, qsizetype n)
{
#if defined(__SSE2__)
    // The SSE2 path is taken only for a full block of sixteen bytes; the tail of the input uses
    // the loop. movemask gives bit k for byte k, so "a<b>" gives bits 1 and 3.
    if (n == 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i angles = _mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
        const __m128i quotes = _mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        return unsigned(_mm_movemask_epi8(_mm_or_si128(angles, quotes)));
    }
#endif
    unsigned bits = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const char c = p[k];
        if (c == '<' || c == '>' || c == '\'' || c == '"')
            bits |= 1u << k;
    }
    return bits;
}

// Position just after the tag that starts at begin ('<'), honouring quoted attribute values;
// -1 when the tag does not end, or (with stopAtLess) when a '<' comes first.
qsizetype tagEnd(QByteArrayView bytes, qsizetype begin, bool *selfClosing, bool stopAtLess)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    char quote = 0;
    // Bits are taken lowest first, using countr_zero and then clearing the lowest bit, so the
    // bytes are seen in order. Quote state carries over between blocks. With stopAtLess, '<' is
    // tested before the quote state, so a '<' inside a quoted value also ends the scan with -1.
    for (qsizetype i = begin + 1; i < size; i += 16) {
        for (unsigned bits = tagBytes(data + i, std::min<qsizetype>(16, size - i)); bits;
             bits &= bits - 1) {
            const qsizetype at = i + std::countr_zero(bits);
            const char c = data[at];
            if (c == '<') {
                if (stopAtLess)
                    return -1;
            } else if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                if (selfClosing)
                    *selfClosing = data[at - 1] == '/';
                return at + 1;
            }
        }
    }
    return -1;
}

qsizetype skipTag(QByteArrayView bytes, qsizetype begin, bool *selfClosing)
{
    const qsizetype end = tagEnd(bytes, begin, selfClosing, false);
    if (end < 0)
        brokenMarkup(begin);
    return end;
}

} // namespace

ElementSpan startTagSpan(QByteArrayView bytes, qsizetype begin)
{
    if (begin < 0 || begin >= bytes.size() || bytes[begin] != '<')
        brokenMarkup(begin);
    ElementSpan span;
    span.begin = begin;
    span.startTagEnd = skipTag(bytes, begin, &span.selfClosing);
    // Only a self-closing element has known content and end offsets; otherwise both stay -1
    // because the content is not followed.
    span.contentEnd = span.selfClosing ? span.startTagEnd : -1;
    span.end = span.selfClosing ? span.startTagEnd : -1;
    return span;
}

ElementSpan elementSpan(QByteArrayView bytes, qsizetype begin)
{
    ElementSpan span = startTagSpan(bytes, begin);
    if (span.selfClosing)
        return span;
    // Called for every edited element, so it jumps from '<' to '<' and tells the markup by the
    // byte after it.
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    // Counts depth through nested start tags. Comments, CDATA, instructions and other <! markup
    // are skipped, and an end tag is matched by depth alone, not by name. In <a><b/></a> the
    // self-closing <b/> leaves depth at 1 and </a> brings it to 0.
    int depth = 1;
    qsizetype i = span.startTagEnd;
    while (true) {
        const void *next = i < size ? std::memchr(data + i, '<', size_t(size - i)) : nullptr;
        if (!next)
            brokenMarkup(i);
        i = static_cast<const char *>(next) - data;
        // A '<' at the last byte gives '\0', which falls through to skipTag and fails there.
        const char kind = i + 1 < size ? data[i + 1] : '\0';
        if (kind == '!') {
            const QByteArrayView rest = bytes.sliced(i);
            if (rest.startsWith("<!--"))
                i = find(bytes, "-->", i + 4) + 3;
            else if (rest.startsWith("<![CDATA["))
                i = find(bytes, "]]>", i + 9) + 3;
            else
                i = skipTag(bytes, i, nullptr);
        } else if (kind == '?') {
            i = find(bytes, "?>", i + 2) + 2;
        } else if (kind == '/') {
            // An end tag holds no quoted values, so its first '>' ends it.
            const void *close = std::memchr(data + i, '>', size_t(size - i));
            if (!close)
                brokenMarkup(i);
            const qsizetype after = static_cast<const char *>(close) - data + 1;
            if (--depth == 0) {
                span.contentEnd = i;
                span.end = after;
                return span;
            }
            i = after;
        } else {
            bool selfClosing = false;
            const qsizetype after = skipTag(bytes, i, &selfClosing);
            if (!selfClosing)
                ++depth;
            i = after;
        }
    }
}

// Each attribute's begin is the whitespace before it, and closeBegin is where the whitespace
// before '>' or "/>" starts. For <A x='1' />: the name is "A", attribute x spans 2 to 8 with value
// "1", closeBegin is 8, and selfClosing is true.
StartTag parseStartTag(QByteArrayView tag)
{
    if (tag.size() < 3 || tag.front() != '<' || tag.back() != '>')
        brokenMarkup(0);
    StartTag result;
    qsizetype i = 1;
    // The name ends at whitespace, '/' or '>'.
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;
    result.name = tag.sliced(1, i - 1);
    while (true) {
        const qsizetype spaceBegin = i;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size())
            brokenMarkup(i);
        if (tag[i] == '>' || tag[i] == '/') {
            result.closeBegin = spaceBegin;
            result.selfClosing = tag[i] == '/';
            return result;
        }
        Attribute attribute;
        attribute.begin = spaceBegin;
        const qsizetype nameBegin = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i]))
            ++i;
        attribute.name = tag.sliced(nameBegin, i - nameBegin);
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            brokenMarkup(i);
        ++i;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            brokenMarkup(i);
        attribute.quote = tag[i];
        const qsizetype valueBegin = ++i;
        // The value runs to the next byte equal to its opening quote; entities inside it are left
        // as written.
        while (i < tag.size() && tag[i] != attribute.quote)
            ++i;
        if (i >= tag.size())
            brokenMarkup(i);
        attribute.value = tag.sliced(valueBegin, i - valueBegin);
        attribute.end = ++i;
        result.attributes.push_back(attribute);
    }
}

// Sets attribute name to value, which is written as given, so escaping is up to the caller. It
// leaves out the attributes named in drop and appends the attribute when it is missing. An empty
// name sets nothing. For <A x='1' /> with name y, value 2 and selfClosing false, the result is <A
// x='1' y='2' >.
QByteArray rewriteStartTag(QByteArrayView tag, QByteArrayView name, QByteArrayView value,
    const std::vector<QByteArrayView> &drop, bool selfClosing)
{
    const StartTag parsed = parseStartTag(tag);
    QByteArray result;
    result.reserve(tag.size() + value.size() + 8);
    result.append(tag.first(parsed.name.size() + 1));
    bool written = name.isEmpty();
    // Taken from the original first attribute even when drop removes that attribute, so added
    // values match the tag's existing style.
    char quote = parsed.attributes.empty() ? '\'' : parsed.attributes.front().quote;
    for (const Attribute &attribute : parsed.attributes) {
        if (std::find(drop.begin(), drop.end(), attribute.name) != drop.end())
            continue;
        if (!written && attribute.name == name) {
            const qsizetype valueOffset = attribute.value.data() - tag.data();
            // Copies the leading space, name, '=' and opening quote of the old attribute, then the
            // new value and the same closing quote.
            result.append(tag.sliced(attribute.begin, valueOffset - attribute.begin));
            result.append(value);
            result.append(attribute.quote);
            written = true;
            continue;
        }
        result.append(tag.sliced(attribute.begin, attribute.end - attribute.begin));
    }
    if (!written) {
        result.append(' ');
        result.append(name);
        result.append('=');
        result.append(quote);
        result.append(value);
        result.append(quote);
    }
    // The whitespace before the close is kept, but the close itself follows selfClosing rather
    // than the original tag.
    const QByteArrayView close = tag.sliced(parsed.closeBegin);
    qsizetype spaceEnd = 0;
    while (spaceEnd < close.size() && isSpace(close[spaceEnd]))
        ++spaceEnd;
    result.append(close.first(spaceEnd));
    result.append(selfClosing ? "/>" : ">");
    return result;
}

namespace {

// The name of the tag at '<' at.
QByteArrayView nameAt(QByteArrayView view, qsizetype at)
{
    // Returns the qualified name, prefix included, as written after '<'.
    qsizetype end = at + 1;
    while (end < view.size() && !isSpace(view[end]) && view[end] != '/' && view[end] != '>')
        ++end;
    return view.sliced(at + 1, end - at - 1);
}

} // namespace

qsizetype skipMarkup(QByteArrayView view, qsizetype at)
{
    const QByteArrayView rest = view.sliced(at);
    // End tags and doctype-like markup fall to the one-character closer ">", which is found with
    // memchr; the longer closers are searched from at+1. Returns the offset after the closer, or
    // -1.
    const char *close = rest.startsWith("<!--") ? "-->"
        : rest.startsWith("<![CDATA[")          ? "]]>"
        : rest.startsWith("<?")                 ? "?>"
                                                : ">";
    if (close[1] == '\0') {
        const void *gt = std::memchr(view.data() + at + 1, '>', size_t(view.size() - at - 1));
        return gt ? static_cast<const char *>(gt) - view.data() + 1 : -1;
    }
    const qsizetype end = view.indexOf(close, at + 1);
    return end < 0 ? -1 : end + qsizetype(std::strlen(close));
}

ContentEnd followContent(QByteArrayView view, qsizetype contentBegin, QByteArrayView name)
{
    ContentEnd result;
    // A stack of open names that starts with the element's own name, so the end tag that empties
    // it is the element's own.
    std::vector<QByteArrayView> open { name };
    qsizetype i = contentBegin;
    while (true) {
        i = byteAt(view, '<', i);
        if (i < 0 || i + 1 >= view.size())
            return result;
        if (view[i + 1] == '/') {
            const qsizetype end = skipMarkup(view, i);
            if (end < 0)
                return result;
            // The name lies between "</" and '>': for </Row> at i=0, end is 6 and the slice is
            // bytes 2 to 5, "Row"; trailing spaces are then trimmed.
            QByteArrayView closing = view.sliced(i + 2, end - i - 3);
            while (!closing.isEmpty() && isSpace(closing.back()))
                closing.chop(1);
            if (closing != open.back()) {
                // Records the '<' of the end tag that closes the wrong element; the parser would
                // reject the same input.
                result.mismatch = i;
                return result;
            }
            open.pop_back();
            if (open.empty()) {
                result.endTag = i;
                result.end = end;
                return result;
            }
            i = end;
        } else if (view[i + 1] == '!' || view[i + 1] == '?') {
            i = skipMarkup(view, i);
            if (i < 0)
                return result;
        } else {
            bool childClosing = false;
            // A '<' inside a child's start tag ends the following, just as input that runs out
            // does, and the result holds no end tag.
            const qsizetype end = tagEnd(view, i, &childClosing, true);
            if (end < 0)
                return result;
            if (!childClosing)
                open.push_back(nameAt(view, i));
            i = end;
        }
    }
}

// Copies view into kept but leaves out the content of every non-self-closing element whose local
// name matches. Each cut records kept's size at the cut point and the total removed so far.
// Returns -1, or the offset of a mismatched end tag. "<S><R/></S>" becomes "<S></S>" with one cut
// {3, 4}.
qsizetype cutContent(
    QByteArrayView view, QByteArrayView localName, QByteArray &kept, std::vector<Cut> &cuts)
{
    kept.clear();
    kept.reserve(view.size());
    cuts.clear();
    qsizetype copied = 0; // the bytes of view before this are in kept or cut
    const auto keepRest = [&] {
        kept.append(view.sliced(copied));
        return qsizetype(-1);
    };
    qsizetype at = 0;
    while ((at = byteAt(view, '<', at)) >= 0 && at + 1 < view.size()) {
        const char next = view[at + 1];
        // The end tags seen here close elements that are kept whole, so they are passed over like
        // comments and instructions.
        if (next == '!' || next == '?' || next == '/') {
            at = skipMarkup(view, at);
            if (at < 0)
                return keepRest();
            continue;
        }
        bool selfClosing = false;
        // A '<' inside a start tag is no markup a parser accepts.
        const qsizetype contentBegin = tagEnd(view, at, &selfClosing, true);
        // On markup that cannot be followed, the rest is kept unchanged so the parser meets the
        // same bytes and reports the fault itself.
        if (contentBegin < 0)
            return keepRest();
        // A matching element nested inside a cut section goes with it, because the scan resumes
        // after the end tag of the outer one.
        if (selfClosing || localNameOf(nameAt(view, at)) != localName) {
            at = contentBegin;
            continue;
        }
        // Follow the content to the matching end tag, checking that every element in it is
        // closed by its own name, as the parser would have.
        const ContentEnd content = followContent(view, contentBegin, nameAt(view, at));
        if (content.mismatch >= 0) {
            // The rest of the bytes is still copied before the mismatch offset is returned.
            keepRest();
            return content.mismatch;
        }
        if (content.endTag < 0)
            return keepRest();
        // An empty element makes no cut, so cuts never record zero removed bytes.
        if (content.endTag > contentBegin) {
            kept.append(view.sliced(copied, contentBegin - copied));
            const qsizetype removed
                = (cuts.empty() ? 0 : cuts.back().removed) + content.endTag - contentBegin;
            cuts.push_back({ kept.size(), removed });
            copied = content.endTag;
        }
        at = content.end;
    }
    return keepRest();
}

qsizetype originalOffset(const std::vector<Cut> &cuts, qsizetype keptOffset)
{
    // The cut that applies is the last one at or before keptOffset. With the cut {3, 4}, kept
    // offset 3 maps to 7, the '<' of </S> in the original, and offset 2 maps to 2.
    const auto after = std::upper_bound(cuts.begin(), cuts.end(), keptOffset,
        [](qsizetype offset, const Cut &cut) { return offset < cut.at; });
    return keptOffset + (after == cuts.begin() ? 0 : std::prev(after)->removed);
}

QByteArray declaredEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (!bytes.startsWith("<?xml"))
        return {};
    // The declaration is read up to "?>", or up to 256 bytes when "?>" is missing; the search runs
    // over the whole input.
    const qsizetype close = bytes.indexOf("?>");
    const QByteArrayView declaration
        = bytes.first(close < 0 ? std::min<qsizetype>(bytes.size(), 256) : close);
    const qsizetype name = declaration.indexOf("encoding");
    if (name < 0)
        return {};
    qsizetype at = name + 8;
    // Skips any mix of spaces and '=', then requires a quote; anything else, or a missing closing
    // quote, gives an empty answer.
    while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '='))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const char quote = declaration[at];
    const qsizetype end = declaration.indexOf(quote, at + 1);
    return end < 0 ? QByteArray() : declaration.sliced(at + 1, end - at - 1).toByteArray();
}

QByteArray escapeText(QByteArrayView utf8)
{
    QByteArray result;
    result.reserve(utf8.size());
    // Quotes are left as they are, so the result is fit for element content but not for quoted
    // attribute values.
    for (const char c : utf8) {
        switch (c) {
        case '&':
            result.append("&amp;");
            break;
        case '<':
            result.append("&lt;");
            break;
        case '>':
            result.append("&gt;");
            break;
        default:
            result.append(c);
        }
    }
    return result;
}

// Asked for almost every element, where Qt's indexOf(char) costs several times a memchr.
static qsizetype colonIn(QByteArrayView name)
{
    const void *colon
        = name.isEmpty() ? nullptr : std::memchr(name.data(), ':', size_t(name.size()));
    return colon ? static_cast<const char *>(colon) - name.data() : -1;
}

QByteArrayView prefixOf(QByteArrayView qualifiedName)
{
    // The prefix keeps its colon, so "v:Shape" gives "v:", and a name without a colon gives a null
    // view.
    const qsizetype colon = colonIn(qualifiedName);
    return colon < 0 ? QByteArrayView() : qualifiedName.first(colon + 1);
}

QByteArrayView localNameOf(QByteArrayView qualifiedName)
{
    // "v:Shape" gives "Shape"; a name without a colon is returned whole.
    const qsizetype colon = colonIn(qualifiedName);
    return colon < 0 ? qualifiedName : qualifiedName.sliced(colon + 1);
}

} // namespace XmlScan
