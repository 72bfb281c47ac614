/*
 * Checks how a RunResult, a list of drawing outcomes plus a stopped flag and a count of drawings
 * not begun, is rendered three ways: as a readable summary, as a CSV list and as JSON Lines. It
 * also checks how the list's path and format follow from a typed file name and a chosen dialog
 * file type. The shared fourDrawings result holds one changed, one unchanged, one failed and one
 * changed-with-report drawing, so every renderer is checked on the same data. Skipped rows are
 * kept apart from the drawings and appear in all three outputs, but never in the processed count.
 */
#include "run/runresult.h"

#include "qstringprinter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// By the expected texts below, each entry reads as path, replacement count, whether the drawing
// was written, its report and its count of follow-on reports. A written drawing counts as changed,
// an unwritten one with a report as failed, and an unwritten one without a report as unchanged.
// The third path holds a comma and its report holds quotes; the fourth report holds quotes and a
// CR LF, so both CSV quoting and the folding of line breaks in the summary are exercised.
RunResult fourDrawings()
{
    RunResult result;
    result.drawings = { { u"/d/good.vsdx"_s, 3, true, {}, 0 },
        { u"/d/same.vsdx"_s, 0, false, {}, 0 },
        { u"/d/cut, short.vsdx"_s, 0, false, u"\"cut, short.vsdx\": The file is damaged"_s, 20 },
        { u"/d/guarded.vsdx"_s, 2, true, u"1 shape \"guarded\"\r\nleft"_s, 0 } };
    return result;
}

} // namespace

TEST(RunResult, DetailsCountTheDrawingsAndGiveOneLineEach)
{
    // Totals in the second case are 3 + 0 + 0 + 2 = 5 replacements and 20 follow-ons. The
    // follow-on line appears only where that total is non-zero, the report's CR LF becomes one
    // space, and counts of one take the singular, as in "1 drawing" and "1 replacement".
    const struct
    {
        const char *name;
        // Built in place as { drawings, stopped, notBegun }. A drawing's optional sixth member
        // lists what its save left undone, shown in parentheses after its line.
        RunResult result;
        QString details;
    } cases[] = {
        { "an empty run", {},
            u"0 drawings processed: 0 changed, 0 unchanged, 0 failed; "
            u"0 replacements in all.\n\n"_s },
        { "changed, unchanged, failed with follow-ons, and changed with a report", fourDrawings(),
            u"4 drawings processed: 2 changed, 1 unchanged, 1 failed; 5 replacements in all.\n"
            u"20 follow-on reports of the failed drawings were counted, not shown.\n\n"
            u"/d/good.vsdx: changed, 3 replacements\n"
            u"/d/same.vsdx: unchanged\n"
            u"/d/cut, short.vsdx: failed: \"cut, short.vsdx\": The file is damaged "
            u"(and 20 follow-on reports)\n"
            u"/d/guarded.vsdx: changed, 2 replacements: 1 shape \"guarded\" left\n"_s },
        { "stopped after a drawing", RunResult { { { u"/d/a.vsdx"_s, 1, true, {}, 1 } }, true, 2 },
            u"1 drawing processed: 1 changed, 0 unchanged, 0 failed; 1 replacement in all.\n"
            u"Stopped after a.vsdx as asked; 2 drawings were not begun.\n"
            u"1 follow-on report of the failed drawings was counted, not shown.\n\n"
            u"/d/a.vsdx: changed, 1 replacement (and 1 follow-on report)\n"_s },
        { "a save that left something undone",
            RunResult { { { u"/d/a.vsdx"_s, 1, true, {}, 0,
                { u"the save time was not stamped: docProps/core.xml cannot be read"_s } } } },
            u"1 drawing processed: 1 changed, 0 unchanged, 0 failed; 1 replacement in all.\n\n"
            u"/d/a.vsdx: changed, 1 replacement (the save time was not stamped: "
            u"docProps/core.xml cannot be read)\n"_s },
        { "stopped before any drawing", RunResult { {}, true, 1 },
            u"0 drawings processed: 0 changed, 0 unchanged, 0 failed; 0 replacements in all.\n"
            u"Stopped before the first drawing as asked; 1 drawing was not begun.\n\n"_s },
    };
    // The name is streamed with any failure so the failing case can be told apart. The stop line
    // gives only the file name of the last drawing processed, or says "before the first drawing"
    // when there is none.
    for (const auto &c : cases)
        EXPECT_EQ(c.result.details(), c.details) << c.name;
}

TEST(RunResult, TheCsvListQuotesWhatNeedsIt)
{
    // A field holding a comma, a quote or a line break is wrapped in quotes with its inner quotes
    // doubled. That keeps the CR LF inside the last report within its field even though CR LF also
    // ends every record. Empty reports stay empty rather than quoted.
    EXPECT_EQ(fourDrawings().csv(),
        QByteArray("file,result,replacements,report,follow_on_reports\r\n"
                   "/d/good.vsdx,changed,3,,0\r\n"
                   "/d/same.vsdx,unchanged,0,,0\r\n"
                   "\"/d/cut, short.vsdx\",failed,0,\"\"\"cut, short.vsdx\"\": The file is "
                   "damaged\",20\r\n"
                   "/d/guarded.vsdx,changed,2,\"1 shape \"\"guarded\"\"\r\nleft\",0\r\n"));
}

TEST(RunResult, TheJsonLinesListHasARecordPerDrawingAndTheSummaryLast)
{
    RunResult result = fourDrawings();
    result.stopped = true;
    result.notBegun = 7;
    const QList<QByteArray> lines = result.jsonLines().split('\n');
    // With 4 drawings the split gives four records, the summary and an empty piece after the final
    // newline, hence 6 pieces and the summary at index 4.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines.last().isEmpty());
    const QJsonObject failed = QJsonDocument::fromJson(lines[2]).object();
    EXPECT_EQ(failed.value(u"type"_s).toString(), u"drawing"_s);
    EXPECT_EQ(failed.value(u"path"_s).toString(), u"/d/cut, short.vsdx"_s);
    EXPECT_EQ(failed.value(u"result"_s).toString(), u"failed"_s);
    EXPECT_EQ(failed.value(u"report"_s).toString(), u"\"cut, short.vsdx\": The file is damaged"_s);
    EXPECT_EQ(failed.value(u"follow_on_reports"_s).toInt(), 20);
    // The failed drawing's record carries written as false, alongside its result and report.
    EXPECT_FALSE(failed.value(u"written"_s).toBool());
    const QJsonObject summary = QJsonDocument::fromJson(lines[4]).object();
    // Comparing whole objects proves the summary has just these keys: with no row skipped, no
    // skipped key appears.
    EXPECT_EQ(summary,
        QJsonObject({ { u"type"_s, u"summary"_s }, { u"drawings"_s, 4 }, { u"changed"_s, 2 },
            { u"unchanged"_s, 1 }, { u"failed"_s, 1 }, { u"replacements"_s, 5 },
            { u"follow_on_reports"_s, 20 }, { u"stopped"_s, true }, { u"not_begun"_s, 7 } }));
}

TEST(RunResult, TheListFormatFollowsTheFileName)
{
    const RunResult result = fourDrawings();
    // The extension is matched without regard to case, and .json is read as JSON Lines too; any
    // other extension, or none, gives CSV.
    for (const QString &name : { u"a.jsonl"_s, u"a.NDJSON"_s, u"a.json"_s })
        EXPECT_EQ(result.listFor(name), result.jsonLines()) << name.toStdString();
    for (const QString &name : { u"a.csv"_s, u"a.txt"_s, u"a"_s })
        EXPECT_EQ(result.listFor(name), result.csv()) << name.toStdString();
}

TEST(RunResult, RowsThatNamedAnEarlierDrawingAreListedAsSkippedAndNotCountedAsProcessed)
{
    RunResult result;
    result.drawings = { { u"/d/a.vsdx"_s, 1, true, {}, 0 } };
    // Each skipped row pairs the path as given with the path of the earlier drawing it matched.
    result.skipped = { { u"/d/./a.vsdx"_s, u"/d/a.vsdx"_s } };

    // The skipped row follows the drawings and gets a count line of its own, but stays out of the
    // processed total.
    EXPECT_EQ(result.details(),
        u"1 drawing processed: 1 changed, 0 unchanged, 0 failed; 1 replacement in all.\n"
        u"1 row named a drawing processed at an earlier row, and was skipped.\n\n"
        u"/d/a.vsdx: changed, 1 replacement\n"
        u"/d/./a.vsdx: skipped, the same drawing as /d/a.vsdx\n"_s);
    // In the CSV a skipped row shows 0 replacements and names the earlier drawing in the report
    // column.
    EXPECT_EQ(result.csv(),
        QByteArray("file,result,replacements,report,follow_on_reports\r\n"
                   "/d/a.vsdx,changed,1,,0\r\n"
                   "/d/./a.vsdx,skipped,0,the same drawing as /d/a.vsdx,0\r\n"));
    const QList<QByteArray> lines = result.jsonLines().split('\n');
    // The pieces are one drawing record, one skipped record, the summary, and the empty piece
    // after the last newline.
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject skipped = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(skipped.value(u"result"_s).toString(), u"skipped"_s);
    EXPECT_EQ(skipped.value(u"report"_s).toString(), u"the same drawing as /d/a.vsdx"_s);
    const QJsonObject summary = QJsonDocument::fromJson(lines[2]).object();
    EXPECT_EQ(summary.value(u"drawings"_s).toInt(), 1);
    EXPECT_EQ(summary.value(u"skipped"_s).toInt(), 1);
}

TEST(RunResult, TheFileTypeChosenGivesTheFormatAndTheExtensionOfANameWithout)
{
    const RunResult result = fourDrawings();
    // These numbers are positions in the filter string checked at the end: 0 is the CSV entry and
    // 1 the JSON Lines entry.
    const int csvType = 0;
    const int jsonLinesType = 1;
    const struct
    {
        QString typed;
        int fileType;
        QString saved;
        bool jsonLines;
    } cases[] = {
        { u"/d/list"_s, csvType, u"/d/list.csv"_s, false },
        { u"/d/list"_s, jsonLinesType, u"/d/list.jsonl"_s, true },
        { u"/d/list.txt"_s, jsonLinesType, u"/d/list.txt"_s, true },
        { u"/d/list.txt"_s, csvType, u"/d/list.txt"_s, false },
        { u"/d.old/list"_s, jsonLinesType, u"/d.old/list.jsonl"_s, true },
        { u"/d/.list"_s, csvType, u"/d/.list.csv"_s, false },
        // An extension typed with the name wins over the type the dialog was left at.
        { u"/d/list.jsonl"_s, csvType, u"/d/list.jsonl"_s, true },
        { u"/d/list.CSV"_s, jsonLinesType, u"/d/list.CSV"_s, false },
        // A dialog that cannot tell the type: the name alone decides.
        { u"/d/list"_s, -1, u"/d/list"_s, false },
        { u"/d/list.ndjson"_s, -1, u"/d/list.ndjson"_s, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " as type " + std::to_string(c.fileType));
        // An extension is added only when the name has none. A dot in a folder name does not
        // count, and a name starting with a dot is taken as having none, so /d/.list becomes
        // /d/.list.csv. A type of -1 adds nothing.
        const QString saved = RunResult::listPath(c.typed, c.fileType);
        EXPECT_EQ(saved, c.saved);
        // The format follows a list extension in the saved name when it has one, and the chosen
        // type otherwise. So /d/list.txt saved as JSON Lines gives JSON Lines, while .jsonl or
        // .CSV wins over the type.
        EXPECT_EQ(
            result.listFor(saved, c.fileType), c.jsonLines ? result.jsonLines() : result.csv());
    }
    // The filter holds description and pattern pairs separated by bars, in the order the type
    // numbers index.
    EXPECT_EQ(RunResult::listFileTypes(), u"CSV (*.csv)|*.csv|JSON Lines (*.jsonl)|*.jsonl"_s);
}
