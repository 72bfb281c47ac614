/*
 * Turns one find/replace pair into a matcher that can be used again and again, and applies it to
 * texts, giving the new text, the number of replacements and the old and new span of each one. The
 * constructor compiles a regular expression and splits its replacement into literal and capture
 * pieces, keeping the first fault in m_error. apply then uses one of three ways: plain
 * replaceText, a plain whole-word search, or the expression run line by line. It then recases each
 * inserted span when asked. shared keeps compiled pairs per thread, and pairError turns a fault
 * into a message with a caret under it.
 */
#include "engine/model/textmatch.h"

#include "core/failure.h"

#include <algorithm>

namespace {

// The characters whole words stop at are the ones this class does not hold.
const QString wordClass = QStringLiteral("[\\p{L}\\p{N}\\p{M}_]");

bool isLineBreak(QChar c)
{
    // Besides CR and LF, U+2028 and U+2029 end a line too; a CRLF pair yields an empty line
    // between its halves, which a match cannot use because empty matches insert nothing.
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028)
        || c == QChar(0x2029);
}

bool isWordCode(char32_t code)
{
    // Must accept the same characters as wordClass, so the checks made after a match agree with
    // the bounds written into the expression.
    if (code == U'_')
        return true;
    if (QChar::isLetterOrNumber(code))
        return true;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

TextMatch::TextMatch(const QString &findText, const QString &replacement,
    Qt::CaseSensitivity sensitivity, MatchOptions options)
    : m_findText(findText)
    , m_replacement(replacement)
    , m_sensitivity(sensitivity)
    , m_options(options)
{
    // Plain pairs leave m_expression and m_pieces empty. The replacement is parsed only once the
    // pattern compiles, because its capture numbers and names are checked against the expression.
    if (m_options.regex) {
        prepareRegex();
        if (!m_error)
            parseReplacement();
    }
}

bool TextMatch::sameAs(const QString &findText, const QString &replacement,
    Qt::CaseSensitivity sensitivity, MatchOptions options) const
{
    // Every input counts, so pairs that differ only in case sensitivity or options are kept as
    // separate matchers.
    return m_findText == findText && m_replacement == replacement && m_sensitivity == sensitivity
        && m_options == options;
}

std::shared_ptr<const TextMatch> TextMatch::shared(const QString &findText,
    const QString &replacement, Qt::CaseSensitivity sensitivity, MatchOptions options)
{
    // Pairs are asked for in list order, text after text, so the one after the last found is
    // tried first.
    struct Cache
    {
        std::vector<std::shared_ptr<const TextMatch>> matches;
        size_t next = 0;
    };
    thread_local Cache cache;
    std::vector<std::shared_ptr<const TextMatch>> &matches = cache.matches;
    // The search starts at cache.next and wraps around. With three kept and next 2, the order
    // tried is 2, 0, 1.
    for (size_t tried = 0; tried < matches.size(); ++tried) {
        const size_t at = (cache.next + tried) % matches.size();
        if (matches[at]->sameAs(findText, replacement, sensitivity, options)) {
            cache.next = at + 1;
            return matches[at];
        }
    }
    // A full cache is emptied at once rather than one entry at a time; matchers still held through
    // other shared_ptrs stay alive.
    if (matches.size() >= cacheSize)
        matches.clear();
    matches.push_back(
        std::make_shared<const TextMatch>(findText, replacement, sensitivity, options));
    // The new entry is last, so the pair asked for after it is looked for from the front.
    cache.next = 0;
    return matches.back();
}

void TextMatch::prepareRegex()
{
    // Unicode properties make classes such as \w and \b follow Unicode rather than ASCII.
    QRegularExpression::PatternOptions patternOptions
        = QRegularExpression::UseUnicodePropertiesOption;
    if (m_sensitivity == Qt::CaseInsensitive)
        patternOptions |= QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression bare(m_findText, patternOptions);
    if (!bare.isValid()) {
        m_error = MatchError { bare.errorString(), bare.patternErrorOffset(), false };
        return;
    }
    m_expression = bare;
    if (m_options.wholeWords) {
        // Bounds written into the expression let it try its other ways of matching where one
        // would end inside a word. A pattern that swallows what follows it (an open \Q, an
        // extended-mode comment) cannot be wrapped; its matches are checked afterwards.
        const QRegularExpression wrapped(QStringLiteral("(?<!") + wordClass + QStringLiteral(")(?:")
                + m_findText + QStringLiteral("\\E)(?!") + wordClass + QLatin1Char(')'),
            patternOptions);
        // The added group is non-capturing, so a different capture count means the wrapped text
        // parsed the pattern differently even though it compiled.
        if (wrapped.isValid() && wrapped.captureCount() == bare.captureCount())
            m_expression = wrapped;
        else
            m_checkBoundsAfter = true;
    }
    // Compiles now, once, rather than at the first match.
    m_expression.optimize();
}

void TextMatch::parseReplacement()
{
    // Capture numbers 0 to groups are accepted; 0 is the whole match.
    const int groups = m_expression.captureCount();
    const QStringList names = m_expression.namedCaptureGroups();
    QString literal;
    // Runs of plain characters become a single piece with group -1 and no name.
    auto flush = [&] {
        if (!literal.isEmpty())
            m_pieces.push_back(Piece { literal, -1, QString() });
        literal.clear();
    };
    // On a fault no pieces are left, and apply returns the text unchanged because m_error is set.
    auto fail = [&](const QString &description, qsizetype at) {
        m_error = MatchError { description, at, true };
        m_pieces.clear();
    };
    for (qsizetype i = 0; i < m_replacement.size(); ++i) {
        const QChar c = m_replacement.at(i);
        if (c != QLatin1Char('$')) {
            literal += c;
            continue;
        }
        const qsizetype at = i;
        if (i + 1 >= m_replacement.size())
            return fail(QStringLiteral("a $ ends the replacement; write $$ for a dollar sign"), at);
        const QChar next = m_replacement.at(i + 1);
        if (next == QLatin1Char('$')) {
            literal += next;
            ++i;
            continue;
        }
        Piece piece;
        // Only one ASCII digit is read, so "$12" is capture 1 followed by a literal "2"; "${12}"
        // names capture 12.
        if (next.isDigit() && next.unicode() < 128) {
            piece.group = next.digitValue();
            i += 1;
        } else if (next == QLatin1Char('{')) {
            const qsizetype close = m_replacement.indexOf(QLatin1Char('}'), i + 2);
            if (close < 0)
                return fail(QStringLiteral("${ is not closed by }"), at);
            const QString name = m_replacement.mid(i + 2, close - i - 2);
            bool isNumber = false;
            const int number = name.toInt(&isNumber);
            // Every character of the name must be below 128 for it to count as a number. "${-1}"
            // fails the test number >= 0 and is then looked up as a name.
            bool ascii = !name.isEmpty();
            for (QChar d : name)
                ascii = ascii && d.unicode() < 128;
            if (isNumber && ascii && number >= 0) {
                piece.group = number;
            } else if (names.contains(name) && !name.isEmpty()) {
                piece.name = name;
            } else {
                return fail(
                    QStringLiteral("the expression has no capture named \"%1\"").arg(name), at);
            }
            // The loop's ++i then steps past the closing brace.
            i = close;
        } else {
            return fail(QStringLiteral("a $ must be followed by a digit, {name} or another $"), at);
        }
        // A named piece skips the range check because its name was already found among the
        // captures.
        if (piece.name.isEmpty() && piece.group > groups) {
            return fail(QStringLiteral("the expression has no capture %1 (it has %2)")
                            .arg(piece.group)
                            .arg(groups),
                at);
        }
        // Flushing first keeps the literal text in front of the capture, in the order it was
        // typed.
        flush();
        m_pieces.push_back(piece);
    }
    flush();
}

bool TextMatch::isWordCharacter(const QString &text, qsizetype index, bool before)
{
    if (before) {
        if (index <= 0)
            return false;
        // Looking backwards, a low surrogate with a high one before it is read as one code point.
        // For an emoji at indices 0 and 1, index 2 reads the whole emoji.
        char32_t code = text.at(index - 1).unicode();
        if (text.at(index - 1).isLowSurrogate() && index >= 2
            && text.at(index - 2).isHighSurrogate())
            code = QChar::surrogateToUcs4(text.at(index - 2), text.at(index - 1));
        return isWordCode(code);
    }
    if (index >= text.size())
        return false;
    char32_t code = text.at(index).unicode();
    if (text.at(index).isHighSurrogate() && index + 1 < text.size()
        && text.at(index + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
    return isWordCode(code);
}

bool TextMatch::atWordBounds(const QString &text, qsizetype begin, qsizetype end) const
{
    // Either edge of the text counts as a bound.
    return !isWordCharacter(text, begin, true) && !isWordCharacter(text, end, false);
}

ReplaceResult TextMatch::apply(const QString &text) const
{
    if (m_error)
        return { text, 0 };
    // A regular expression comes first even with whole words set, because the word bounds are
    // already in the expression or checked after each match.
    const ReplaceResult replaced = m_options.regex ? applyRegex(text)
        : m_options.wholeWords                     ? applyPlainWholeWords(text)
                               : replaceText(text, m_findText, m_replacement, m_sensitivity);
    // Case is kept for any of the three ways, after the replacing is done.
    return m_options.preserveCase ? withPreservedCase(text, replaced) : replaced;
}

// Every inserted text again, in the case of what it replaced; the spans move with the lengths,
// which a case mapping may change ("ß" upper-cased is "SS").
ReplaceResult TextMatch::withPreservedCase(const QString &text, const ReplaceResult &replaced) const
{
    // Old spans stay as they are; only new positions are worked out again. If "ABC" is replaced by
    // "ß", the span grows from 1 to 2 ("SS"), and every later span moves by 1.
    ReplaceResult result;
    result.count = replaced.count;
    qsizetype copied = 0; // of replaced.text
    for (const ReplacedSpan &span : replaced.spans) {
        result.text += QStringView(replaced.text).mid(copied, span.newBegin - copied);
        ReplacedSpan moved = span;
        moved.newBegin = result.text.size();
        result.text += preservedCase(text.mid(span.oldBegin, span.oldEnd - span.oldBegin),
            replaced.text.mid(span.newBegin, span.newEnd - span.newBegin));
        moved.newEnd = result.text.size();
        result.spans.push_back(moved);
        copied = span.newEnd;
    }
    result.text += QStringView(replaced.text).mid(copied);
    return result;
}

QString TextMatch::preservedCase(const QString &matched, const QString &replacement)
{
    int upper = 0;
    int lower = 0;
    bool firstUpper = false;
    // Working on code points counts a surrogate pair once; characters without case, such as
    // digits, are skipped.
    for (const char32_t code : matched.toUcs4()) {
        // Title case ("ǅ") stands for a capital.
        const bool isUpper = QChar::isUpper(code) || QChar::isTitleCase(code);
        if (!isUpper && !QChar::isLower(code))
            continue;
        if (upper + lower == 0)
            firstUpper = isUpper;
        (isUpper ? upper : lower)++;
    }
    // "NASA" gives upper case, "nasa" lower case, and "Nasa" or a lone "A" a capital first letter.
    // "nASA" (3 upper, 1 lower) leaves the replacement as typed.
    if (upper >= 2 && lower == 0)
        return replacement.toUpper();
    if (lower > 0 && upper == 0)
        return replacement.toLower();
    if (upper == 1 && firstUpper) {
        // The first character with a case, whole (a pair of surrogates is one character).
        for (qsizetype index = 0; index < replacement.size();) {
            char32_t code = replacement.at(index).unicode();
            qsizetype length = 1;
            if (QChar::isHighSurrogate(code) && index + 1 < replacement.size()
                && replacement.at(index + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(replacement.at(index), replacement.at(index + 1));
                length = 2;
            }
            if (QChar::isUpper(code) || QChar::isLower(code) || QChar::isTitleCase(code))
                return replacement.left(index) + replacement.mid(index, length).toUpper()
                    + replacement.mid(index + length);
            index += length;
        }
    }
    return replacement;
}

ReplaceResult TextMatch::applyPlainWholeWords(const QString &text) const
{
    ReplaceResult result;
    // An empty find text would be found at every position; the text is returned with no
    // replacements.
    if (m_findText.isEmpty()) {
        result.text = text;
        return result;
    }
    qsizetype from = 0;
    qsizetype search = 0;
    for (;;) {
        const qsizetype found = text.indexOf(m_findText, search, m_sensitivity);
        if (found < 0)
            break;
        // Folding maps one code point to one, so a match is as long as the find text.
        const qsizetype end = found + m_findText.size();
        if (!atWordBounds(text, found, end)) {
            // The search goes on one character later, so a candidate that overlaps a rejected one
            // can still count. Searching "ab" in "abab ab" rejects positions 0 and 2 and replaces
            // at 5.
            search = found + 1;
            continue;
        }
        result.text += QStringView(text).mid(from, found - from);
        const qsizetype newBegin = result.text.size();
        result.text += m_replacement;
        ++result.count;
        result.spans.push_back({ found, end, newBegin, qsizetype(result.text.size()) });
        // Matches never overlap: the next search starts where this replacement ended.
        from = end;
        search = end;
    }
    if (result.count == 0) {
        result.text = text;
        return result;
    }
    result.text += QStringView(text).mid(from);
    return result;
}

ReplaceResult TextMatch::applyRegex(const QString &text) const
{
    ReplaceResult result;
    qsizetype lineBegin = 0;
    // i runs up to text.size() inclusive, so the last line is matched whether or not a break ends
    // it; a trailing break gives a last empty line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        // lineBegin lets the spans count in the whole text rather than in the line.
        applyToLine(text.mid(lineBegin, i - lineBegin), lineBegin, result);
        // The break itself is copied unchanged and is never part of a match.
        if (i < text.size())
            result.text += text.at(i);
        lineBegin = i + 1;
    }
    if (result.count == 0)
        result.text = text;
    return result;
}

void TextMatch::applyToLine(const QString &line, qsizetype lineBegin, ReplaceResult &result) const
{
    qsizetype copied = 0;
    qsizetype offset = 0;
    // offset may equal the line's length, so a pattern such as "$" can still be tried at the end,
    // although its empty match replaces nothing.
    while (offset <= line.size()) {
        // Matching with an offset still lets lookbehinds and ^ see the whole line, so word bounds
        // at the offset are judged by the characters before it.
        const QRegularExpressionMatch match = m_expression.match(line, offset);
        if (!match.hasMatch()) {
            // A valid expression gives an invalid match only when the matcher gave up at a
            // limit: whether the rest of the line holds a match is not known.
            if (!match.isValid())
                throw Failure(QStringLiteral("the regular expression \"%1\" reached the limit "
                                             "the matcher sets on the work of one search")
                                  .arg(m_findText),
                    FailureKind::Limit);
            break;
        }
        const qsizetype begin = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        if (end == begin || (m_checkBoundsAfter && !atWordBounds(line, begin, end))) {
            // Nothing is inserted where nothing matched; the search goes on one character on.
            offset = begin + 1;
            // Stepping past a whole surrogate pair keeps the next search from starting between its
            // halves.
            if (begin < line.size() && line.at(begin).isHighSurrogate())
                ++offset;
            continue;
        }
        result.text += QStringView(line).mid(copied, begin - copied);
        const qsizetype newBegin = result.text.size();
        // An empty replacement has no pieces, so the match is deleted; a capture that took no part
        // in the match adds nothing.
        for (const Piece &piece : m_pieces) {
            if (!piece.name.isEmpty())
                result.text += match.captured(piece.name);
            else if (piece.group >= 0)
                result.text += match.captured(piece.group);
            else
                result.text += piece.literal;
        }
        ++result.count;
        result.spans.push_back(
            { lineBegin + begin, lineBegin + end, newBegin, qsizetype(result.text.size()) });
        // The next search starts at the match's end, so replacements on a line never overlap.
        copied = end;
        offset = end;
    }
    result.text += QStringView(line).mid(copied);
}

std::optional<QString> pairError(const QString &findName, const QString &replacementName,
    const QString &findText, const QString &replacement, const MatchOptions &options,
    const QString &indent)
{
    // Letter case does not change whether an expression is valid.
    const TextMatch match(findText, replacement, Qt::CaseSensitive, options);
    const std::optional<MatchError> &error = match.error();
    if (!error)
        return std::nullopt;
    // The error's offset counts in the text at fault: the replacement or the find text.
    const QString &text = error->inReplacement ? replacement : findText;
    const QString what = error->inReplacement
        ? replacementName + QStringLiteral(" does not fit the regular expression")
        : findName + QStringLiteral(" is no valid regular expression");
    // The mark sits under the character at fault, counted as a fixed-width font shows them.
    const qsizetype offset = std::clamp<qsizetype>(error->offset, 0, text.size());
    // The shown character number is offset + 1 in UTF-16 units, but the caret line counts code
    // points. With one emoji (two units) before offset 3, the line gets two spaces.
    return QStringLiteral("%1: %2 at character %3\n%4%5\n%4%6^")
        .arg(what, error->description)
        .arg(offset + 1)
        .arg(indent, text,
            QString(QStringView(text).first(offset).toUcs4().size(), QLatin1Char(' ')));
}
