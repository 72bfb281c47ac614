// The matches listed in binary drawings follow the matching of the drawings the engine edits,
// and on real drawings they are what vsd2text shows.

#include "engine/binary/libvisiodrawingsearch.h"

#include "core/failure.h"
#include "engine/binary/binarydrawing.h"
#include "engine/procedures/visio1.h"
#include "independentreader.h"
#include "testdrawings.h"
#include "testnames.h"

#include "qstringprinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// Builds a request whose pairs and match-case flag come from callables returning the captured
// values. By default letter case is ignored, no match option is set, and only shape text is
// searched.
BinarySearchRequest requestOf(Pairs pairs, bool matchCase = false, MatchOptions match = {},
    unsigned places = DocumentOptions::placeBit(TextPlace::ShapeText))
{
    // The lambdas hold copies of the arguments, so the request does not depend on the caller's
    // variables.
    return { [pairs] { return pairs; }, [matchCase] { return matchCase; }, match, places };
}

// Two pages: a foreground page with a shape named by its ID and one libvisio does not name,
// and a background page.
BinaryDrawing plan()
{
    BinaryDrawing drawing;
    // Texts refer to pages by index: 0 is "Pump room" and 1 is "Background".
    drawing.pages = { QStringLiteral("Pump room"), QStringLiteral("Background") };
    // Each text is page index, shape ID and text, in painting order. ID 0 is the shape left
    // unnamed.
    drawing.texts = { { 0, 5, QStringLiteral("Pump P-1\nspare pump") },
        { 0, 0, QStringLiteral("Pumping station") }, { 1, 9, QStringLiteral("PUMP works") } };
    return drawing;
}

// The name becomes the test's name through TestNames::BySentence.
struct MatchCase
{
    const char *name;
    BinarySearchRequest request;
    // page, shape ID, place, before, after, matches, for each text with a match
    std::vector<std::tuple<QString, int, QString, QString, QString, int>> texts;
};

class BinaryMatching : public testing::TestWithParam<MatchCase>
{
};

} // namespace

TEST_P(BinaryMatching, listsEachTextWithItsMatches)
{
    const MatchCase &c = GetParam();
    // Every case searches the same plan() drawing under one path and compares what it finds in
    // order.
    const BinaryMatches found
        = LibvisioDrawingSearch::matches(plan(), QStringLiteral("/d/plan.vsd"), c.request);
    std::vector<std::tuple<QString, int, QString, QString, QString, int>> texts;
    int count = 0;
    for (const TextChange &change : found.texts) {
        texts.emplace_back(change.page, change.shapeId, textPlaceName(change.place), change.before,
            change.after, change.replacements);
        // Every change must be marked binary, carry the path it was searched under, and not be
        // inherited.
        EXPECT_TRUE(change.binary);
        EXPECT_EQ(change.file, QStringLiteral("/d/plan.vsd"));
        EXPECT_FALSE(change.inherited);
        count += change.replacements;
    }
    // The comparison is ordered, so page names must come after their page's shape texts, as the
    // page-names case expects.
    EXPECT_EQ(texts, c.texts);
    // The total must equal the sum of the per-text replacements, so a text counted twice or left
    // out shows here.
    EXPECT_EQ(found.count, count);
}

// With case ignored, "Pump P-1\nspare pump" gets 2 replacements. Without whole words, "Pumping"
// becomes "faning". The regular-expression cases show that ^ and $ bound each line: "Pump P-1"
// fails \w+ at its hyphen, so only "spare pump" becomes "pump". In the ordered sets, "spare" then
// "reserve pump" add up to 2. Page names hold "room" and shape texts do not.
INSTANTIATE_TEST_SUITE_P(Rules, BinaryMatching,
    testing::Values(
        MatchCase { "letter case is ignored unless asked",
            requestOf({ { QStringLiteral("pump"), QStringLiteral("fan") } }),
            { { QStringLiteral("Pump room"), 5, QStringLiteral("text"),
                  QStringLiteral("Pump P-1\nspare pump"), QStringLiteral("fan P-1\nspare fan"), 2 },
                { QStringLiteral("Pump room"), 0, QStringLiteral("text"),
                    QStringLiteral("Pumping station"), QStringLiteral("faning station"), 1 },
                { QStringLiteral("Background"), 9, QStringLiteral("text"),
                    QStringLiteral("PUMP works"), QStringLiteral("fan works"), 1 } } },
        MatchCase { "match case",
            requestOf({ { QStringLiteral("pump"), QStringLiteral("fan") } }, true),
            { { QStringLiteral("Pump room"), 5, QStringLiteral("text"),
                QStringLiteral("Pump P-1\nspare pump"), QStringLiteral("Pump P-1\nspare fan"),
                1 } } },
        MatchCase { "whole words",
            requestOf(
                { { QStringLiteral("pump"), QStringLiteral("fan") } }, false, { true, false }),
            { { QStringLiteral("Pump room"), 5, QStringLiteral("text"),
                  QStringLiteral("Pump P-1\nspare pump"), QStringLiteral("fan P-1\nspare fan"), 2 },
                { QStringLiteral("Background"), 9, QStringLiteral("text"),
                    QStringLiteral("PUMP works"), QStringLiteral("fan works"), 1 } } },
        MatchCase { "a regular expression matches within a line",
            requestOf(
                { { QStringLiteral("^p\\w+$"), QStringLiteral("[$0]") } }, true, { false, true }),
            {} },
        MatchCase { "a regular expression's ends are each line's",
            requestOf({ { QStringLiteral("^\\w+ (\\w+)$"), QStringLiteral("$1") } }, false,
                { false, true }),
            { { QStringLiteral("Pump room"), 5, QStringLiteral("text"),
                  QStringLiteral("Pump P-1\nspare pump"), QStringLiteral("Pump P-1\npump"), 1 },
                { QStringLiteral("Pump room"), 0, QStringLiteral("text"),
                    QStringLiteral("Pumping station"), QStringLiteral("station"), 1 },
                { QStringLiteral("Background"), 9, QStringLiteral("text"),
                    QStringLiteral("PUMP works"), QStringLiteral("works"), 1 } } },
        MatchCase { "sets apply in order, each on what the ones before left",
            requestOf({ { QStringLiteral("spare"), QStringLiteral("reserve") },
                { QStringLiteral("reserve pump"), QStringLiteral("standby") } }),
            { { QStringLiteral("Pump room"), 5, QStringLiteral("text"),
                QStringLiteral("Pump P-1\nspare pump"), QStringLiteral("Pump P-1\nstandby"),
                2 } } },
        MatchCase { "page names where they are asked for, after the page's texts",
            requestOf({ { QStringLiteral("room"), QStringLiteral("hall") } }, false, {},
                DocumentOptions::placeBit(TextPlace::ShapeText)
                    | DocumentOptions::placeBit(TextPlace::PageNames)),
            { { QStringLiteral("Pump room"), 0, QStringLiteral("pages"),
                QStringLiteral("Pump room"), QStringLiteral("Pump hall"), 1 } } },
        MatchCase { "page names alone",
            requestOf({ { QStringLiteral("pump"), QStringLiteral("fan") } }, false, {},
                DocumentOptions::placeBit(TextPlace::PageNames)),
            { { QStringLiteral("Pump room"), 0, QStringLiteral("pages"),
                QStringLiteral("Pump room"), QStringLiteral("fan room"), 1 } } },
        MatchCase { "places libvisio does not show hold nothing",
            requestOf({ { QStringLiteral("pump"), QStringLiteral("fan") } }, false, {},
                DocumentOptions::placeBit(TextPlace::ShapeData)
                    | DocumentOptions::placeBit(TextPlace::ShapeNames)),
            {} },
        MatchCase { "an empty find text matches nothing",
            requestOf({ { QString(), QStringLiteral("fan") } }), {} }),
    TestNames::BySentence());

// A text the matcher gives up on fails the drawing with a description naming the text.
TEST(BinaryMatchingLimits, aTextTheMatcherGivesUpOnIsAFailureNamingIt)
{
    // The 5000 a's are followed by "!", so "(a|aa)+$" can never reach the end, and every way of
    // splitting the run must be tried before the match gives up.
    BinaryDrawing drawing;
    drawing.pages = { QStringLiteral("Plan") };
    drawing.texts = { { 0, 4, QString(5000, u'a') + QStringLiteral("! END") } };
    try {
        LibvisioDrawingSearch::matches(drawing, QStringLiteral("/d/plan.vsd"),
            requestOf({ { QStringLiteral("(a|aa)+$|END"), QStringLiteral("x") } }, false,
                { false, true }));
        // Reached only if matches returned without throwing.
        ADD_FAILURE() << "the search went through";
    } catch (const Failure &failure) {
        // The description names the file by its name alone, along with the shape ID, the page and
        // the pattern, and says the file was left as it was.
        EXPECT_EQ(failure.description(),
            QStringLiteral("\"plan.vsd\": the text of the shape (ID 4) on the page \"Plan\" could "
                           "not be searched: the regular expression \"(a|aa)+$|END\" reached the "
                           "limit the matcher sets on the work of one search. The file has not "
                           "been changed."));
    }
}

// The pairs and the option are not read for a file that is no binary drawing.
TEST(BinaryMatchingLimits, aFileThatIsNoBinaryDrawingIsLeftToTheEngine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.vsdx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with a zip signature but is no drawing, so it must be turned down before the
    // request is read.
    file.write("PK\x03\x04 not much of a package");
    file.close();
    // Both callables throw if called, and 1 is the place mask. A search that reads either of them
    // fails the test.
    const BinarySearchRequest request { []() -> Pairs { throw Failure(QStringLiteral("read")); },
        []() -> bool { throw Failure(QStringLiteral("read")); }, {}, 1 };
    // An empty optional means the file is left to the engine, and the call must not throw.
    EXPECT_FALSE(LibvisioDrawingSearch().search(path, request).has_value());
}

// On every binary drawing of the corpus, the matches of a word are as many as vsd2text shows
// of it, with letter case ignored and with it kept.
TEST(CorpusBinaryMatches, countWhatVsd2textShows)
{
    // Skips the test when no corpus is available.
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const QDir folder(TestDrawings::corpusFolder());
    int drawings = 0;
    int matches = 0;
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // Files that cannot be opened or do not start with this eight-byte signature are skipped,
        // so only binary drawings are counted.
        if (!file.open(QIODevice::ReadOnly)
            || file.read(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            continue;
        ++drawings;
        // The reference text is read independently of BinaryDrawing, so the two counts come from
        // separate readers.
        const QString shown = IndependentReader::text(path);
        const std::optional<BinaryDrawing> drawing = BinaryDrawing::read(path);
        ASSERT_TRUE(drawing.has_value()) << name.toStdString();
        for (const QString &word : { QStringLiteral("the"), QStringLiteral("e"),
                 QStringLiteral("Page"), QStringLiteral("Visio") }) {
            for (const bool matchCase : { false, true }) {
                SCOPED_TRACE(name.toStdString() + ": " + word.toStdString()
                    + (matchCase ? " with its case" : ""));
                const BinaryMatches found = LibvisioDrawingSearch::matches(
                    *drawing, path, requestOf({ { word, QStringLiteral("x") } }, matchCase));
                // Each word is searched with case ignored and with it kept, and each count is
                // compared with the occurrences in the shown text.
                EXPECT_EQ(found.count,
                    shown.count(word, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive));
                matches += found.count;
            }
        }
    }
    // Without these checks, an empty corpus or words that never match would pass without testing
    // anything.
    EXPECT_GT(drawings, 0);
    EXPECT_GT(matches, 0);
}
