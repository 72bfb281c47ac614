#pragma once

#include "engine/model/textchange.h"
#include "engine/model/textmatch.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the search of a drawing in the binary format found: each text that holds a match, told
// as the change a replacement would make there (never made), and the matches in all.
struct BinaryMatches
{
    std::vector<TextChange> texts;
    int count = 0;
};

// What a search of a binary drawing looks for. The pairs and the option are read only once the
// file is known to be such a drawing.
struct BinarySearchRequest
{
    // The find/replace pairs in the order they apply, each on what the ones before left.
    std::function<std::vector<std::pair<QString, QString>>()> pairs;
    // The Match Case option: true for the exact comparison.
    std::function<bool()> matchCase;
    MatchOptions match;
    // The places searched, as bits of DocumentOptions::placeBit().
    unsigned places = 0;
};

// Lists the matches in drawings of the binary format of Visio 2010 and earlier (.vsd .vss .vst
// .vdw), which the engines here read but never change.
class BinaryDrawingSearch
{
public:
    virtual ~BinaryDrawingSearch() = default;

    // The matches in the drawing at path, or nothing when the file is no binary drawing (then
    // the engine opens or refuses it as it does any file). Throws a Failure naming the drawing
    // when it is one that cannot be read or searched.
    virtual std::optional<BinaryMatches> search(
        const QString &path, const BinarySearchRequest &request) const = 0;
};
