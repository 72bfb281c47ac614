#pragma once

#include <QString>

#include <vector>

// A changed text read as one: what the texts before and after share, and what the change took
// out and put in, piece by piece in reading order.
namespace ChangeMarks {

struct Piece
{
    enum Kind { Same, Removed, Added };
    Kind kind = Same;
    QString text;

    bool operator==(const Piece &) const = default;
};
using Pieces = std::vector<Piece>;

// The pieces of a change: where before and after differ, what before lost comes first and what
// after gained follows it. Characters outside the basic plane are never split, and a shared run
// shorter than a few characters inside a change is counted as changed, so that a replaced word
// reads as one.
Pieces compare(const QString &before, const QString &after);

// The pieces around the changes: a shared text longer than context characters on each side of a
// change keeps only those, cut with "…"; line breaks show as " ↵ ". Enough to read the change
// in one line of a list.
Pieces inContext(const Pieces &pieces, qsizetype context = 40);

// The text before (shared and removed pieces) or after (shared and added pieces).
QString side(const Pieces &pieces, Piece::Kind changed);

} // namespace ChangeMarks
