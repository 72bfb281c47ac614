#include "run/approvedchanges.h"

#include "independentreader.h"
#include "qstringprinter.h"
#include "scriptedprompter.h"
#include "testdrawings.h"

#include "engine/direct/directapplicationfactory.h"
#include "engine/procedures/systemwaiter.h"
#include "run/drawingjob.h"
#include "sets/stringlistsetssource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

unsigned everyPlace()
{
    return (1u << textPlaceCount) - 1;
}

Replacement pair(const QString &find, const QString &replace, unsigned places = everyPlace())
{
    Replacement replacement;
    replacement.findText = find;
    replacement.replaceText = replace;
    replacement.matchCase = [] {
        return false;
    };
    replacement.options.places = places;
    return replacement;
}

DrawingOutcome process(const QString &path, const Replacement &replacement)
{
    DirectApplicationFactory factory;
    SystemWaiter waiter;
    ScriptedPrompter prompter;
    prompter.acknowledgeNotices();
    return processDrawing(
        path, replacement, factory, prompter, waiter, DrawingReports::Naming::AsGiven);
}

// What a preview lists for the drawing: the changes of a dry run.
std::vector<ChangeRow> preview(const QString &path, Replacement replacement)
{
    replacement.options.save = false;
    replacement.keepChanges = true;
    return process(path, replacement).changes;
}

DrawingOutcome apply(
    const QString &path, Replacement replacement, const std::vector<ChangeRow> &approvedRows)
{
    const ApprovedChanges approved(approvedRows);
    replacement.approved = &approved;
    return process(path, replacement);
}

// The rows without those whose text before is one of befores.
std::vector<ChangeRow> without(std::vector<ChangeRow> rows, const QStringList &befores)
{
    std::erase_if(rows, [&](const ChangeRow &row) { return befores.contains(row.before); });
    return rows;
}

QStringList beforesOf(const std::vector<ChangeRow> &rows)
{
    QStringList befores;
    for (const ChangeRow &row : rows)
        befores << row.place + u": "_s + row.before;
    befores.sort();
    return befores;
}

// Where each row's text is, and what it was, sorted.
QStringList keysOf(const std::vector<ChangeRow> &rows)
{
    QStringList keys;
    for (const ChangeRow &row : rows)
        keys << QStringList { row.page, row.shapeId, row.place, row.cell, row.before }.join(u'|');
    keys.sort();
    return keys;
}

} // namespace

// Two rows left out: exactly those texts stay, every other one changes, in every place.
TEST(ApprovedChanges, OnlyTheApprovedTextsChange)
{
    QTemporaryDir dir;
    const QString path = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    const Replacement replacement = pair(u"pump"_s, u"fan"_s);
    const std::vector<ChangeRow> rows = preview(path, replacement);
    ASSERT_EQ(rows.size(), 5u);
    const QStringList leftOut { u"Pump P-101"_s, u"Service the pump every 90 days"_s };

    const DrawingOutcome outcome = apply(path, replacement, without(rows, leftOut));

    EXPECT_TRUE(outcome.report.isEmpty()) << outcome.report.toStdString();
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.replacements, 3);
    EXPECT_EQ(IndependentReader::textLines(path),
        (QStringList { u"fan station \u2013 Süd"_s, u"Pump P-101"_s, u"Tank T-1, fed by the fan"_s,
            u"fan station \u2013 Süd"_s, u"Service the pump every 90 days"_s,
            u"fan station \u2013 Süd"_s }));
    // What is left to change is what was left out.
    EXPECT_EQ(beforesOf(preview(path, replacement)),
        (QStringList { u"text: Pump P-101"_s, u"text: Service the pump every 90 days"_s }));
}

// The places beyond shape text, masters' texts and a page's name are approved one by one too.
TEST(ApprovedChanges, EveryPlaceIsApprovedOnItsOwn)
{
    const struct
    {
        const char *fixture;
        QString find;
        QString replace;
        QStringList leftOut; // the befores of the rows taken out
    } cases[] = {
        { "every-place.vsdx", u"plan"_s, u"Layout"_s,
            { u"Plant"_s, u"Eastmere plans"_s, u"Plans of the Eastmere works"_s } },
        { "every-place.vsdx", u"pump"_s, u"fan"_s, { u"\\\\eastmere-srv\\plans\\pump.pdf"_s } },
        { "inherited-master-text.vsdx", u"pump"_s, u"fan"_s, { u"Pump tag.2"_s } },
        { "inherited-master-text.vdx", u"pump"_s, u"fan"_s, { u"Spare pump tag"_s } },
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = TestDrawings::copy(TestDrawings::fixture(QLatin1String(c.fixture)),
            dir.filePath(QLatin1String(c.fixture)));
        const Replacement replacement = pair(c.find, c.replace);
        const std::vector<ChangeRow> rows = preview(path, replacement);
        const std::vector<ChangeRow> kept = without(rows, c.leftOut);
        ASSERT_LT(kept.size(), rows.size()) << c.fixture;

        const DrawingOutcome outcome = apply(path, replacement, kept);

        EXPECT_TRUE(outcome.report.isEmpty()) << c.fixture << outcome.report.toStdString();
        std::vector<ChangeRow> leftOut = rows;
        std::erase_if(
            leftOut, [&](const ChangeRow &row) { return !c.leftOut.contains(row.before); });
        EXPECT_EQ(beforesOf(preview(path, replacement)), beforesOf(leftOut)) << c.fixture;
    }
}

// The sets apply in order to each approved text; its before and after are those of all of them.
TEST(ApprovedChanges, TheSetsApplyWholeToEachApprovedText)
{
    QTemporaryDir dir;
    const QString path = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vdx"_s), dir.filePath(u"plan.vdx"_s));
    StringListSetsSource sets;
    sets.findTexts() << u"pump"_s << u"fan"_s;
    sets.replaceTexts() << u"fan"_s << u"blower"_s;
    Replacement replacement = pair({}, {}, DocumentOptions::placeBit(TextPlace::ShapeText));
    replacement.sets = &sets;
    const std::vector<ChangeRow> rows = preview(path, replacement);
    ASSERT_EQ(rows.size(), 4u);

    const DrawingOutcome outcome
        = apply(path, replacement, without(rows, { u"Tank T-1, fed by the pump"_s }));

    EXPECT_TRUE(outcome.report.isEmpty()) << outcome.report.toStdString();
    EXPECT_EQ(IndependentReader::textLines(path),
        (QStringList { u"blower station \u2013 Süd"_s, u"blower P-101"_s,
            u"Tank T-1, fed by the pump"_s, u"blower station \u2013 Süd"_s,
            u"Service the blower every 90 days"_s, u"blower station \u2013 Süd"_s }));
}

// A text edited between the preview and the apply is left as it is and fails the drawing,
// named; the other approved texts change.
TEST(ApprovedChanges, ATextChangedSinceThePreviewFailsTheDrawing)
{
    QTemporaryDir dir;
    const QString path = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    const Replacement replacement = pair(u"pump"_s, u"fan"_s);
    const std::vector<ChangeRow> rows = preview(path, replacement);
    ASSERT_TRUE(process(path, pair(u"Tank"_s, u"Vessel"_s)).written);

    const DrawingOutcome outcome = apply(path, replacement, rows);

    // Saved with the other approved changes, and failed: the report is shown with the result.
    EXPECT_EQ(outcome.report,
        u"\"plan.vsdx\": the text of the shape \"Tank\" (ID 2) on the page \"Plan\" changed since "
        "the preview and was left as it is."_s);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(IndependentReader::textLines(path),
        (QStringList { u"fan station \u2013 Süd"_s, u"fan P-101"_s,
            u"Vessel T-1, fed by the pump"_s, u"fan station \u2013 Süd"_s,
            u"Service the fan every 90 days"_s, u"fan station \u2013 Süd"_s }));
}

// Several texts gone: each is named in the drawing's one report.
TEST(ApprovedChanges, EachTextChangedSinceThePreviewIsNamed)
{
    QTemporaryDir dir;
    const QString path = TestDrawings::copy(
        TestDrawings::fixture(u"every-place.vsdx"_s), dir.filePath(u"site.vsdx"_s));
    const Replacement replacement = pair(u"plan"_s, u"Layout"_s);
    const std::vector<ChangeRow> rows = preview(path, replacement);
    ASSERT_TRUE(process(path, pair(u"Eastmere"_s, u"Westmere"_s)).written);

    const DrawingOutcome outcome = apply(path, replacement, rows);

    EXPECT_TRUE(outcome.report.startsWith(
        u"\"site.vsdx\": 5 approved texts did not change as approved:\r\n"_s))
        << outcome.report.toStdString();
    for (const QString &text :
        { u"the hyperlink cell \"Hyperlink.Row_1.Address\" of the shape \"Eastmere pump\" (ID 1) "
          "on the page \"Plant\" changed since the preview and was left as it is"_s,
            u"the document property \"title\" changed since the preview and was left as it is"_s })
        EXPECT_TRUE(outcome.report.contains(text)) << outcome.report.toStdString();
    // The page's name had no "Eastmere" in it and changed as approved.
    EXPECT_EQ(IndependentReader::pageNames(path).value(0), u"Layoutt"_s);
}

// A replacement that would make another text than the approved one (other texts or options than
// the preview's) changes nothing in the drawing.
TEST(ApprovedChanges, AnotherResultThanTheApprovedOneLeavesTheDrawingAlone)
{
    QTemporaryDir dir;
    const QString path = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    const std::vector<ChangeRow> rows = preview(path, pair(u"pump"_s, u"fan"_s));
    const QByteArray original = bytesOf(path);

    const DrawingOutcome outcome = apply(path, pair(u"pump"_s, u"blower"_s), rows);

    EXPECT_EQ(outcome.state(), u"failed"_s);
    EXPECT_TRUE(outcome.report.contains(
        u"the text of the shape \"Pump\" (ID 1) on the page \"Plan\" would become \"blower "
        "P-101\", not \"fan P-101\" as approved"_s))
        << outcome.report.toStdString();
    EXPECT_TRUE(outcome.report.endsWith(u"The file has not been changed."_s))
        << outcome.report.toStdString();
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.replacements, 0);
    EXPECT_EQ(bytesOf(path), original);
}

// A drawing none of whose changes were approved is not opened.
TEST(ApprovedChanges, ADrawingWithoutApprovedChangesIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = TestDrawings::copy(
        TestDrawings::fixture(u"background-page.vsdx"_s), dir.filePath(u"plan.vsdx"_s));
    const QString other = TestDrawings::copy(
        TestDrawings::fixture(u"nested-groups.vsdx"_s), dir.filePath(u"groups.vsdx"_s));
    const Replacement replacement = pair(u"pump"_s, u"fan"_s);
    const std::vector<ChangeRow> rows = preview(other, replacement);
    ASSERT_FALSE(rows.empty());
    const QByteArray original = bytesOf(path);

    const DrawingOutcome outcome = apply(path, replacement, rows);

    EXPECT_EQ(outcome.state(), u"unchanged"_s);
    EXPECT_EQ(bytesOf(path), original);
}

// Matches of binary drawings and the values a page's rename carried along are no changes of
// their own; a drawing is known under any spelling of its path.
TEST(ApprovedChanges, TakesTheRowsARunCanApprove)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.vsdx"_s);
    QFile(path).open(QIODevice::WriteOnly);
    ChangeRow change { path, u"Plan"_s, u"3"_s, u"Pump"_s, u"text"_s, {}, u"pump"_s, u"fan"_s };
    ChangeRow rename { path, u"Plant"_s, {}, {}, u"pages"_s, {}, u"Plant"_s, u"Works"_s };
    ChangeRow carried = rename;
    carried.shapeId = u"2"_s;
    carried.cell = u"Hyperlink.Row_1.SubAddress"_s;
    ChangeRow binary = change;
    binary.file = dir.filePath(u"old.vsd"_s);
    binary.binary = true;

    const ApprovedChanges approved({ change, rename, carried, binary });

    EXPECT_EQ(approved.drawings(), QStringList { path });
    const std::vector<ApprovedText> texts = approved.forDrawing(dir.path() + u"/./a.vsdx"_s);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
        (ApprovedText { u"Plan"_s, 3, u"Pump"_s, TextPlace::ShapeText, {}, u"pump"_s, u"fan"_s }));
    EXPECT_EQ(texts[1].place, TextPlace::PageNames);
    EXPECT_TRUE(texts[1].cell.isEmpty());
    EXPECT_TRUE(approved.forDrawing(binary.file).empty());
}

// Real drawings: texts alike in many shapes, groups at every depth, backgrounds. Every other row
// left out; what is left to change afterwards is exactly those rows.
TEST(ApprovedChanges, RealDrawingsChangeOnlyTheApprovedTexts)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const struct
    {
        const char *name;
        QString find;
        QString replace;
    } cases[] = {
        { "aspose-java-ConnectVisioSubShapes_Out.vsdx", u"Disk"_s, u"Drive"_s },
        { "aspose-net-BFlowcht.vsdx", u"Contoso"_s, u"Fabrikam"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = TestDrawings::copy(
            TestDrawings::corpusFile(QLatin1String(c.name)), dir.filePath(QLatin1String(c.name)));
        Replacement replacement = pair(c.find, c.replace);
        replacement.options.allLevels = true;
        const std::vector<ChangeRow> rows = preview(path, replacement);
        ASSERT_GE(rows.size(), 2u);
        std::vector<ChangeRow> kept;
        std::vector<ChangeRow> leftOut;
        for (size_t index = 0; index < rows.size(); ++index)
            (index % 2 == 0 ? leftOut : kept).push_back(rows[index]);

        const DrawingOutcome outcome = apply(path, replacement, kept);

        EXPECT_TRUE(outcome.report.isEmpty()) << outcome.report.toStdString();
        EXPECT_EQ(keysOf(preview(path, replacement)), keysOf(leftOut));
        EXPECT_EQ(IndependentReader::text(path).count(c.replace), int(kept.size()));
    }
}
