#pragma once

#include <string_view>
#include <vector>

// The changed stretches between two versions of a text, so that an edit touches only what
// really changed and the formatting of everything else stays where it was.
namespace TextDiff {

// Characters before[oldBegin, oldEnd) became after[newBegin, newEnd).
struct Hunk
{
    int oldBegin = 0;
    int oldEnd = 0;
    int newBegin = 0;
    int newEnd = 0;
};

// The changes that turn before into after, left to right and never touching. Short equal
// stretches between two changes are folded into one change, as a whole-word replacement
// would be, unless before marks one of their characters as fixed (a field, a line break).
std::vector<Hunk> compare(
    std::u32string_view before, std::u32string_view after, const std::vector<bool> &fixed);

} // namespace TextDiff
