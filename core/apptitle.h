#pragma once

#include <QString>

namespace Main {

// The product name that the window caption and the application title start from.
inline constexpr char productName[] = "Brimwell";

// The longest application title that keeps more than one word.
inline constexpr int appTitleLimit = 40;

// The application title for a product name: the last word is dropped, and dropped again while
// the result is longer than 40 characters, so a name of several words always loses at least
// one; a name without a space is used whole.
QString applicationTitleFor(const QString &productName);

} // namespace Main
