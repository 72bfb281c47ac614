#include "engine/direct/textdiff.h"

#include <QChar>

#include <algorithm>
#include <map>
#include <string>

namespace TextDiff {

namespace {

// Myers' difference algorithm over any sequence, splitting at the middle snake so that memory
// stays linear.
template<typename Element> class Differ
{
public:
    using Sequence = std::basic_string_view<Element>;

    Differ(Sequence a, Sequence b)
        : m_a(a)
        , m_b(b)
    { }

    std::vector<Hunk> run()
    {
        compareRange(0, int(m_a.size()), 0, int(m_b.size()));
        return std::move(m_hunks);
    }

private:
    void add(int a0, int a1, int b0, int b1)
    {
        if (!m_hunks.empty() && m_hunks.back().oldEnd == a0 && m_hunks.back().newEnd == b0) {
            m_hunks.back().oldEnd = a1;
            m_hunks.back().newEnd = b1;
            return;
        }
        m_hunks.push_back({ a0, a1, b0, b1 });
    }

    void compareRange(int a0, int a1, int b0, int b1)
    {
        while (a0 < a1 && b0 < b1 && m_a[a0] == m_b[b0]) {
            ++a0;
            ++b0;
        }
        while (a0 < a1 && b0 < b1 && m_a[a1 - 1] == m_b[b1 - 1]) {
            --a1;
            --b1;
        }
        if (a0 == a1 && b0 == b1)
            return;
        if (a0 == a1 || b0 == b1) {
            add(a0, a1, b0, b1);
            return;
        }
        int x = 0;
        int y = 0;
        if (!middleSnake(a0, a1, b0, b1, &x, &y) || (x == a0 && y == b0) || (x == a1 && y == b1)) {
            add(a0, a1, b0, b1);
            return;
        }
        compareRange(a0, x, b0, y);
        compareRange(x, a1, y, b1);
    }

    // Finds a point (x, y) on an optimal path through the range; false when the work budget
    // is spent, in which case the caller treats the whole range as one change.
    bool middleSnake(int a0, int a1, int b0, int b1, int *splitX, int *splitY)
    {
        const int n = a1 - a0;
        const int m = b1 - b0;
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD;
        const int length = 2 * maxD + 2;
        std::vector<int> forward(length, -1);
        std::vector<int> backward(length, -1);
        forward[offset + 1] = 0;
        backward[offset + 1] = 0;
        const int delta = n - m;
        const bool front = delta % 2 != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            if (m_budget <= 0)
                return false;
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int k1Offset = offset + k1;
                int x1 = (k1 == -d || (k1 != d && forward[k1Offset - 1] < forward[k1Offset + 1]))
                    ? forward[k1Offset + 1]
                    : forward[k1Offset - 1] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && m_a[a0 + x1] == m_b[b0 + y1]) {
                    ++x1;
                    ++y1;
                    --m_budget;
                }
                --m_budget;
                forward[k1Offset] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (front) {
                    const int k2Offset = offset + delta - k1;
                    if (k2Offset >= 0 && k2Offset < length && backward[k2Offset] != -1
                        && x1 >= n - backward[k2Offset]) {
                        *splitX = a0 + x1;
                        *splitY = b0 + y1;
                        return true;
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int k2Offset = offset + k2;
                int x2 = (k2 == -d || (k2 != d && backward[k2Offset - 1] < backward[k2Offset + 1]))
                    ? backward[k2Offset + 1]
                    : backward[k2Offset - 1] + 1;
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && m_a[a1 - x2 - 1] == m_b[b1 - y2 - 1]) {
                    ++x2;
                    ++y2;
                    --m_budget;
                }
                --m_budget;
                backward[k2Offset] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!front) {
                    const int k1Offset = offset + delta - k2;
                    if (k1Offset >= 0 && k1Offset < length && forward[k1Offset] != -1) {
                        const int x1 = forward[k1Offset];
                        const int y1 = offset + x1 - k1Offset;
                        if (x1 >= n - x2) {
                            *splitX = a0 + x1;
                            *splitY = b0 + y1;
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    Sequence m_a;
    Sequence m_b;
    std::vector<Hunk> m_hunks;
    // Bounds the work on long, wholly different texts; they then become one change.
    long long m_budget = 50'000'000;
};

bool isWordCharacter(char32_t code)
{
    return code == U'_' || QChar::isLetterOrNumber(code) || QChar::isMark(code);
}

// The units of the character at i: two for a surrogate pair.
size_t unitsAt(std::u16string_view text, size_t i)
{
    return QChar::isHighSurrogate(text[i]) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1])
        ? 2
        : 1;
}

char32_t codeAt(std::u16string_view text, size_t i)
{
    return unitsAt(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i];
}

// True when position lies between the two halves of a surrogate pair.
bool splitsPair(std::u16string_view text, int position)
{
    return position > 0 && position < int(text.size()) && QChar::isLowSurrogate(text[position])
        && QChar::isHighSurrogate(text[position - 1]);
}

// The text cut into words and single other characters, each named by a number that equal
// pieces share; starts holds where each piece begins, and one more entry for the end.
std::vector<int> pieces(
    std::u16string_view text, std::map<std::u16string_view, int> &names, std::vector<int> &starts)
{
    std::vector<int> result;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i + unitsAt(text, i);
        if (isWordCharacter(codeAt(text, i))) {
            while (end < text.size() && isWordCharacter(codeAt(text, end)))
                end += unitsAt(text, end);
        }
        const auto name = names.emplace(text.substr(i, end - i), int(names.size())).first;
        result.push_back(name->second);
        starts.push_back(int(i));
        i = end;
    }
    starts.push_back(int(text.size()));
    return result;
}

int weight(const Hunk &hunk)
{
    return std::max(hunk.oldEnd - hunk.oldBegin, hunk.newEnd - hunk.newBegin);
}

bool anchored(const Anchors &anchors, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        if (i < int(anchors.fixed.size()) && anchors.fixed[i])
            return true;
    }
    for (int i = begin; i <= end; ++i) {
        if (i < int(anchors.runStarts.size()) && anchors.runStarts[i])
            return true;
    }
    return false;
}

bool holdsFixed(const Anchors &anchors, int begin, int end)
{
    for (int i = begin; i < end; ++i) {
        if (i < int(anchors.fixed.size()) && anchors.fixed[i])
            return true;
    }
    return false;
}

// A deletion between equal characters could sit at several places, and the comparison puts it
// as late as it can: "Total: " taken from before a field that shows "Total" would cut into the
// field. Moves each such deletion, within the equal stretch around it, to where it takes no
// field character or line break, if there is such a place.
void moveDeletionsOffFixed(
    std::vector<Hunk> &hunks, std::u16string_view before, const Anchors &anchors)
{
    for (size_t h = 0; h < hunks.size(); ++h) {
        Hunk &hunk = hunks[h];
        if (hunk.newBegin != hunk.newEnd || !holdsFixed(anchors, hunk.oldBegin, hunk.oldEnd))
            continue;
        // Keep an equal character between this change and its neighbours, so they stay apart.
        const int lowest = h == 0 ? 0 : hunks[h - 1].oldEnd + 1;
        const int highest = h + 1 == hunks.size() ? int(before.size()) : hunks[h + 1].oldBegin - 1;
        int shift = 0;
        bool found = false;
        for (int step = 1; hunk.oldBegin - step >= lowest
             && before[hunk.oldBegin - step] == before[hunk.oldEnd - step];
             ++step) {
            if (!holdsFixed(anchors, hunk.oldBegin - step, hunk.oldEnd - step)
                && !splitsPair(before, hunk.oldBegin - step)
                && !splitsPair(before, hunk.oldEnd - step)) {
                shift = -step;
                found = true;
                break;
            }
        }
        for (int step = 1; !found && hunk.oldEnd + step <= highest
             && before[hunk.oldBegin + step - 1] == before[hunk.oldEnd + step - 1];
             ++step) {
            if (!holdsFixed(anchors, hunk.oldBegin + step, hunk.oldEnd + step)
                && !splitsPair(before, hunk.oldBegin + step)
                && !splitsPair(before, hunk.oldEnd + step)) {
                shift = step;
                found = true;
            }
        }
        hunk.oldBegin += shift;
        hunk.oldEnd += shift;
        hunk.newBegin += shift;
        hunk.newEnd += shift;
    }
}

// The coarser comparison for texts too long for the exact one: from each place where the texts
// part, the characters of a short window of both are compared exactly, and the changes in the
// first half of it are taken before moving on. A find and replace changes texts in short,
// separate places, so it finds the same changes; memory stays that of one window, and time
// grows with the texts, not with their square. Where the texts do not agree again within a
// window, the rest becomes one change, trimmed of what both end with.
std::vector<Hunk> coarseCompare(std::u16string_view before, std::u16string_view after)
{
    constexpr int window = 256;
    const int n = int(before.size());
    const int m = int(after.size());
    std::vector<Hunk> hunks;
    int i = 0;
    int j = 0;
    while (true) {
        while (i < n && j < m && before[i] == after[j]) {
            ++i;
            ++j;
        }
        // The windows hold about the same stretch of both texts when the new one is as much
        // longer or shorter everywhere as it is on the whole, as after a find and replace.
        const double ratio = double(m - j) / double(std::max(1, n - i));
        const int newWindow = std::clamp(int(window * ratio), window / 16, window * 16);
        const int oldEnd = std::min(n, i + window);
        const int newEnd = std::min(m, j + newWindow);
        const bool last = oldEnd == n && newEnd == m;
        if (i == n || j == m || last) {
            for (Hunk hunk : Differ<char16_t>(before.substr(i), after.substr(j)).run()) {
                hunk.oldBegin += i;
                hunk.oldEnd += i;
                hunk.newBegin += j;
                hunk.newEnd += j;
                hunks.push_back(hunk);
            }
            return hunks;
        }
        const std::vector<Hunk> found
            = Differ<char16_t>(before.substr(i, oldEnd - i), after.substr(j, newEnd - j)).run();
        int taken = 0;
        for (const Hunk &hunk : found) {
            const bool reachesEnd = hunk.oldEnd == oldEnd - i || hunk.newEnd == newEnd - j;
            if (reachesEnd
                || (taken > 0 && (hunk.oldEnd > window / 2 || hunk.newEnd > newWindow / 2)))
                break;
            hunks.push_back(
                { hunk.oldBegin + i, hunk.oldEnd + i, hunk.newBegin + j, hunk.newEnd + j });
            ++taken;
        }
        if (taken == 0) {
            int restOld = n;
            int restNew = m;
            while (restOld > i && restNew > j && before[restOld - 1] == after[restNew - 1]) {
                --restOld;
                --restNew;
            }
            hunks.push_back({ i, restOld, j, restNew });
            return hunks;
        }
        i = hunks.back().oldEnd;
        j = hunks.back().newEnd;
    }
}

// Widens each change that begins or ends between the halves of a surrogate pair over the
// whole pair. Changes that touch where they would split a pair are joined first; every other
// change has an equal unit beside it in both texts, which it takes in.
std::vector<Hunk> keepPairsWhole(
    const std::vector<Hunk> &hunks, std::u16string_view before, std::u16string_view after)
{
    std::vector<Hunk> whole;
    whole.reserve(hunks.size());
    for (const Hunk &hunk : hunks) {
        if (!whole.empty() && whole.back().oldEnd == hunk.oldBegin
            && (splitsPair(before, hunk.oldBegin) || splitsPair(after, hunk.newBegin))) {
            whole.back().oldEnd = hunk.oldEnd;
            whole.back().newEnd = hunk.newEnd;
        } else {
            whole.push_back(hunk);
        }
    }
    for (Hunk &hunk : whole) {
        if (splitsPair(before, hunk.oldBegin) || splitsPair(after, hunk.newBegin)) {
            --hunk.oldBegin;
            --hunk.newBegin;
        }
        if (splitsPair(before, hunk.oldEnd) || splitsPair(after, hunk.newEnd)) {
            ++hunk.oldEnd;
            ++hunk.newEnd;
        }
    }
    return whole;
}

} // namespace

std::vector<Hunk> compare(
    std::u16string_view before, std::u16string_view after, const Anchors &anchors)
{
    if (before.size() + after.size() > exactLimit)
        return fold(keepPairsWhole(coarseCompare(before, after), before, after), before, anchors);
    std::map<std::u16string_view, int> names;
    std::vector<int> beforeStarts;
    std::vector<int> afterStarts;
    const std::vector<int> beforePieces = pieces(before, names, beforeStarts);
    const std::vector<int> afterPieces = pieces(after, names, afterStarts);
    const std::vector<Hunk> wordHunks
        = Differ<int>(std::basic_string_view<int>(beforePieces.data(), beforePieces.size()),
            std::basic_string_view<int>(afterPieces.data(), afterPieces.size()))
              .run();

    std::vector<Hunk> characterHunks;
    for (const Hunk &words : wordHunks) {
        const int oldBegin = beforeStarts[words.oldBegin];
        const int newBegin = afterStarts[words.newBegin];
        const std::vector<Hunk> characters
            = Differ<char16_t>(before.substr(oldBegin, beforeStarts[words.oldEnd] - oldBegin),
                after.substr(newBegin, afterStarts[words.newEnd] - newBegin))
                  .run();
        for (Hunk hunk : characters) {
            hunk.oldBegin += oldBegin;
            hunk.oldEnd += oldBegin;
            hunk.newBegin += newBegin;
            hunk.newEnd += newBegin;
            characterHunks.push_back(hunk);
        }
    }
    return fold(keepPairsWhole(characterHunks, before, after), before, anchors);
}

std::vector<Hunk> fold(
    const std::vector<Hunk> &hunks, std::u16string_view before, const Anchors &anchors)
{
    std::vector<Hunk> merged;
    for (const Hunk &hunk : hunks) {
        merged.push_back(hunk);
        while (merged.size() >= 2) {
            Hunk &left = merged[merged.size() - 2];
            const Hunk &right = merged.back();
            const int gap = right.oldBegin - left.oldEnd;
            if (gap > std::min(weight(left), weight(right))
                || anchored(anchors, left.oldEnd, right.oldBegin))
                break;
            left.oldEnd = right.oldEnd;
            left.newEnd = right.newEnd;
            merged.pop_back();
        }
    }
    moveDeletionsOffFixed(merged, before, anchors);
    return merged;
}

} // namespace TextDiff
