/*
 * Builds the result in one pass: the stretch before each match is copied, the replacement is
 * appended, and each occurrence's old and new span is recorded.
 */
#include "engine/model/replacetext.h"

ReplaceResult replaceText(const QString &text, const QString &findText, const QString &replaceText,
    Qt::CaseSensitivity sensitivity)
{
    ReplaceResult result;
    if (findText.isEmpty()) {
        result.text = text;
        return result;
    }
    qsizetype from = 0;
    qsizetype found = text.indexOf(findText, from, sensitivity);
    // With no match the result is a copy of text with count 0 and no spans.
    if (found < 0) {
        result.text = text;
        return result;
    }
    while (found >= 0) {
        result.text += QStringView(text).mid(from, found - from);
        const qsizetype newBegin = result.text.size();
        result.text += replaceText;
        ++result.count;
        // Replacing "b" by "xy" in "abc" records the span {1, 2, 1, 3}.
        result.spans.push_back(
            { found, found + findText.size(), newBegin, qsizetype(result.text.size()) });
        // A case-insensitive match has the find text's length: folding maps one code point
        // to one code point.
        from = found + findText.size();
        found = text.indexOf(findText, from, sensitivity);
    }
    result.text += QStringView(text).mid(from);
    return result;
}
