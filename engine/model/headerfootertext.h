#pragma once

#include "engine/model/replacetext.h"

#include <QString>

#include <functional>

// The text of a header or footer of the printed page, which mixes plain text with escape
// codes that Visio fills in when it prints: &p (page number), &P (page count), &n (page
// name), &f (file name), &e (extension), &d &D (date), &t (time) and && (one ampersand).
namespace HeaderFooterText {

// Applies replace to each stretch of plain text between escape codes, "&&" read as the one
// ampersand it prints and written back doubled, and puts the codes back where they were:
// a match never takes in a code, nor is one made of the text around it.
ReplaceResult replace(
    const QString &text, const std::function<ReplaceResult(const QString &)> &replace);

} // namespace HeaderFooterText
