/*
 * Turns a binary drawing into the list of changes a replacement would make, without writing
 * anything. search reads the file through BinaryDrawing::read and hands the drawing to matches,
 * which builds one TextMatch per find pair, walks the pages in order and runs every pair over each
 * shape text and page name the request's places select.
 */
#include "engine/binary/libvisiodrawingsearch.h"

#include "core/failure.h"
#include "engine/binary/binarydrawing.h"

#include <QFileInfo>

#include <memory>

namespace {

QString describeText(TextPlace place, const QString &page, int shapeId)
{
    // A page name is told by its page alone; a shape text names the shape's ID only when it is
    // above 0.
    if (place == TextPlace::PageNames)
        return QStringLiteral("the name of the page \"%1\"").arg(page);
    const QString shape = shapeId > 0 ? QStringLiteral(" of the shape (ID %1)").arg(shapeId)
                                      : QStringLiteral(" of a shape");
    return QStringLiteral("the text") + shape + QStringLiteral(" on the page \"%1\"").arg(page);
}

} // namespace

std::optional<BinaryMatches> LibvisioDrawingSearch::search(
    const QString &path, const BinarySearchRequest &request) const
{
    const std::optional<BinaryDrawing> drawing = BinaryDrawing::read(path);
    // A file that is no binary drawing yields nothing, so the caller handles it another way.
    if (!drawing)
        return std::nullopt;
    return matches(*drawing, path, request);
}

BinaryMatches LibvisioDrawingSearch::matches(
    const BinaryDrawing &drawing, const QString &path, const BinarySearchRequest &request)
{
    const Qt::CaseSensitivity sensitivity
        = request.matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    std::vector<std::shared_ptr<const TextMatch>> pairs;
    for (const auto &[findText, replacement] : request.pairs())
        pairs.push_back(TextMatch::shared(findText, replacement, sensitivity, request.match));
    const auto searches = [&request](TextPlace place) {
        // places is a bit set indexed by TextPlace's value: a place whose value is 1 is searched
        // when the mask holds 0x2.
        return (request.places & (1u << unsigned(place))) != 0;
    };

    BinaryMatches found;
    // As a replacement would, each pair applies to what the ones before it left.
    const auto consider = [&](int page, int shapeId, TextPlace place, const QString &text) {
        QString after = text;
        int count = 0;
        for (const std::shared_ptr<const TextMatch> &pair : pairs) {
            try {
                // Each pair works on the previous pair's output, not on the original text.
                const ReplaceResult result = pair->apply(after);
                after = result.text;
                count += result.count;
            } catch (const Failure &failure) {
                // A Failure from a pair is rethrown naming the file and where the text lies,
                // keeping its kind.
                throw Failure(QStringLiteral("\"%1\": %2 could not be searched: %3. The file has "
                                             "not been changed.")
                                  .arg(QFileInfo(path).fileName(),
                                      describeText(place, drawing.pages.at(page), shapeId),
                                      failure.description()),
                    failure.kind());
            }
        }
        // Counts add over the pairs: pairs reporting 1 and 2 give replacements 3, with after
        // holding the last pair's output; a text no pair matched yields no change.
        if (count == 0)
            return;
        TextChange change;
        change.file = path;
        change.page = drawing.pages.at(page);
        change.shapeId = shapeId;
        change.place = place;
        change.before = text;
        change.after = after;
        change.replacements = count;
        change.binary = true;
        found.texts.push_back(std::move(change));
        found.count += count;
    };
    // Page by page, its shapes' texts before its name, as the document procedures go.
    size_t next = 0;
    for (int page = 0; page < drawing.pages.size(); ++page) {
        // next carries over from page to page, so texts must be ordered by page, as TextCollector
        // appends them.
        for (; next < drawing.texts.size() && drawing.texts[next].page == page; ++next) {
            if (searches(TextPlace::ShapeText))
                consider(page, drawing.texts[next].shapeId, TextPlace::ShapeText,
                    drawing.texts[next].text);
        }
        // Pages without a name are not searched by name.
        if (searches(TextPlace::PageNames) && !drawing.pages.at(page).isEmpty())
            consider(page, 0, TextPlace::PageNames, drawing.pages.at(page));
    }
    return found;
}
