#pragma once

#include <QString>

// The outcome of one replace operation over a text.
struct ReplaceResult
{
    QString text;
    // How many occurrences were replaced.
    int count = 0;
};

// Replaces every occurrence of findText in text by replaceText, scanning left to right:
// occurrences do not overlap and the scan goes on behind each one, so inserted text is never
// scanned again. An empty findText matches nothing. With Qt::CaseInsensitive characters are
// compared by their case folding; replaceText is inserted exactly as given.
ReplaceResult replaceText(const QString &text, const QString &findText, const QString &replaceText,
    Qt::CaseSensitivity sensitivity);
