#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// Byte-level reading of markup that the parser has already accepted, so that edits can be
// spliced into a part's original bytes instead of re-serialising it.
namespace XmlScan {

// Where an element lies in its bytes.
struct ElementSpan
{
    qsizetype begin = 0; // the '<' of the start tag
    qsizetype startTagEnd = 0; // just after the start tag
    qsizetype contentEnd = 0; // the '<' of the end tag (startTagEnd when self-closing)
    qsizetype end = 0; // just after the element
    bool selfClosing = false;
};

// The element whose start tag begins at begin; throws a Failure on markup it cannot follow.
ElementSpan elementSpan(QByteArrayView bytes, qsizetype begin);
// Only the start tag of that element, which costs nothing however large the element is:
// contentEnd and end are -1 unless it is self-closing.
ElementSpan startTagSpan(QByteArrayView bytes, qsizetype begin);

// One attribute of a start tag, with offsets into the tag.
struct Attribute
{
    qsizetype begin = 0; // the white space before the name
    qsizetype end = 0; // just after the closing quote
    QByteArrayView name;
    QByteArrayView value; // raw, between the quotes
    char quote = '\'';
};

// A start tag split into its parts; offsets are relative to the tag's '<'.
struct StartTag
{
    QByteArrayView name;
    std::vector<Attribute> attributes;
    qsizetype closeBegin = 0; // the white space before ">" or "/>"
    bool selfClosing = false;
};

// Splits a start tag (its bytes from '<' to '>'); throws a Failure when it is not one.
StartTag parseStartTag(QByteArrayView tag);

// The start tag rebuilt with attribute name set to value (added after the last attribute when
// missing) and the named attributes dropped; everything else is kept byte for byte.
QByteArray rewriteStartTag(QByteArrayView tag, QByteArrayView name, QByteArrayView value,
    const std::vector<QByteArrayView> &drop, bool selfClosing);

// Where the markup that starts at the '<' at ends when it is no start tag (an end tag, a
// comment, CDATA, a processing instruction or a declaration), or -1 when it does not end.
qsizetype skipMarkup(QByteArrayView bytes, qsizetype at);

// Where an element's content ends.
struct ContentEnd
{
    qsizetype endTag = -1; // the '<' of its end tag; -1 when it cannot be followed
    qsizetype end = -1; // just after the end tag
    qsizetype mismatch = -1; // an end tag in it that closes another element's name
};

// Follows the content of the element named name, which begins at contentBegin, to its end tag,
// checking that every element in it is closed by its own name, as a parser would; it looks at
// no more than that.
ContentEnd followContent(QByteArrayView bytes, qsizetype contentBegin, QByteArrayView name);

// Where content was left out: at is the offset in the kept bytes, removed the bytes left out
// there and before.
struct Cut
{
    qsizetype at = 0;
    qsizetype removed = 0;
};

// Copies bytes into kept without the content of every element named localName (in any
// namespace), so that a parser neither builds nodes for it nor reads it; cuts tell where each
// kept byte was (see originalOffset). Returns the offset in bytes of markup in that content
// that does not nest, or -1; content it cannot follow to its end is kept for the parser to
// judge.
qsizetype cutContent(
    QByteArrayView bytes, QByteArrayView localName, QByteArray &kept, std::vector<Cut> &cuts);

// The offset in the original bytes of an offset in the kept bytes.
qsizetype originalOffset(const std::vector<Cut> &cuts, qsizetype keptOffset);

// The encoding the XML declaration at the start of bytes names (after a UTF-8 mark), or an
// empty array when there is none.
QByteArray declaredEncoding(QByteArrayView bytes);

// Character data escaped for element content.
QByteArray escapeText(QByteArrayView utf8);

// The prefix of a qualified name including its colon, or an empty view.
QByteArrayView prefixOf(QByteArrayView qualifiedName);

// The local part of a qualified name.
QByteArrayView localNameOf(QByteArrayView qualifiedName);

} // namespace XmlScan
