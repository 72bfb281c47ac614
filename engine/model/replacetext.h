#pragma once

#include <QString>

#include <vector>

// One replaced occurrence: the text's units [oldBegin, oldEnd) became the result's units
// [newBegin, newEnd).
struct ReplacedSpan
{
    qsizetype oldBegin = 0;
    qsizetype oldEnd = 0;
    qsizetype newBegin = 0;
    qsizetype newEnd = 0;
};

// The outcome of one replace operation over a text.
struct ReplaceResult
{
    QString text;
    // How many occurrences were replaced.
    int count = 0;
    // Where each occurrence was and what it became, left to right.
    std::vector<ReplacedSpan> spans = {};
};

// Replaces every occurrence of findText in text by replaceText, scanning left to right:
// occurrences do not overlap and the scan goes on behind each one, so inserted text is never
// scanned again. An empty findText matches nothing. With Qt::CaseInsensitive characters are
// compared by their case folding; replaceText is inserted exactly as given.
ReplaceResult replaceText(const QString &text, const QString &findText, const QString &replaceText,
    Qt::CaseSensitivity sensitivity);
