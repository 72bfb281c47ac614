/*
 * Tests for PreviewRun, ChangePreview and ChangePreviewModel. FakeWindow serves both as the run's
 * inputs and as its display, and it logs progress, pointer and event calls; its onEvents hook lets
 * a test act while collect is under way. The fixture puts three drawings in FakeAutomation: a has
 * one match, b has none, and c has matches on two pages, one of them inside a group. collect goes
 * through the listed rows and returns a ChangePreview, or nothing when it is stopped or turned
 * away; later tests hand that result to ReplaceRun and check how the model shows each row.
 */
#include "app/previewrun.h"

#include "app/changepreviewmodel.h"
#include "app/listeddrawings.h"
#include "app/replacerun.h"
#include "app/replacerundisplay.h"
#include "app/replaceruninputs.h"
#include "core/errorreport.h"
#include "fakeautomation.h"
#include "scriptedprompter.h"
#include "scriptedwaiter.h"
#include "sets/stringlistsetssource.h"

#include "qstringprinter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The main window as the preview sees it, with a log of what it shows.
class FakeWindow final : public ReplaceRunInputs, public ReplaceRunDisplay
{
public:
    // Rows are counted from 1 in rowText, so rowCount is the last valid row number.
    int rowCount() const override { return int(rows.size()); }
    std::optional<QString> rowText(int row) const override
    {
        // Row 0 and any row past the end give nullopt, just as an empty slot would.
        if (row < 1 || row > rows.size())
            return std::nullopt;
        return rows.at(row - 1);
    }
    int selectedTab() const override { return tab; }
    QString findText() const override { return text1; }
    QString replaceText() const override { return text2; }
    const SetsSource &sets() const override { return setsList; }
    bool matchCase() const override { return check2; }
    // PreviewRun checks this flag between drawings, and a test sets it through onEvents while a
    // preview is running.
    bool programEnding() const override { return closed; }

    void setProgressValue(int percent) override { log << u"value "_s + QString::number(percent); }
    void setProgressText(const QString &text) override { log << u"text "_s + text; }
    void setBusyPointer(bool on) override { log << (on ? u"busy"_s : u"default pointer"_s); }
    // The only call a test can hook into while collect runs. The log keeps "events" entries, which
    // the progress check then filters out.
    void processEvents() override
    {
        log << u"events"_s;
        if (onEvents)
            onEvents();
    }

    QStringList rows;
    int tab = 0;
    QString text1;
    QString text2;
    StringListSetsSource setsList;
    bool check2 = false;
    bool closed = false;
    std::function<void()> onEvents;
    QStringList log;
};

// Every shape gets the same third field "1"; members nests shapes inside a group, as shape 3 sits
// inside shape 2 of drawing c.
FakeShape shape(int id, const QString &text, std::vector<FakeShape> members = {})
{
    return FakeShape { id, text, u"1"_s, std::move(members) };
}

// A row as the tests write it: drawing, page, shape ID, shape name, before, after.
QString rowText(const ChangeRow &row)
{
    // Seven fields joined with " | ", place included; an empty field leaves two spaces, as in "6 |
    // | text".
    return QStringList { row.file, row.page, row.shapeId, row.shapeName, row.place, row.before,
        row.after }
        .join(u" | "_s);
}

QStringList rowTexts(const ChangePreview &preview)
{
    QStringList texts;
    for (const ChangeRow &row : preview.changes())
        texts << rowText(row);
    return texts;
}

class PreviewRunTest : public ::testing::Test
{
protected:
    PreviewRunTest()
    {
        // The braces nest as file, pages, page, shapes; c's second page holds the single shape 4.
        fake.addFile(u"/d/a.vsdx"_s, { { { { shape(1, u"Foo pump"_s) } } } });
        fake.addFile(u"/d/b.vsdx"_s, { { { { shape(1, u"nothing here"_s) } } } });
        fake.addFile(u"/d/c.vsdx"_s,
            { { { { shape(1, u"a foo"_s), shape(2, u"group"_s, { shape(3, u"FOO"_s) }) } },
                { { shape(4, u"foo foo"_s) } } } });
        // The order of the rows sets the order of the progress steps and of the changes listed.
        window.rows = { u"/d/a.vsdx"_s, u"/d/b.vsdx"_s, u"/d/c.vsdx"_s };
        window.text1 = u"foo"_s;
        window.text2 = u"Bar"_s;
    }

    FakeWindow window;
    FakeAutomation fake;
    ScriptedWaiter waiter;
    // Declared last, so window, fake and waiter are built before the preview keeps references to
    // them.
    PreviewRun preview { window, window, fake, waiter };
};

} // namespace

TEST_F(PreviewRunTest, ListsEveryTextARunWouldChangeAndWritesNothing)
{
    const std::optional<ChangePreview> found = preview.collect();
    ASSERT_TRUE(found);

    // check2 is false, so matching ignores case and "Foo" and "FOO" both match; the replacement is
    // written as typed, so "Foo pump" becomes "Bar pump". Shape 3 is listed inside its group, and
    // the group's own text "group" has no match.
    EXPECT_EQ(rowTexts(*found),
        QStringList({ u"/d/a.vsdx | Page-1 | 1 | Sheet.1 | text | Foo pump | Bar pump"_s,
            u"/d/c.vsdx | Page-1 | 1 | Sheet.1 | text | a foo | a Bar"_s,
            u"/d/c.vsdx | Page-1 | 3 | Sheet.3 | text | FOO | Bar"_s,
            u"/d/c.vsdx | Page-2 | 4 | Sheet.4 | text | foo foo | Bar Bar"_s }));
    // b counts as looked at but is left out of drawings because it has no change.
    EXPECT_EQ(found->drawings(), QStringList({ u"/d/a.vsdx"_s, u"/d/c.vsdx"_s }));
    EXPECT_EQ(found->drawingsLookedAt(), 3);
    EXPECT_TRUE(found->failures().empty());
    // No save in the transcript shows that the preview opens drawings but writes none.
    for (const QString &line : fake.transcriptLines())
        EXPECT_FALSE(line.startsWith(u"save"_s)) << line.toStdString();
    EXPECT_EQ(fake.file(u"/d/a.vsdx"_s).pages[0].shapes[0].text, u"Foo pump"_s);
    // The window's progress texts, and the bar and pointer put back at the end.
    QStringList shown;
    for (const QString &line : window.log) {
        if (!line.startsWith(u"events"_s))
            shown << line;
    }
    // Each step sets the percentage first and then the name: 1 of 3 gives 33, 2 gives 66 and 3
    // gives 100. At the end the pointer, the value 0 and the bar's resting text are put back.
    EXPECT_EQ(shown,
        QStringList({ u"busy"_s, u"value 33"_s, u"text Processing: a.vsdx"_s, u"value 66"_s,
            u"text Processing: b.vsdx"_s, u"value 100"_s, u"text Processing: c.vsdx"_s,
            u"default pointer"_s, u"value 0"_s, u"text Progress Bar"_s }));
    EXPECT_FALSE(preview.isRunning());
}

TEST_F(PreviewRunTest, TheSelectedTabAndMatchCaseDecideWhatIsListed)
{
    const struct
    {
        const char *name;
        int tab;
        bool matchCase;
        QStringList afters; // of drawing c's texts, in order
    } cases[] = {
        { "the pair, any case", 0, false, { u"a Bar"_s, u"Bar"_s, u"Bar Bar"_s } },
        { "the pair, exact case", 0, true, { u"a Bar"_s, u"Bar Bar"_s } },
        // Each set works on what the one before it left.
        { "the sets in order", 1, false, { u"a Baz"_s, u"Baz"_s, u"Baz Baz"_s } },
        { "the sets, exact case", 1, true, { u"a Baz"_s, u"Baz Baz"_s } },
    };
    // On tab 1 the first set turns "foo" into "bar" and the second turns "bar" into "Baz", so "a
    // foo" ends as "a Baz". With exact case, "FOO" is not matched by either set.
    window.rows = { u"/d/c.vsdx"_s };
    window.setsList = StringListSetsSource({ u"foo"_s, u"bar"_s }, { u"bar"_s, u"Baz"_s });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.tab = c.tab;
        window.check2 = c.matchCase;
        const std::optional<ChangePreview> found = preview.collect();
        ASSERT_TRUE(found);
        QStringList afters;
        for (const ChangeRow &row : found->changes())
            afters << row.after;
        EXPECT_EQ(afters, c.afters);
    }
}

TEST_F(PreviewRunTest, AFailedDrawingKeepsItsFirstReportAndShowsNoBox)
{
    // Opening b fails with this message, and the preview goes on to a.
    fake.failOn(u"open /d/b.vsdx"_s, u"The file is damaged"_s);
    window.rows = { u"/d/b.vsdx"_s, u"/d/a.vsdx"_s };
    const std::optional<ChangePreview> found = preview.collect();
    ASSERT_TRUE(found);

    // One failure for the drawing: the reports that follow from it are not kept.
    ASSERT_EQ(found->failures().size(), 1u);
    EXPECT_EQ(found->failures()[0].path, u"/d/b.vsdx"_s);
    // The kept report is the message, then the location text, then the line, so only the first
    // report of the drawing is stored.
    EXPECT_EQ(found->failures()[0].report,
        u"The file is damaged\n"_s + locationText(u"Skelder"_s, u"Visio1"_s, u"ReplaceByFileXY"_s)
            + u"at line 104"_s);
    // The drawing after it is still looked at.
    EXPECT_EQ(found->drawings(), QStringList { u"/d/a.vsdx"_s });
    EXPECT_EQ(found->changes().size(), 1u);
}

TEST_F(PreviewRunTest, ClosingTheWindowStopsThePreviewBeforeTheNextDrawing)
{
    // closed is set in the events call that follows b's progress text. The check that follows sees
    // it before b is opened, so neither b nor c is ever opened.
    window.onEvents = [this] {
        if (window.log.contains(u"text Processing: b.vsdx"_s))
            window.closed = true;
    };
    // A stopped preview gives nothing, not a partial list with a's changes.
    EXPECT_FALSE(preview.collect());
    EXPECT_FALSE(fake.transcript().contains(u"open /d/b.vsdx"_s));
    EXPECT_FALSE(fake.transcript().contains(u"open /d/c.vsdx"_s));
    EXPECT_FALSE(preview.isRunning());
}

TEST_F(PreviewRunTest, AStartWhilePreviewingIsTurnedAway)
{
    // The outer optional records whether the inner collect ran at all; the inner one is its
    // result.
    std::optional<std::optional<ChangePreview>> inner;
    window.onEvents = [&] {
        // Only the first events call starts the inner collect; otherwise each one would start
        // another.
        if (!inner)
            inner = preview.collect();
    };
    const std::optional<ChangePreview> found = preview.collect();
    ASSERT_TRUE(inner);
    EXPECT_FALSE(*inner);
    ASSERT_TRUE(found);
    // The outer preview still finishes, with a and c as its drawings.
    EXPECT_EQ(found->drawings().size(), 2);
}

TEST_F(PreviewRunTest, ADrawingListedTwiceIsLookedAtOnce)
{
    // The second a is skipped, so 2 drawings are looked at and a's one change is listed once.
    window.rows = { u"/d/a.vsdx"_s, u"/d/b.vsdx"_s, u"/d/a.vsdx"_s };
    const std::optional<ChangePreview> found = preview.collect();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->changes().size(), 1u);
    EXPECT_EQ(found->drawings(), QStringList { u"/d/a.vsdx"_s });
    EXPECT_EQ(found->drawingsLookedAt(), 2);
}

// A drawing and a symbolic link to it are one file.
TEST_F(PreviewRunTest, ADrawingAndALinkToItAreLookedAtOnce)
{
    // Real files are needed here, since telling a link from its target takes the file system; the
    // fake still has to know both paths.
    QTemporaryDir dir;
    const QString drawing = dir.filePath(u"a.vsdx"_s);
    const QString link = dir.filePath(u"link.vsdx"_s);
    QFile file(drawing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(drawing, link));
    for (const QString &path : { drawing, link })
        fake.addFile(path, { { { { shape(1, u"Foo pump"_s) } } } });
    window.rows = { drawing, u"/d/b.vsdx"_s, link };
    const std::optional<ChangePreview> found = preview.collect();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->changes().size(), 1u);
    EXPECT_EQ(found->drawings(), QStringList { drawing });
    EXPECT_EQ(found->drawingsLookedAt(), 2);
}

// ListedDrawings narrows the window's rows to the preview's drawings, and the transcript is
// cleared so that only the run's opens and saves show: b is never opened.
TEST_F(PreviewRunTest, TheRunAfterThePreviewWorksOnTheListedDrawingsOnly)
{
    const std::optional<ChangePreview> found = preview.collect();
    ASSERT_TRUE(found);
    ScriptedPrompter prompter;
    prompter.acknowledgeNotices();
    ListedDrawings listed(window, found->drawings());
    fake.clearTranscript();
    ReplaceRun(listed, window, fake, prompter, waiter, u"Brimwell"_s).start();

    QStringList opened;
    for (const QString &line : fake.transcriptLines()) {
        if (line.startsWith(u"open "_s) || line.startsWith(u"save "_s))
            opened << line;
    }
    EXPECT_EQ(opened,
        QStringList({ u"open /d/a.vsdx"_s, u"save /d/a.vsdx"_s, u"open /d/c.vsdx"_s,
            u"save /d/c.vsdx"_s }));
    // Page-2 of c held "foo foo", and the run wrote "Bar Bar" into it.
    EXPECT_EQ(fake.file(u"/d/c.vsdx"_s).pages[1].shapes[0].text, u"Bar Bar"_s);
    EXPECT_EQ(prompter.messageTexts(), QStringList { u"Done."_s });
}

// Each case gives a row and the cells of its Page to Note columns. A note appears for text taken
// over from a master, and for text left alone; a match in a binary drawing gets no tick box.
TEST(ChangePreviewModel, ShowsEachChangeInContextWithItsPlace)
{
    const struct
    {
        const char *name;
        ChangeRow row;
        QStringList shown; // Page, Shape, Place, Change, Note
        bool tickable = true;
    } cases[] = {
        { "shape text",
            { u"/d/a.vsdx"_s, u"Page-1"_s, u"3"_s, u"Process"_s, u"text"_s, {}, u"old pump"_s,
                u"new pump"_s, false, false },
            { u"Page-1"_s, u"Process (ID 3)"_s, u"text"_s, u"old pump \u2192 new pump"_s,
                QString() } },
        { "a text of several lines",
            { u"/d/a.vsdx"_s, u"Page-1"_s, u"3"_s, u"Box"_s, u"text"_s, {}, u"one\ntwo"_s,
                u"one\r\nthree"_s, false, false },
            { u"Page-1"_s, u"Box (ID 3)"_s, u"text"_s, u"one \u21B5 two \u2192 one \u21B5 three"_s,
                QString() } },
        { "a master's text the shape takes over",
            { u"/d/a.vsdx"_s, u"Page-1"_s, u"7"_s, u"Pump"_s, u"text"_s, {}, u"pump"_s, u"fan"_s,
                true, false },
            { u"Page-1"_s, u"Pump (ID 7)"_s, u"text"_s, u"pump \u2192 fan"_s,
                u"inherited from its master"_s } },
        { "a master's value left alone",
            { u"/d/a.vsdx"_s, u"Page-1"_s, u"7"_s, u"Pump"_s, u"data"_s, u"Maker"_s, u"pump"_s,
                u"fan"_s, true, true },
            { u"Page-1"_s, u"Pump (ID 7)"_s, u"data: Maker"_s, u"pump \u2192 fan"_s,
                u"inherited from its master, left alone"_s } },
        { "a page name",
            { u"/d/a.vsdx"_s, u"Pumps"_s, {}, {}, u"pages"_s, {}, u"Pumps"_s, u"Fans"_s, false,
                false },
            { u"Pumps"_s, QString(), u"pages"_s, u"Pumps \u2192 Fans"_s, QString() } },
        { "a match in a binary drawing",
            { u"/d/old.vsd"_s, u"Plan"_s, {}, {}, u"text"_s, {}, u"pump"_s, u"fan"_s, false, false,
                0, true },
            { u"Plan"_s, QString(), u"text"_s, u"pump \u2192 fan"_s,
                u"binary format: not changed; open it in Visio and save it as .vsdx to change it "
                u"with Brimwell"_s },
            false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChangePreview preview;
        // Each case uses a fresh preview with one drawing and its single change, so the model has
        // one top row with one child.
        preview.addDrawing(c.row.file, { c.row }, {});
        const ChangePreviewModel model(preview);
        ASSERT_EQ(model.rowCount(), 1);
        ASSERT_EQ(model.columnCount(), ChangePreviewModel::ColumnCount);
        // The drawing's row: its name, its folder and its number of changes.
        const QModelIndex drawing = model.index(0, 0);
        QStringList drawingShown;
        for (int column = 0; column < model.columnCount(); ++column)
            drawingShown << model.index(0, column).data().toString();
        // The drawing's row shows the last part of the path, its folder, four empty cells and the
        // count "1 change".
        EXPECT_EQ(drawingShown,
            QStringList({ c.row.file.section(u'/', -1), u"/d"_s, {}, {}, {}, u"1 change"_s, {} }));
        EXPECT_EQ(drawing.data(Qt::ToolTipRole).toString(), c.row.file);
        // The change under it.
        ASSERT_EQ(model.rowCount(drawing), 1);
        QStringList shown;
        // A change row is read from the Page column on, skipping the Drawing and Folder cells.
        for (int column = ChangePreviewModel::Page; column < model.columnCount(); ++column)
            shown << model.index(0, column, drawing).data().toString();
        EXPECT_EQ(shown, c.shown);
        // The whole texts are at hand where the cell cuts them.
        EXPECT_EQ(
            model.index(0, ChangePreviewModel::Change, drawing).data(Qt::ToolTipRole).toString(),
            u"Before:\n%1\n\nAfter:\n%2"_s.arg(c.row.before, c.row.after));
        // Every text that can change has a tick box, ticked at first.
        EXPECT_EQ(model.index(0, 0, drawing).data(Qt::CheckStateRole).isValid(), c.tickable);
        EXPECT_EQ(model.approvedRows().size(), c.tickable ? 1U : 0U);
    }
}

TEST(ChangePreviewModel, CutsLongTextsAroundTheChangeAndNamesItsColumns)
{
    // 300 characters on each side of the change. The cell keeps 39 of them next to the changed
    // word and marks each cut with "…".
    const QString start(300, u'x');
    const QString end(300, u'y');
    ChangePreview preview;
    preview.addDrawing(u"/d/a.vsdx"_s,
        { { u"/d/a.vsdx"_s, u"Page-1"_s, u"1"_s, u"Note"_s, u"text"_s, {},
            start + u" pump "_s + end, start + u" fan "_s + end, false, false } },
        {});
    const ChangePreviewModel model(preview);
    EXPECT_EQ(model.index(0, ChangePreviewModel::Change, model.index(0, 0)).data().toString(),
        u"\u2026%1 pump %2\u2026 \u2192 \u2026%1 fan %2\u2026"_s.arg(
            QString(39, u'x'), QString(39, u'y')));

    // A model over an empty preview still names all seven columns and has no rows.
    const ChangePreviewModel empty { ChangePreview() };
    QStringList headers;
    for (int column = 0; column < empty.columnCount(); ++column)
        headers << empty.headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
        QStringList({ u"Drawing"_s, u"Folder"_s, u"Page"_s, u"Shape"_s, u"Place"_s, u"Change"_s,
            u"Note"_s }));
    EXPECT_EQ(empty.rowCount(), 0);
}

// A failure does not drop the changes that came with it: d is listed both in drawings and in
// failures. a's two identical rows are both kept, so there are 2 + 1 = 3 changes, and all 4
// drawings count as looked at.
TEST(ChangePreview, ListsEachDrawingWithChangesOnceAndKeepsFailuresApart)
{
    ChangePreview preview;
    const ChangeRow row { u"/d/a.vsdx"_s, u"Page-1"_s, u"1"_s, u"Sheet.1"_s, u"text"_s, {}, u"a"_s,
        u"b"_s, false, false };
    preview.addDrawing(u"/d/a.vsdx"_s, { row, row }, {});
    preview.addDrawing(u"/d/b.vsdx"_s, {}, {});
    preview.addDrawing(u"/d/c.vsdx"_s, {}, u"The file is damaged."_s);
    preview.addDrawing(u"/d/d.vsdx"_s, { row }, u"Half done."_s);

    EXPECT_EQ(preview.changes().size(), 3u);
    EXPECT_EQ(preview.drawings(), QStringList({ u"/d/a.vsdx"_s, u"/d/d.vsdx"_s }));
    EXPECT_EQ(preview.drawingsLookedAt(), 4);
    ASSERT_EQ(preview.failures().size(), 2u);
    EXPECT_EQ(preview.failures()[0].path, u"/d/c.vsdx"_s);
    EXPECT_EQ(preview.failures()[0].report, u"The file is damaged."_s);
    EXPECT_EQ(preview.failures()[1].path, u"/d/d.vsdx"_s);
}

// A binary drawing's matches are listed with the others, and the drawing is none that a run
// after the preview works on.
TEST_F(PreviewRunTest, ListsTheMatchesOfBinaryDrawingsAsNotChanged)
{
    // The fake binary search takes the place of opening for .vsd paths, and it records each search
    // it is asked to make.
    FakeBinarySearch binary;
    TextChange match;
    match.page = u"Plan"_s;
    match.shapeId = 6;
    match.before = u"foo"_s;
    match.after = u"Bar"_s;
    match.replacements = 1;
    binary.addDrawing(u"/d/old.vsd"_s, { match });
    binary.addDrawing(u"/d/none.vsd"_s, {});
    fake.setBinaryDrawings(&binary);
    window.rows = { u"/d/old.vsd"_s, u"/d/a.vsdx"_s, u"/d/none.vsd"_s };

    const std::optional<ChangePreview> found = preview.collect();
    ASSERT_TRUE(found);
    // The binary match has no shape name, hence the empty field between "6" and "text".
    EXPECT_EQ(rowTexts(*found),
        QStringList({ u"/d/old.vsd | Plan | 6 |  | text | foo | Bar"_s,
            u"/d/a.vsdx | Page-1 | 1 | Sheet.1 | text | Foo pump | Bar pump"_s }));
    EXPECT_TRUE(found->changes()[0].binary);
    EXPECT_EQ(found->binaryTexts(), 1);
    // The binary drawing is kept out of drawings, so a run after the preview never works on it;
    // none.vsd still counts as looked at.
    EXPECT_EQ(found->drawings(), QStringList({ u"/d/a.vsdx"_s }));
    EXPECT_EQ(found->drawingsLookedAt(), 3);
    EXPECT_TRUE(found->failures().empty());
    // Each binary drawing is searched once, in list order, with the find and replace texts,
    // including the one that has no match.
    EXPECT_EQ(binary.searches(),
        QStringList({ u"search /d/old.vsd foo->Bar"_s, u"search /d/none.vsd foo->Bar"_s }));
}
