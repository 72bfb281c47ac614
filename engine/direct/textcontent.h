#pragma once

#include "engine/direct/textdiff.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

// The content of a shape's Text element as characters, run markers (cp, pp, tp) and fields,
// each remembering the bytes it was read from. A new text is laid over it so that every
// unchanged stretch keeps its runs, its fields and its bytes; replaced text joins the run in
// effect where it starts. Both drawing formats share it: their Text elements are alike.
class TextContent
{
public:
    TextContent() = default;

    // Reads the bytes between a Text element's tags. prefix is the element's own prefix ("" or
    // "v:"), which its markers share. With opaqueFields every field reads as one U+FFFC: the
    // text comes from a master and its fields show values the file does not hold for the shape.
    // Throws a Failure on content it cannot read.
    static TextContent parse(
        const QByteArray &content, const QByteArray &prefix, bool opaqueFields);

    // The text as the user sees it: fields as their shown value, the final paragraph mark
    // left out, paragraph breaks as LF.
    QString text() const;

    // Makes the visible text equal to text; returns false when it already was. Throws a
    // Failure, changing nothing, when text holds a character that the file cannot store.
    bool setText(const QString &text);

    // The element content: kept bytes where tokens were read, new markers written with prefix,
    // new line breaks as lineEnd.
    QByteArray serialize(const QByteArray &prefix, const QByteArray &lineEnd) const;

    bool isEmpty() const { return m_tokens.empty(); }

    // The line break the content itself uses ("\r\n" or "\n"), or empty when it has none.
    QByteArray lineEnd() const;

private:
    enum class Kind : quint8 { Char, Run, Field, Other };

    struct Token
    {
        Kind kind = Kind::Char;
        char run = 0; // 'c', 'p' or 't' for a run marker
        bool opaque = false; // a field whose value is not held for this shape
        bool finalMark = false; // the paragraph mark that ends the text
        char32_t code = 0; // a character's code point
        // 32 bits are enough for any part the engine reads, and a text holds one token per
        // character, so that the size of a token is what a long text costs.
        qint32 rawBegin = -1; // bytes read from; -1 for a token made here
        qint32 rawLength = 0;
        qint32 shownBegin = 0; // a field's shown value in m_shown
        qint32 shownLength = 0;
    };

    static Token character(char32_t code);
    int width(const Token &token) const;
    bool isZeroWidth(const Token &token) const;
    std::u32string visible(TextDiff::Anchors *anchors) const;
    static bool touches(const TextDiff::Hunk &hunk, int begin, int end);
    void convertTouchedFields(const std::vector<TextDiff::Hunk> &hunks);
    char32_t lastCode(const Token &token) const;
    void apply(const std::vector<TextDiff::Hunk> &hunks, std::u32string_view target);
    QByteArray ixAttribute(const Token &token) const;

    QByteArray m_raw;
    QByteArray m_prefix;
    std::vector<Token> m_tokens;
    std::u32string m_shown;
};
