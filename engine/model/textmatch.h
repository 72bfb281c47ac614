#pragma once

#include "engine/model/replacetext.h"

#include <QRegularExpression>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// How a find text is matched besides letter case.
struct MatchOptions
{
    // A match counts only where the characters just before and after it are no letters,
    // digits, combining marks or "_".
    bool wholeWords = false;
    // The find text is a regular expression and the replacement may name its captures: $1 to
    // $9, ${number}, ${name}, and $$ for a dollar sign.
    bool regex = false;
    // Each replacement takes the letter case of what it replaces (preservedCase).
    bool preserveCase = false;

    bool operator==(const MatchOptions &) const = default;
};

// What is wrong with a find text or a replacement, and where.
struct MatchError
{
    QString description;
    // The position in the text at fault, counted in characters from 0.
    qsizetype offset = 0;
    // True when the replacement is at fault, false for the find text.
    bool inReplacement = false;
};

// One find/replace pair ready to be applied to texts. Plain text without whole words is the
// window program's match exactly (replaceText). A regular expression never matches across a
// line break: each line of a text is matched on its own, so a match cannot join paragraphs,
// and ^ and $ stand for the ends of a line. An empty match replaces nothing.
class TextMatch
{
public:
    TextMatch(const QString &findText, const QString &replacement, Qt::CaseSensitivity sensitivity,
        MatchOptions options);

    // Why the pair cannot be applied, or nothing when it can.
    const std::optional<MatchError> &error() const { return m_error; }

    // The text with every match replaced; a pair with an error changes nothing. Throws a
    // Failure when a regular expression reaches the matcher's limit in the text, as what it
    // would match there is not known.
    ReplaceResult apply(const QString &text) const;

    // The replacement as it goes in for matched: in upper case when every cased letter of
    // matched is upper case and there are two or more; in lower case when every one is lower
    // case; with its first cased letter upper-cased (the rest as typed) when matched is
    // capitalised, which a lone upper-case letter counts as; otherwise, and when matched has
    // no cased letter (digits, signs, letters without case), as typed.
    static QString preservedCase(const QString &matched, const QString &replacement);

    // True when the character at index, or the one ending just before index when before is
    // set, is a letter, digit, combining mark or "_" (whole characters, also outside the
    // basic plane).
    static bool isWordCharacter(const QString &text, qsizetype index, bool before);

    bool sameAs(const QString &findText, const QString &replacement,
        Qt::CaseSensitivity sensitivity, MatchOptions options) const;

    // The pair as a match made once per thread and kept while it is asked for: a run applies
    // the same pairs to every text of every drawing, and an expression costs far more to
    // compile than to apply to a short text. At most cacheSize pairs are kept.
    static std::shared_ptr<const TextMatch> shared(const QString &findText,
        const QString &replacement, Qt::CaseSensitivity sensitivity, MatchOptions options);
    static constexpr size_t cacheSize = 1024;

private:
    struct Piece
    {
        QString literal;
        int group = -1; // the capture by number, or -1
        QString name; // the capture by name, when not empty
    };

    void prepareRegex();
    void parseReplacement();
    ReplaceResult applyPlainWholeWords(const QString &text) const;
    ReplaceResult applyRegex(const QString &text) const;
    ReplaceResult withPreservedCase(const QString &text, const ReplaceResult &replaced) const;
    // line starts at lineBegin of the whole text, which the spans count in.
    void applyToLine(const QString &line, qsizetype lineBegin, ReplaceResult &result) const;
    bool atWordBounds(const QString &text, qsizetype begin, qsizetype end) const;

    QString m_findText;
    QString m_replacement;
    Qt::CaseSensitivity m_sensitivity;
    MatchOptions m_options;
    std::optional<MatchError> m_error;
    QRegularExpression m_expression;
    // True when whole words are checked after each match, because the expression could not be
    // wrapped in the word-bound checks.
    bool m_checkBoundsAfter = false;
    std::vector<Piece> m_pieces;
};

// What is wrong with a find/replace pair under options, in the words both programs show: the
// fault, then the text at fault and a mark under the character at fault, each line after
// indent; none when the pair can be used. findName and replacementName name the two texts.
std::optional<QString> pairError(const QString &findName, const QString &replacementName,
    const QString &findText, const QString &replacement, const MatchOptions &options,
    const QString &indent = {});
