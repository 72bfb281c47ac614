#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The changed stretches between two versions of a text, so that an edit touches only what
// really changed and the formatting of everything else stays where it was. Texts are compared
// in UTF-16 code units, as Qt holds them; a change never splits a surrogate pair.
namespace TextDiff {

// Units before[oldBegin, oldEnd) became after[newBegin, newEnd).
struct Hunk
{
    int oldBegin = 0;
    int oldEnd = 0;
    int newBegin = 0;
    int newEnd = 0;
    // An insertion that belongs to the character before it: it goes before the run markers
    // at its place rather than after them.
    bool joinsBefore = false;
};

// What the old text holds besides its characters.
struct Anchors
{
    // Per unit: it belongs to a field or is a line break, and no change may be widened over
    // it.
    std::vector<bool> fixed;
    // Per position (one more than units): a run starts there, and no change may be widened
    // over it.
    std::vector<bool> runStarts;
};

// Texts longer than this together (in units) are compared coarsely, so that the memory one
// comparison takes stays bounded: from each place where they part, a short window of both is
// compared exactly, which finds the separate short changes a find and replace makes, each with
// its own runs kept; only where the texts do not agree again within a window does the rest of
// the text become one change.
constexpr size_t exactLimit = 1 << 20;

// The changes that turn before into after, left to right and never touching. Words are
// compared first, then the characters of changed words. A short equal stretch between two
// changes is folded into one change, as a whole-word replacement would be, unless an anchor
// lies in or at it.
std::vector<Hunk> compare(
    std::u16string_view before, std::u16string_view after, const Anchors &anchors);

// Changes left to right with short equal stretches between them folded as compare() does.
std::vector<Hunk> fold(
    const std::vector<Hunk> &hunks, std::u16string_view before, const Anchors &anchors);

} // namespace TextDiff
