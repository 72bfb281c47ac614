#pragma once

#include <QString>

#include <functional>

class Prompter;

namespace Main {

// The maker's home page, opened on about one start in a hundred.
inline constexpr char homePageAddress[] = "https://www.halvery.com/";

// The number that decides whether the home page opens: the whole part of 100 times a
// fraction from 0 up to but not including 1, plus 1, so 1 to 100.
int homePageNumber(double fraction);

// Draws that number from a generator seeded with the time of day.
int drawHomePageNumber();

// Opens the home page in the user's browser when the drawn number is 7; a failure to open it
// is thrown to the caller.
void MaybeOpenHomePage(Prompter &prompter, const std::function<int()> &drawNumber);

} // namespace Main
