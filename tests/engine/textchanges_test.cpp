/*
 * Runs the replace procedure on copied fixture drawings, in both file formats, and checks the
 * changes it reports. Every change must reach the observer as one line, in order, naming the
 * copied file. The result's per-place counts, total and left-alone count must agree with those
 * lines. RecordingObserver turns each reported change into a text line, and ObserverCase pairs a
 * fixture, find and replace texts and a mask of places with the lines and counts expected. After
 * each forward run, the sets procedure runs the same file back with the texts swapped, and it must
 * report one change per value actually written.
 */
#include "engine/procedures/visio1.h"

#include "engine/direct/directapplicationfactory.h"
#include "sets/stringlistsetssource.h"

#include "qstringprinter.h"
#include "scriptedprompter.h"
#include "scriptedwaiter.h"
#include "testdrawings.h"
#include "testnames.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every change told, as one line: place, page, shape, cell, before -> after, count and the
// inheritance marks.
class RecordingObserver final : public TextChangeObserver
{
public:
    void changed(const TextChange &change) override
    {
        // A line reads, for example, "data [Übersicht Pumpwerk Nord] 1 Pump Maker: Pump works Nord
        // -> Pump works Süd x1"; the shape and cell parts drop out for places that have none, as
        // the page-name and comment lines show.
        QString line = textPlaceName(change.place) + u" ["_s + change.page + u"] "_s;
        // A shape id of 0 marks a change outside any shape, such as a page name or a comment, so
        // neither id nor name is written.
        if (change.shapeId != 0)
            line += QString::number(change.shapeId) + u" "_s + change.shapeName + u" "_s;
        if (!change.cell.isEmpty())
            line += change.cell + u": "_s;
        line += change.before + u" -> "_s + change.after + u" x"_s
            + QString::number(change.replacements);
        if (change.inherited)
            line += u" inherited"_s;
        if (change.leftAlone)
            line += u" left alone"_s;
        lines << line;
        // Kept apart from the lines so the test can check that every change names the copied file.
        files << change.file;
    }

    QStringList lines;
    QStringList files;
};

struct ObserverCase
{
    std::string name;
    QString fixture;
    QString findText;
    QString replacement;
    // Mask of TextPlace bits built with bit(). The cases read byPlace in this order: shape text,
    // shape data, user cells, page names, comments.
    unsigned places;
    QStringList expected;
    std::array<int, textPlaceCount> byPlace;
    // Number of inherited values reported as left alone; they appear in expected but are not
    // counted in byPlace.
    int leftAlone;
};

constexpr unsigned bit(TextPlace place)
{
    return DocumentOptions::placeBit(place);
}

std::vector<ObserverCase> observerCases()
{
    const unsigned all = bit(TextPlace::ShapeText) | bit(TextPlace::ShapeData)
        | bit(TextPlace::UserCells) | bit(TextPlace::PageNames) | bit(TextPlace::Comments);
    // In the first case two inherited values are left alone, so shape data and user cells each
    // count one of their two lines. The page lines carry the page name as it was before this run
    // renamed it.
    return {
        { "every place, with the page named as it was before its rename", u"text-beyond-shapes"_s,
            u"Nord"_s, u"Süd"_s, all,
            { u"data [Übersicht Pumpwerk Nord] 1 Pump Maker: Pump works Nord -> Pump works Süd x1"_s,
                u"user [Übersicht Pumpwerk Nord] 1 Pump Site: Pumpwerk Nord -> Pumpwerk Süd x1"_s,
                u"data [Übersicht Pumpwerk Nord] 2 Valve Maker: Pump works Nord -> Pump works "
                u"Süd x1 inherited left alone"_s,
                u"user [Übersicht Pumpwerk Nord] 2 Valve Site: Pumpwerk Nord -> Pumpwerk Süd x1 "
                u"inherited left alone"_s,
                u"pages [Übersicht Pumpwerk Nord] Übersicht Pumpwerk Nord -> Übersicht Pumpwerk "
                u"Süd x1"_s,
                u"pages [泵站 Nord] 泵站 Nord -> 泵站 Süd x1"_s },
            { 0, 1, 1, 2, 0 }, 2 },
        { "shape text and comments", u"text-beyond-shapes"_s, u"pump"_s, u"fan"_s,
            bit(TextPlace::ShapeText) | bit(TextPlace::Comments),
            { u"text [Übersicht Pumpwerk Nord] 1 Pump Pump P-101 -> fan P-101 x1"_s,
                u"comments [Übersicht Pumpwerk Nord] Is the pump P-101 still here? -> Is the fan "
                u"P-101 still here? x1"_s },
            { 1, 0, 0, 0, 1 }, 0 },
        // The shape gets a text of its own, as the window program writes it: inherited, not
        // left alone.
        { "text inherited from a master", u"inherited-master-text"_s, u"Pump tag"_s, u"Fan tag"_s,
            bit(TextPlace::ShapeText),
            { u"text [Tags] 1 Pump tag Pump tag \uFFFC -> Fan tag \uFFFC x1 inherited"_s,
                u"text [Tags] 2 Pump tag.2 Pump tag \uFFFC -> Fan tag \uFFFC x1 inherited"_s,
                u"text [Tags] 3 Pump tag.3 Spare pump tag -> Spare Fan tag x1"_s },
            { 3, 0, 0, 0, 0 }, 0 },
    };
}

class TextChanges : public testing::TestWithParam<ObserverCase>
{
};

TEST_P(TextChanges, reachTheObserverOneByOneWithWhereAndWhat)
{
    const ObserverCase &c = GetParam();
    // Each fixture exists in both formats and must give the same lines and counts.
    for (const char *extension : { ".vsdx", ".vdx" }) {
        SCOPED_TRACE(extension);
        QTemporaryDir dir;
        const QString name = c.fixture + QLatin1String(extension);
        // Works on a copy inside the temporary directory, so the fixture stays untouched and the
        // copy goes when dir is destroyed at the end of the pass.
        const QString path = TestDrawings::copy(TestDrawings::fixture(name), dir.filePath(name));
        DirectApplicationFactory factory;
        ScriptedPrompter prompter;
        ScriptedWaiter waiter;
        const DocumentContext context { factory, prompter, waiter, [] {
                                           return false;
                                       } };
        RecordingObserver observer;
        DocumentOptions options;
        options.places = c.places;
        options.observer = &observer;
        const DocumentResult result
            = Visio1::ReplaceByFileXY(path, c.findText, c.replacement, context, options);
        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(observer.lines, c.expected);
        EXPECT_EQ(observer.files, QStringList(c.expected.size(), path));
        EXPECT_EQ(result.byPlace, c.byPlace);
        EXPECT_EQ(result.inheritedLeftAlone, c.leftAlone);
        // The total must equal the sum over places, so left-alone values never add to
        // result.replacements; in the first case 0+1+1+2+0 gives 4.
        int total = 0;
        for (const int count : c.byPlace)
            total += count;
        EXPECT_EQ(result.replacements, total);

        // The sets procedure tells its changes too: taking back what was written, it finds
        // every value written, and not the masters' values, which stayed.
        StringListSetsSource sets;
        sets.findTexts() << c.replacement;
        sets.replaceTexts() << c.findText;
        RecordingObserver back;
        options.observer = &back;
        Visio1::ReplaceByFileXYCombo(path, sets, context, options);
        // One change per expected line minus those left alone, since left-alone values never took
        // the replacement text; the first case gives 6 - 2 = 4.
        EXPECT_EQ(back.lines.size(), c.expected.size() - qsizetype(c.leftAlone));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, TextChanges, testing::ValuesIn(observerCases()), TestNames::BySentence());

} // namespace
