#pragma once

#include "engine/model/binarydrawingsearch.h"

struct BinaryDrawing;

// Lists the matches in binary drawings read through libvisio: in the shapes' texts and the
// pages' names (libvisio shows neither shape names nor shape data), with the matching of the
// drawings the engine edits. A match is told as the change a replacement would make, on the
// page and, where libvisio names it, the shape.
class LibvisioDrawingSearch final : public BinaryDrawingSearch
{
public:
    std::optional<BinaryMatches> search(
        const QString &path, const BinarySearchRequest &request) const override;

    // The matches in a drawing read already; path names it in the changes and in a Failure.
    static BinaryMatches matches(
        const BinaryDrawing &drawing, const QString &path, const BinarySearchRequest &request);
};
