/*
 * Works out how one text became another as Same, Removed and Added pieces, then shortens them for
 * display. compare turns both texts into code points, so a character outside the basic plane is
 * one element and is never split. compareInto drops the shared start and end, then splits the rest
 * around its longest shared run and recurses on each side. When no run is long enough, the rest is
 * emitted whole as removed, then added. add joins neighbouring pieces of one kind, inContext trims
 * long shared pieces, and side rebuilds either text from the pieces.
 */
#include "app/changemarks.h"

#include <QList>

#include <algorithm>
#include <string>
#include <string_view>

namespace ChangeMarks {

namespace {

using Characters = std::u32string;
using View = std::u32string_view;

// A shared run inside a change counts only from this length on: "compressor" and "pump" share
// "mp", which is no part of either word that stayed.
constexpr size_t leastShared = 3;
// Beyond this many pairs of characters the middle of a change is not searched for shared runs.
constexpr size_t searchLimit = 1'000'000;

// Empty text adds nothing. A piece of the same kind as the last one is appended to it, because
// recursion can emit neighbours of one kind: a call's shared end is followed by the shared run of
// the level above.
void add(Pieces &pieces, Piece::Kind kind, View text)
{
    if (text.empty())
        return;
    const QString shown = QString::fromUcs4(text.data(), qsizetype(text.size()));
    if (!pieces.empty() && pieces.back().kind == kind)
        pieces.back().text += shown;
    else
        pieces.push_back({ kind, shown });
}

// The longest run both hold: its start in a, in b, and its length.
struct Run
{
    size_t inA = 0;
    size_t inB = 0;
    size_t length = 0;
};

// Dynamic programming over common runs: current[j] is the length of the run ending at a[i-1] and
// b[j-1]. Only two rows are kept. Because the test is strictly greater, the first of several
// equally long runs wins.
Run longestShared(View a, View b)
{
    Run best;
    // For example, middles of 1000 and 1001 characters give 1,001,000 pairs, so the result has
    // length 0 and the whole middle counts as changed.
    if (a.size() * b.size() > searchLimit)
        return best;
    std::vector<size_t> previous(b.size() + 1, 0);
    std::vector<size_t> current(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            current[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : 0;
            if (current[j] > best.length)
                best = { i - current[j], j - current[j], current[j] };
        }
        // Index 0 of both rows is never written and stays 0. Every other entry is overwritten
        // before it is read, so the rows need no clearing.
        std::swap(previous, current);
    }
    return best;
}

void compareInto(Pieces &pieces, View a, View b)
{
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    size_t suffix = 0;
    // The end is bounded by what remains after the start, so the two never overlap. For "aa" and
    // "aaa" the start is 2 and the end is 0, leaving "" against "a", which yields one Added "a".
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
        && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    add(pieces, Piece::Same, a.substr(0, prefix));
    const View middleA = a.substr(prefix, a.size() - prefix - suffix);
    const View middleB = b.substr(prefix, b.size() - prefix - suffix);
    const Run shared = longestShared(middleA, middleB);
    // For "red pump" and "blue pump", the shared end " pump" is stripped, and "red" and "blue"
    // share only "e". That is under leastShared, so the result is Removed "red" and Added "blue".
    if (shared.length >= leastShared) {
        compareInto(pieces, middleA.substr(0, shared.inA), middleB.substr(0, shared.inB));
        add(pieces, Piece::Same, middleA.substr(shared.inA, shared.length));
        compareInto(pieces, middleA.substr(shared.inA + shared.length),
            middleB.substr(shared.inB + shared.length));
    } else {
        add(pieces, Piece::Removed, middleA);
        add(pieces, Piece::Added, middleB);
    }
    // The shared end goes last, after all pieces of the middle.
    add(pieces, Piece::Same, a.substr(a.size() - suffix));
}

Characters characters(const QString &text)
{
    // toUcs4 merges each surrogate pair into one value.
    const QList<uint> ucs4 = text.toUcs4();
    return Characters(ucs4.begin(), ucs4.end());
}

QString oneLine(QString text)
{
    // "\r\n" is handled first so that it shows as one mark, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar lineEnd : { QChar(u'\n'), QChar(u'\r'), QChar(u'\u2028'), QChar(u'\u2029') })
        text.replace(lineEnd, QStringLiteral(" \u21B5 "));
    return text;
}

// The first or last count characters of text, never half of a surrogate pair.
QString ends(const QString &text, qsizetype count, bool last)
{
    // Counts characters as code points, not UTF-16 units.
    const Characters all = characters(text);
    const size_t kept = std::min(all.size(), size_t(count));
    const View part = last ? View(all).substr(all.size() - kept) : View(all).substr(0, kept);
    return QString::fromUcs4(part.data(), qsizetype(part.size()));
}

} // namespace

Pieces compare(const QString &before, const QString &after)
{
    Pieces pieces;
    const Characters a = characters(before);
    const Characters b = characters(after);
    compareInto(pieces, a, b);
    return pieces;
}

// Only Same pieces are cut. A first piece keeps its last context characters, a last piece its
// first ones, and a middle piece both ends. A piece that is both first and last means nothing
// changed; it keeps its first 2×context characters. A middle piece must exceed 2×context+1: at
// exactly 81 characters with context 40, the cut would only swap one character for "…".
Pieces inContext(const Pieces &pieces, qsizetype context)
{
    const QString cut = QStringLiteral("\u2026");
    Pieces shown;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece piece = pieces[i];
        if (piece.kind == Piece::Same) {
            const bool first = i == 0;
            const bool last = i + 1 == pieces.size();
            // Length in code points, matching what ends counts.
            const qsizetype length = piece.text.toUcs4().size();
            if (first && !last && length > context) {
                piece.text = cut + ends(piece.text, context, true);
            } else if (last && !first && length > context) {
                piece.text = ends(piece.text, context, false) + cut;
            } else if (!first && !last && length > 2 * context + 1) {
                piece.text
                    = ends(piece.text, context, false) + cut + ends(piece.text, context, true);
            } else if (first && last && length > 2 * context) {
                piece.text = ends(piece.text, 2 * context, false) + cut;
            }
        }
        // Line breaks are replaced after cutting, in every kind of piece, so the limits above
        // count the original characters.
        piece.text = oneLine(piece.text);
        shown.push_back(piece);
    }
    return shown;
}

// Passing Removed yields the text before; passing Added yields the text after. On pieces from
// inContext the result holds the "…" cuts.
QString side(const Pieces &pieces, Piece::Kind changed)
{
    QString text;
    for (const Piece &piece : pieces) {
        if (piece.kind == Piece::Same || piece.kind == changed)
            text += piece.text;
    }
    return text;
}

} // namespace ChangeMarks
