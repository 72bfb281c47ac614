/*
 * Runs the find-and-replace document procedures on copies of corpus and fixture drawings and
 * checks the outcome three ways: the independent reader's lines and formatted runs, the engine's
 * own walk of shape texts and lock formulas, and raw bytes. DrawingCopies gives each test a
 * temporary folder plus the factory, prompter and waiter that a procedure's context is built from;
 * RealDrawings skips without the corpus. Expectations are derived before a run by applying the
 * same replacement to what a reader sees, then compared after it. ReplaceRun tests check that a
 * run goes past drawings it cannot open.
 */
#include "engine/procedures/visio1.h"

#include "app/replacerun.h"
#include "app/replacerundisplay.h"
#include "app/replaceruninputs.h"
#include "core/errorreport.h"
#include "engine/direct/directapplicationfactory.h"
#include "sets/stringlistsetssource.h"

#include "independentreader.h"
#include "qstringprinter.h"
#include "scriptedprompter.h"
#include "scriptedwaiter.h"
#include "testdrawings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened, so a failed read shows up as a byte
// mismatch rather than as an error.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Fails the test if the file cannot be opened for writing or if fewer bytes are written than
// given.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The text and lock formula of one shape as the engine reads them back.
struct ShapeState
{
    QString text;
    QString lock;

    // Defaulted equality compares text and lock together, so one EXPECT_EQ on two vectors checks
    // both for every shape, in order.
    bool operator==(const ShapeState &) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup and uses it to show mismatching
// ShapeState values as {text / lock}.
void PrintTo(const ShapeState &state, std::ostream *out)
{
    *out << '{' << state.text.toStdString() << " / " << state.lock.toStdString() << '}';
}

// Every shape of the drawing at every depth, read through the engine: our own reader.
std::vector<ShapeState> engineShapes(const QString &path)
{
    // Each call starts its own application from a fresh DirectApplicationFactory, so reading the
    // shapes shares no objects with the run under test.
    DirectApplicationFactory factory;
    std::unique_ptr<Automation::Application> application = factory.create(Visio1::visioProgId());
    Automation::Document &document = application->documents().open(path);
    std::vector<ShapeState> states;
    // A std::function lets the lambda call itself for the members of each shape. Shapes are
    // recorded depth first, a shape before its members, and pages in order.
    const std::function<void(Automation::Shapes &)> visit = [&](Automation::Shapes &shapes) {
        // Collections are counted from 1, so the loop runs up to and including count().
        for (int i = 1; i <= shapes.count(); ++i) {
            Automation::Shape &shape = shapes.item(i);
            // The lock is read as the formulaU of the text-edit lock cell in the object section's
            // lock row.
            states.push_back({ shape.characters().text(),
                shape
                    .cellsSRC(Automation::sectionObject, Automation::rowLock,
                        Automation::cellLockTextEdit)
                    .formulaU() });
            visit(shape.shapes());
        }
    };
    Automation::Pages &pages = document.pages();
    for (int i = 1; i <= pages.count(); ++i)
        visit(pages.item(i).shapes());
    // Closing and quitting before returning leaves no document open when the run or the next read
    // opens the same file.
    document.close();
    application->quit();
    return states;
}

// The page parts of a drawing package, one after the other.
QByteArray pageParts(const QString &path)
{
    QProcess unzip;
    // QProcess starts unzip without a shell, so the page wildcard reaches unzip itself. With -p,
    // unzip writes every matching part back to back to standard output.
    unzip.start(u"unzip"_s, { u"-p"_s, path, u"visio/pages/page*.xml"_s });
    // Waits at most 60 seconds. A timeout or a non-zero exit records a non-fatal failure and
    // yields an empty array, which callers assert against where it matters.
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
        ADD_FAILURE() << "unzip could not read " << path.toStdString();
        return {};
    }
    return unzip.readAllStandardOutput();
}

// Keeps the walk order of engineShapes, so the joined texts can be searched and the lists compared
// shape by shape.
QStringList textsOf(const std::vector<ShapeState> &states)
{
    QStringList texts;
    for (const ShapeState &state : states)
        texts << state.text;
    return texts;
}

// The stored pages of a drawing: the page parts of a package, the whole of an XML drawing.
QByteArray storedPages(const QString &path)
{
    // An XML drawing is a single file, so all of its bytes count. Anything else is read as a
    // package and only its page parts are taken, which keeps the other parts out of the lock-cell
    // counts.
    return path.endsWith(u".vdx"_s) ? fileBytes(path) : pageParts(path);
}

QStringList locksOf(const std::vector<ShapeState> &states)
{
    QStringList locks;
    for (const ShapeState &state : states)
        locks << state.lock;
    return locks;
}

// Writable copies of drawings in the test's own folder, and what a document procedure runs
// with.
class DrawingCopies : public ::testing::Test
{
protected:
    // If the temporary folder cannot be made, the test stops before any copy is attempted.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString copyFrom(const QString &source, const QString &as)
    {
        return TestDrawings::copy(source, m_folder.filePath(as));
    }

    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Built from the fixture's own factory, prompter and waiter, so the prompts from every case of
    // a test collect in one prompter and each test checks them once at the end. The lambda
    // captures matchCase by value, so it outlives this call.
    DocumentContext context(bool matchCase)
    {
        return { factory, prompter, waiter, [matchCase] {
                    return matchCase;
                } };
    }

    DirectApplicationFactory factory;
    ScriptedPrompter prompter;
    ScriptedWaiter waiter;

private:
    // Removed together with its copies when the fixture is destroyed, so each test starts from
    // fresh copies.
    QTemporaryDir m_folder;
};

// Drawings of the corpus beside the project; skipped when it is absent.
class RealDrawings : public DrawingCopies
{
protected:
    void SetUp() override
    {
        DrawingCopies::SetUp();
        // Without the corpus, the tests of this fixture are reported as skipped rather than
        // failed.
        BRIMWELL_SKIP_WITHOUT_CORPUS();
    }

    QString copy(const QString &name, const QString &as = QString())
    {
        // An empty as keeps the corpus file's own name for the copy.
        return copyFrom(TestDrawings::corpusFile(name), as.isEmpty() ? name : as);
    }
};

// The project's own fixture drawings.
class FixtureDrawings : public DrawingCopies
{
protected:
    QString copy(const QString &name, const QString &as = QString())
    {
        // Uses the same naming rule as RealDrawings, but takes the project's fixture drawings
        // instead of the corpus.
        return copyFrom(TestDrawings::fixture(name), as.isEmpty() ? name : as);
    }
};

} // namespace

TEST_F(RealDrawings, AReplacedWordShowsInTheIndependentReader)
{
    const struct
    {
        const char *name;
        QString file;
        QString findText;
        QString replaceText;
        bool matchCase;
    } cases[] = {
        { "a package drawing, exact case", u"aspose-net-FindReplaceText.vsdx"_s,
            u"[[CompanyName]]"_s, u"Halvery Ltd"_s, true },
        { "an XML drawing, any case and beyond ASCII", u"drawio-utf8.vdx"_s, u"USUÁRIO"_s,
            u"cliente"_s, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copy(c.file);
        // The same sensitivity builds the expectation and, through context, drives the run, so in
        // the XML case other capitalisations of the find text count too.
        const Qt::CaseSensitivity sensitivity
            = c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // The expectation comes from the independent reader before the run: each line's matches
        // are counted and then replaced in the same way.
        QStringList expected = IndependentReader::textLines(path);
        qsizetype occurrences = 0;
        for (QString &line : expected) {
            occurrences += line.count(c.findText, sensitivity);
            line.replace(c.findText, c.replaceText, sensitivity);
        }
        // Guards against a vacuous case: with no match, the equality checks below would pass
        // without any replacement being made.
        ASSERT_GT(occurrences, 0);

        const DocumentResult result
            = Visio1::ReplaceByFileXY(path, c.findText, c.replaceText, context(c.matchCase));

        EXPECT_EQ(result.replacements, occurrences);
        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(IndependentReader::textLines(path), expected);
        // Joining with '|' lets one contains() search every shape text read back through the
        // engine.
        EXPECT_TRUE(textsOf(engineShapes(path)).join(u'|').contains(c.replaceText));
    }
    // Prompter records collect across both cases, so an empty list means neither drawing produced
    // a prompt.
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(RealDrawings, ADrawingWithoutAMatchStaysByteForByte)
{
    const QString names[] = {
        u"aspose-net-FindReplaceText.vsdx"_s,
        u"aspose-net-DrawingTimeLine.vsdx"_s,
        u"aspose-net-BFlowcht.vsdx"_s,
        u"drawio-utf8.vsdx"_s,
        u"groupdocs-sample.vsdx"_s,
        u"drawio-utf8.vdx"_s,
        u"aspose-net-LayOutShapesInCompactTreeStyle.vdx"_s,
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = copy(name);
        const QByteArray before = fileBytes(path);
        // The whole walk runs: every lock is opened and put back, every text written back.
        const DocumentResult result
            = Visio1::ReplaceByFileXY(path, u"no such text anywhere"_s, u"x"_s, context(false));
        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(result.replacements, 0);
        // Compares whole files, so any rewrite that changes a byte, not only a change in text,
        // fails the case.
        EXPECT_TRUE(fileBytes(path) == before);
    }
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(RealDrawings, AnEmptySetsListLeavesTheDrawingAsItWas)
{
    const QString path = copy(u"aspose-net-DrawingTimeLine.vsdx"_s);
    const QByteArray before = fileBytes(path);
    // A default-constructed source holds no sets, so the combo run has nothing to replace and must
    // neither prompt nor change a byte.
    const StringListSetsSource sets;
    Visio1::ReplaceByFileXYCombo(path, sets, context(false));

    EXPECT_TRUE(prompter.records().empty());
    EXPECT_TRUE(fileBytes(path) == before);
}

TEST_F(RealDrawings, LockCellsEndAsTheyWere)
{
    // A flowchart whose shapes inherit their text-edit locks from masters and hold none of
    // their own: none may be added.
    const QString path = copy(u"aspose-net-BFlowcht.vsdx"_s);
    const std::vector<ShapeState> before = engineShapes(path);
    const QByteArray pagesBefore = pageParts(path);
    ASSERT_FALSE(pagesBefore.isEmpty());
    // The drawing holds "Trial" with a capital while the run looks for "trial", so the match
    // depends on the case-insensitive context.
    ASSERT_TRUE(textsOf(before).join(u'|').contains(u"Trial"_s))
        << textsOf(before).join(u'|').toStdString();

    DocumentOptions options;
    options.allLevels = true;
    const DocumentResult result
        = Visio1::ReplaceByFileXY(path, u"trial"_s, u"Study"_s, context(false), options);

    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
    // Only a lower bound is checked here; the shape-by-shape comparison below fixes what actually
    // changed.
    EXPECT_GE(result.replacements, 2);
    // Expected states are the earlier ones with the same case-insensitive replacement applied to
    // each text and the lock formulas left as read, so the comparison also catches a lock left
    // open.
    std::vector<ShapeState> expected = before;
    for (ShapeState &state : expected)
        state.text.replace(u"trial"_s, u"Study"_s, Qt::CaseInsensitive);
    EXPECT_EQ(engineShapes(path), expected);
    // Counting the cell name in the page XML shows that no shape gained a lock cell of its own.
    EXPECT_EQ(pageParts(path).count("LockTextEdit"), pagesBefore.count("LockTextEdit"));
    EXPECT_TRUE(IndependentReader::textLines(path).contains(u"Study Continuation Process"_s));
}

TEST_F(RealDrawings, SetsChainOverTextBeyondAscii)
{
    const QString path = copy(u"drawio-utf8.vsdx"_s);
    QStringList expected = IndependentReader::textLines(path);
    // Guards that the drawing holds the line the chain is meant to change.
    ASSERT_TRUE(expected.contains(u"Äpfel "_s));
    // The expectation is built with the drawing's own spelling "Äpfel", because QString::replace
    // here is case-sensitive by default while the run itself ignores case.
    for (QString &line : expected) {
        line.replace(u"Äpfel"_s, u"Pears"_s);
        line.replace(u"会意字"_s, u"kanji"_s);
    }
    // The second set works on what the first one wrote.
    const StringListSetsSource sets(
        { u"äpfel"_s, u"Birnen"_s, u"会意字"_s }, { u"Birnen"_s, u"Pears"_s, u"kanji"_s });
    // The pairs are read column by column: äpfel to Birnen, Birnen to Pears, and 会意字 to kanji. Run
    // in that order, Äpfel ends as Pears.
    Visio1::ReplaceByFileXYCombo(path, sets, context(false));

    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(IndependentReader::textLines(path), expected);
}

TEST_F(RealDrawings, ADryRunChangesNoByteButCountsTheReplacements)
{
    const QString path = copy(u"aspose-net-FindReplaceText.vsdx"_s);
    const QByteArray before = fileBytes(path);
    qsizetype placeholders = 0;
    // Each "[[" in the reader's lines is one expected replacement.
    for (const QString &line : IndependentReader::textLines(path))
        placeholders += line.count(u"[["_s);
    ASSERT_GT(placeholders, 0);
    DocumentOptions options;
    // With save off, the walk still counts every replacement, but the file must keep every byte.
    options.save = false;
    const DocumentResult result
        = Visio1::ReplaceByFileXY(path, u"[["_s, u"<<"_s, context(true), options);

    EXPECT_EQ(result.replacements, placeholders);
    EXPECT_EQ(result.failures, 0);
    EXPECT_TRUE(fileBytes(path) == before);
}

namespace {

// The window during a run over real files: rows and the single pair, nothing shown.
class QuietWindow final : public ReplaceRunInputs, public ReplaceRunDisplay
{
public:
    // The rows are the drawing paths the run works through.
    int rowCount() const override { return int(rows.size()); }
    // Rows are numbered from 1; a row outside 1..rowCount() gives no text.
    std::optional<QString> rowText(int row) const override
    {
        if (row < 1 || row > rows.size())
            return std::nullopt;
        return rows.at(row - 1);
    }
    int selectedTab() const override { return 0; }
    QString findText() const override { return text1; }
    QString replaceText() const override { return text2; }
    // The sets stay empty, so only text1 and text2 give the run anything to replace.
    const SetsSource &sets() const override { return m_sets; }
    bool matchCase() const override { return true; }
    // The display calls do nothing, so a run shows nothing and needs no event loop.
    void setProgressValue(int) override { }
    void setProgressText(const QString &) override { }
    void setBusyPointer(bool) override { }
    void processEvents() override { }

    QStringList rows;
    QString text1;
    QString text2;

private:
    StringListSetsSource m_sets;
};

} // namespace

TEST_F(RealDrawings, ARunGoesPastADrawingTheEngineCannotOpen)
{
    QuietWindow window;
    // The unopenable drawing sits between two good copies, so the test shows that the run goes on
    // after it to the last row.
    window.rows << copy(u"aspose-net-FindReplaceText.vsdx"_s, u"first.vsdx"_s)
                << copy(u"aspose-net-Drawing1.vsd"_s, u"binary.vsd"_s)
                << copy(u"aspose-net-FindReplaceText.vsdx"_s, u"last.vsdx"_s);
    window.text1 = u"[[CompanyName]]"_s;
    window.text2 = u"Halvery Ltd"_s;
    const QByteArray binaryBefore = fileBytes(window.rows.at(1));
    prompter.acknowledgeNotices();
    // The window serves as both the inputs and the display of the run.
    ReplaceRun run(window, window, factory, prompter, waiter, u"Brimwell"_s);
    run.start();

    EXPECT_TRUE(fileBytes(window.rows.at(1)) == binaryBefore);
    for (const QString &path : { window.rows.at(0), window.rows.at(2) })
        EXPECT_TRUE(IndependentReader::textLines(path).contains(u"Halvery Ltd"_s))
            << path.toStdString();
    // The engine cannot open the binary drawing; its reader finds no match there, so the run
    // goes past it without a report and it is simply unchanged.
    EXPECT_EQ(prompter.messageTexts(), QStringList { u"Done."_s });
    // The last record's details list each row with its outcome, and the binary drawing is listed
    // as unchanged.
    EXPECT_TRUE(prompter.records().back().details.contains(window.rows.at(1) + u": unchanged\n"_s))
        << prompter.records().back().details.toStdString();
}

TEST_F(FixtureDrawings, AReplacedWordShowsInTheIndependentReaderWithItsRunsAndLocksKept)
{
    const struct
    {
        const char *name;
        QString file;
        QString findText;
        QString replaceText;
        bool matchCase;
        int replacements;
    } cases[] = {
        { "every page and the background page of a package, exact case", u"background-page.vsdx"_s,
            u"pump"_s, u"impeller"_s, true, 2 },
        { "the background page of an XML drawing, any case and beyond ASCII",
            u"background-page.vdx"_s, u"SÜD"_s, u"Nord"_s, false, 1 },
        { "groups and their members at every depth", u"nested-groups.vsdx"_s, u"pump"_s, u"valve"_s,
            false, 4 },
        { "the texts of groups three deep", u"nested-groups.vdx"_s, u"group"_s, u"cluster"_s, true,
            3 },
        { "runs and a field of a package", u"formatted-runs-and-field.vsdx"_s, u"pump"_s,
            u"motor"_s, true, 3 },
        { "runs of an XML drawing", u"formatted-runs-and-field.vdx"_s, u"daily"_s, u"weekly"_s,
            true, 1 },
        { "instances showing their master's text and field", u"inherited-master-text.vsdx"_s,
            u"tag"_s, u"label"_s, true, 3 },
        { "instances of an XML drawing's master", u"inherited-master-text.vdx"_s, u"Pump"_s,
            u"Fan"_s, true, 2 },
        { "a locked text and an open one in a package", u"locked-text-cell.vsdx"_s, u"label"_s,
            u"sign"_s, true, 2 },
        { "a locked text and an open one in an XML drawing", u"locked-text-cell.vdx"_s, u"PUMP"_s,
            u"fan"_s, false, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copy(c.file);
        const Qt::CaseSensitivity sensitivity
            = c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        QStringList expected = IndependentReader::textLines(path);
        for (QString &line : expected)
            line.replace(c.findText, c.replaceText, sensitivity);
        // The converter's XHTML output carries the formatted runs. The expectation replaces the
        // word in that output and then extracts the runs, so only the word may differ after the
        // run.
        const std::optional<QString> xhtml = IndependentReader::output(u"vsd2xhtml"_s, path);
        ASSERT_TRUE(xhtml);
        const QStringList expectedRuns = IndependentReader::formattedRuns(
            QString(*xhtml).replace(c.findText, c.replaceText, sensitivity));
        // Taken before the run, both through the engine and in the stored pages, to be compared
        // after it.
        const QStringList locksBefore = locksOf(engineShapes(path));
        const qsizetype lockCellsBefore = storedPages(path).count("LockTextEdit");

        DocumentOptions options;
        options.allLevels = true;
        const DocumentResult result = Visio1::ReplaceByFileXY(
            path, c.findText, c.replaceText, context(c.matchCase), options);

        EXPECT_EQ(result.replacements, c.replacements);
        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(IndependentReader::textLines(path), expected);
        // The runs around the replaced word keep their font, size and colour.
        EXPECT_EQ(IndependentReader::formattedRunsOf(path), expectedRuns);
        // Every lock is put back as it was, and no shape gains a lock cell.
        EXPECT_EQ(locksOf(engineShapes(path)), locksBefore);
        EXPECT_EQ(storedPages(path).count("LockTextEdit"), lockCellsBefore);
    }
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(FixtureDrawings, MembersOfMembersAreReachedOnlyWhenAllLevelsAreAskedFor)
{
    const struct
    {
        const char *name;
        bool allLevels;
        int replacements;
        QStringList shown;
    } cases[] = {
        { "page shapes and their members", false, 1,
            { u"Valve A"_s, u"Pump B"_s, u"Pump C"_s, u"Inner group"_s, u"Middle group"_s,
                u"Outer group of pumps"_s } },
        { "every level", true, 3,
            { u"Valve A"_s, u"Valve B"_s, u"Valve C"_s, u"Inner group"_s, u"Middle group"_s,
                u"Outer group of pumps"_s } },
    };
    for (const auto &c : cases) {
        for (const QString &file : { u"nested-groups.vsdx"_s, u"nested-groups.vdx"_s }) {
            SCOPED_TRACE(c.name + (u" in "_s + file).toStdString());
            // Both cases copy into the same folder, so a prefix per case keeps the second case
            // from starting on the file the first one changed.
            const QString path = copy(file, (c.allLevels ? u"all-"_s : u"two-"_s) + file);
            DocumentOptions options;
            // With case kept, "Outer group of pumps" never matches "Pump". Without all levels, the
            // single replacement yields Valve A, while Pump B and Pump C sit deeper and change
            // only when every level is asked for.
            options.allLevels = c.allLevels;
            const DocumentResult result
                = Visio1::ReplaceByFileXY(path, u"Pump"_s, u"Valve"_s, context(true), options);
            EXPECT_EQ(result.replacements, c.replacements);
            EXPECT_EQ(IndependentReader::textLines(path), c.shown);
        }
    }
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(FixtureDrawings, ADrawingWithoutAMatchOrWithNoSetsStaysByteForByte)
{
    const QStringList names = TestDrawings::fixtureNames();
    // An empty fixture list would let the loop pass without checking anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = copy(name);
        const QByteArray before = fileBytes(path);
        // The whole walk runs, at every level: every lock is opened and put back, every text
        // written back.
        DocumentOptions options;
        options.allLevels = true;
        const DocumentResult result = Visio1::ReplaceByFileXY(
            path, u"no such text anywhere"_s, u"x"_s, context(false), options);
        EXPECT_EQ(result.failures, 0);
        EXPECT_EQ(result.replacements, 0);
        EXPECT_TRUE(fileBytes(path) == before);

        // The combo run with no sets follows on the same file. Because the first run left its
        // bytes unchanged, this run also starts from the original.
        Visio1::ReplaceByFileXYCombo(path, StringListSetsSource(), context(false), options);
        EXPECT_TRUE(fileBytes(path) == before);
    }
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(FixtureDrawings, SetsChainOverTextBeyondAscii)
{
    for (const QString &file : { u"background-page.vsdx"_s, u"background-page.vdx"_s }) {
        SCOPED_TRACE(file.toStdString());
        const QString path = copy(file);
        // The second set works on what the first one wrote.
        const StringListSetsSource sets(
            { u"süd"_s, u"NORD"_s, u"pump"_s }, { u"Nord"_s, u"Nordost"_s, u"Pumpe"_s });
        // Without case, "süd" matches Süd and turns it into Nord, then "NORD" matches that Nord
        // and gives Nordost. "pump" turns each Pump into Pumpe, keeping the replacement's own
        // spelling.
        Visio1::ReplaceByFileXYCombo(path, sets, context(false));

        const QString station = u"Pumpe station \u2013 Nordost"_s;
        EXPECT_EQ(IndependentReader::textLines(path),
            QStringList({ station, u"Pumpe P-101"_s, u"Tank T-1, fed by the Pumpe"_s, station,
                u"Service the Pumpe every 90 days"_s, station }));
    }
    EXPECT_TRUE(prompter.records().empty()) << prompter.messageTexts().join(u'\n').toStdString();
}

TEST_F(FixtureDrawings, ADryRunChangesNoByteButCountsTheReplacements)
{
    const struct
    {
        QString file;
        int replacements;
    } cases[] = {
        { u"formatted-runs-and-field.vdx"_s, 3 },
        { u"nested-groups.vsdx"_s, 4 },
        { u"inherited-master-text.vsdx"_s, 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = copy(c.file);
        const QByteArray before = fileBytes(path);
        DocumentOptions options;
        options.save = false;
        // Every level is walked, so the members of groups are counted too.
        options.allLevels = true;
        const DocumentResult result
            = Visio1::ReplaceByFileXY(path, u"pump"_s, u"motor"_s, context(false), options);

        EXPECT_EQ(result.replacements, c.replacements);
        EXPECT_EQ(result.failures, 0);
        EXPECT_TRUE(fileBytes(path) == before);
    }
}

TEST_F(FixtureDrawings, ARunGoesPastDrawingsTheEngineCannotOpen)
{
    QuietWindow window;
    // A compound file, as a binary drawing is, holding nothing, and a package cut short.
    const QString binary = filePath(u"binary.vsd"_s);
    // Writes eight given bytes followed by 504 zero bytes, 512 in all, as the binary file.
    writeFile(binary, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    const QString damaged = filePath(u"damaged.vsdx"_s);
    const QByteArray package = fileBytes(TestDrawings::fixture(u"formatted-runs-and-field.vsdx"_s));
    // Only the first half of a valid fixture package is written, so the file is cut off part way
    // through.
    writeFile(damaged, package.left(package.size() / 2));
    window.rows << copy(u"background-page.vsdx"_s, u"first.vsdx"_s) << binary << damaged
                << copy(u"background-page.vdx"_s, u"last.vdx"_s);
    // Case is kept because matchCase is true, so only the capitalised Süd is replaced.
    window.text1 = u"Süd"_s;
    window.text2 = u"Nord"_s;
    const QByteArray binaryBefore = fileBytes(binary);
    const QByteArray damagedBefore = fileBytes(damaged);
    prompter.acknowledgeNotices();
    ReplaceRun run(window, window, factory, prompter, waiter, u"Brimwell"_s);
    run.start();

    EXPECT_TRUE(fileBytes(binary) == binaryBefore);
    EXPECT_TRUE(fileBytes(damaged) == damagedBefore);
    for (const QString &path : { window.rows.at(0), window.rows.at(3) }) {
        // Both good drawings, the one before and the one after the broken ones, are still changed.
        EXPECT_TRUE(IndependentReader::textLines(path).contains(u"Pump station \u2013 Nord"_s))
            << path.toStdString();
    }
    const QStringList messages = prompter.messageTexts();
    // The compound file that holds no drawing is refused by the reader of binary drawings,
    // before anything else; the damaged package at the failed open. Each report names the
    // drawing and the document procedure.
    ASSERT_EQ(messages.size(), 3) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.at(0).contains(
        u"\r\nin Skelder2021/08/31.Visio1.ReplaceByFileXY at line 168\r\r"_s))
        << messages.at(0).toStdString();
    // The binary file's name is checked in quotes within the report.
    EXPECT_TRUE(messages.at(0).contains(u"\"binary.vsd\""_s)) << messages.at(0).toStdString();
    // The damaged package reports a different location in the procedure than the binary file does,
    // showing that the two fail at different steps.
    EXPECT_TRUE(messages.at(1).contains(
        u"\r\nin Skelder2021/08/31.Visio1.ReplaceByFileXY at line 104\r\r"_s))
        << messages.at(1).toStdString();
    EXPECT_TRUE(messages.at(1).contains(u"damaged.vsdx"_s)) << messages.at(1).toStdString();
    EXPECT_EQ(messages.last(), u"Done."_s);
}
