#pragma once

#include "engine/direct/textdiff.h"
#include "engine/model/replacetext.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The content of a shape's Text element as stretches of characters, run markers (cp, pp, tp)
// and fields, each remembering the bytes it was read from. A new text is laid over it so that
// every unchanged stretch keeps its runs, its fields and its bytes; replaced text joins the run
// in effect where it starts. Both drawing formats share it: their Text elements are alike.
// Characters are held as the bytes they were read from or, when new, as UTF-8, so that a text
// costs about what its bytes do however long it is.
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
    // True when text() would equal text; makes no copy of it.
    bool shows(QStringView text) const;

    // Makes the visible text equal to text; returns false when it already was. Throws a
    // Failure, changing nothing, when text holds a character that the file cannot store.
    // Without spans the changes are found by comparing the texts. With the spans of a find and
    // replace that made text from the visible one, each occurrence is compared with its
    // replacement alone: what they share stays in its runs, a changed stretch takes the run of
    // the first character it replaces, and characters only added take the run of the matched
    // character before them (at the occurrence's start, of its first character).
    bool setText(const QString &text, const std::vector<ReplacedSpan> *spans = nullptr);

    // Makes every field of the row index (its IX) show value, as it would once Visio computed
    // it anew; returns false when none showed anything else.
    bool setFieldValue(int index, const QString &value);

    // The element content: kept bytes where tokens were read, new markers written with prefix,
    // new line breaks as lineEnd.
    QByteArray serialize(const QByteArray &prefix, const QByteArray &lineEnd) const;

    bool isEmpty() const { return m_tokens.empty(); }

    // The line break the content itself uses ("\r\n" or "\n"), or empty when it has none.
    QByteArray lineEnd() const;

private:
    enum class Kind : quint8 { Chars, Run, Field, Other };

    struct Token
    {
        Kind kind = Kind::Chars;
        char run = 0; // 'c', 'p' or 't' for a run marker
        bool opaque = false; // a field whose value is not held for this shape
        bool finalMark = false; // the paragraph mark that ends the text, a stretch of its own
        bool rewritten = false; // a field whose shown value changed: written anew
        bool added = false; // characters held in m_added rather than read from m_raw
        qint32 shownBegin = 0; // a field's shown value in m_shown
        qint32 shownLength = 0;
        qsizetype begin = 0; // the bytes in m_raw, or in m_added
        qsizetype length = 0;
        qsizetype width = 0; // the UTF-16 units it shows
    };

    qsizetype width(const Token &token) const { return token.finalMark ? 0 : token.width; }
    bool isZeroWidth(const Token &token) const { return !token.finalMark && token.width == 0; }
    template<typename Visit> void forEachCharacter(const Token &token, Visit visit) const;
    template<typename Unit> bool forEachUnit(Unit unit) const;
    QString visible(TextDiff::Anchors *anchors) const;
    static std::optional<std::vector<TextDiff::Hunk>> occurrenceHunks(QStringView before,
        QStringView after, const std::vector<ReplacedSpan> &spans,
        const TextDiff::Anchors &anchors);
    Token addedCharacters(QStringView text);
    bool endsWithBreak(const Token &token, const QByteArray &added) const;
    static bool touches(const TextDiff::Hunk &hunk, qsizetype begin, qsizetype end);
    void convertTouchedFields(const std::vector<TextDiff::Hunk> &hunks);
    void splitAtChanges(const std::vector<TextDiff::Hunk> &hunks);
    void apply(const std::vector<TextDiff::Hunk> &hunks, QStringView target);
    QByteArray ixAttribute(const Token &token) const;

    QByteArray m_raw;
    QByteArray m_prefix;
    // New characters and those that cannot be copied from m_raw as bytes (CDATA, fields made
    // text), as plain UTF-8.
    QByteArray m_added;
    QString m_shown;
    std::vector<Token> m_tokens;
    // Bytes that are no UTF-8 are written as the U+FFFD they read as once the text changes:
    // kept as they are, an edit could bring two of them together into another character.
    bool m_changed = false;
};
