#pragma once

#include <QString>

#include <functional>

// The scramble that keeps the recorded sample list from being read at a glance in the
// settings file. It works on the 8-bit codes of the code page, one output character per input
// character; it is no protection.
namespace Globals {

// Adds the codes of the key, walked from its start and round again, to the codes of the text;
// a sum above 255 wraps round by 255. yield runs once per character, so that a window stays
// responsive.
QString ScrambleText(const QString &text, const QString &key, const std::function<void()> &yield);

// Undoes ScrambleText with the same key: for a text whose codes are 1 to 255 it gives the
// text back.
QString UnscrambleText(const QString &text, const QString &key, const std::function<void()> &yield);

} // namespace Globals
