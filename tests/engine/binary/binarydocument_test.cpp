// The document procedures on drawings in the binary format: searched, their matches told as
// changes never made, and the files left exactly as they were.

#include "engine/procedures/visio1.h"

#include "core/errorreport.h"
#include "drawingfixture.h"
#include "engine/direct/directapplicationfactory.h"
#include "fakeautomation.h"
#include "independentreader.h"
#include "run/changerow.h"
#include "scriptedprompter.h"
#include "sets/stringlistsetssource.h"
#include "testdrawings.h"

#include "qstringprinter.h"
#include "scriptedwaiter.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the error report a procedure is expected to show, from the description, a location made
// from the fixed module names and the procedure's name, and the statement number the report
// carries.
QString reportText(const QString &procedure, int line, const QString &description)
{
    return errorReportText(description,
        locationText(QStringLiteral("Skelder"), QStringLiteral("Visio1"), procedure), line);
}

// Builds one TextChange for the binary search fake to report; a shapeId of 0 stands for a text
// told with an empty shape id, as the first test checks.
TextChange match(
    const QString &page, int shapeId, const QString &before, const QString &after, int count)
{
    TextChange change;
    change.page = page;
    change.shapeId = shapeId;
    change.before = before;
    change.after = after;
    change.replacements = count;
    return change;
}

class BinaryDocument : public testing::Test
{
protected:
    // Gives the binary search fake one readable drawing whose two matches hold 1 and 2
    // replacements, and one damaged drawing, and gives the automation fake one ordinary drawing;
    // the automation fake is linked to the binary fake so the procedures reach both.
    BinaryDocument()
    {
        prompter.acknowledgeNotices();
        fake.setBinaryDrawings(&binary);
        binary.addDrawing(QStringLiteral("/d/old.vsd"),
            { match(QStringLiteral("Plan"), 3, QStringLiteral("Pump"), QStringLiteral("Fan"), 1),
                match(QStringLiteral("Plan"), 0, QStringLiteral("pump, pump"),
                    QStringLiteral("Fan, Fan"), 2) });
        binary.addDamaged(
            QStringLiteral("/d/cut.vsd"), QStringLiteral("\"cut.vsd\" cannot be read: cut"));
        fake.addFile(QStringLiteral("/d/new.vsdx"),
            FakeDrawing { { FakePage { { FakeShape { 1, QStringLiteral("pump"), {}, {} } } } } });
    }

    // The match-case callback reads the fixture's field each time it is called, so a test can
    // change matchCase after the context is built.
    DocumentContext context()
    {
        return { fake, prompter, waiter, [this] {
                    return matchCase;
                } };
    }

    FakeAutomation fake;
    FakeBinarySearch binary;
    ScriptedPrompter prompter;
    ScriptedWaiter waiter;
    bool matchCase = false;
};

} // namespace

// A binary drawing is searched with the pair and the option, never opened; its matches are
// counted apart from replacements and told as binary changes, in a dry run and in a real one.
TEST_F(BinaryDocument, isSearchedAndToldNeverOpened)
{
    for (const bool save : { true, false }) {
        SCOPED_TRACE(save ? "saving" : "dry run");
        ChangeCollector changes;
        DocumentOptions options;
        options.save = save;
        options.observer = &changes;
        // matchCase set to true shows up as "(case)" in the recorded search.
        matchCase = true;
        const DocumentResult result = Visio1::ReplaceByFileXY(QStringLiteral("/d/old.vsd"),
            QStringLiteral("pump"), QStringLiteral("Fan"), context(), options);
        // 3 is the sum of the two matches' counts, 1 and 2; replacements stay 0 because nothing is
        // changed, even when saving.
        EXPECT_EQ(result.binaryMatches, 3);
        EXPECT_EQ(result.replacements, 0);
        EXPECT_EQ(result.failures, 0);
        EXPECT_FALSE(result.written);
        // An empty transcript means the automation engine was never asked to create or open
        // anything.
        EXPECT_TRUE(fake.transcriptLines().isEmpty()) << fake.transcript().toStdString();
        EXPECT_TRUE(prompter.messageTexts().isEmpty());
        ASSERT_EQ(changes.rows.size(), 2u);
        EXPECT_EQ(changes.rows[0].kind(), QStringLiteral("binary_match"));
        EXPECT_EQ(changes.rows[0].shapeId, QStringLiteral("3"));
        // The text whose shape id is 0 is told with an empty shape id.
        EXPECT_EQ(changes.rows[1].shapeId, QString());
        EXPECT_EQ(changes.rows[1].before, QStringLiteral("pump, pump"));
        EXPECT_EQ(changes.rows[1].file, QStringLiteral("/d/old.vsd"));
    }
    // Both runs search alike, so the fake records the same entry twice.
    EXPECT_EQ(
        binary.searches(), QStringList(2, QStringLiteral("search /d/old.vsd pump->Fan (case)")));
}

// The sets are read when a binary drawing is searched: every pair in list order.
TEST_F(BinaryDocument, isSearchedWithEverySetInOrder)
{
    // The two lists pair by position: pump goes to Fan, and Fan goes to Blower.
    const StringListSetsSource sets({ QStringLiteral("pump"), QStringLiteral("Fan") },
        { QStringLiteral("Fan"), QStringLiteral("Blower") });
    const DocumentResult result
        = Visio1::ReplaceByFileXYCombo(QStringLiteral("/d/old.vsd"), sets, context());
    EXPECT_EQ(result.binaryMatches, 3);
    // The search line must name both pairs in list order; the count of 3 comes from the fake's
    // fixed matches.
    EXPECT_EQ(binary.searches(),
        QStringList { QStringLiteral("search /d/old.vsd pump->Fan Fan->Blower") });
    EXPECT_TRUE(fake.transcriptLines().isEmpty());
}

// A binary drawing that cannot be read, or whose sets cannot be read, is one report of the
// procedure, numbered after its last statement; the engine is not asked to open it.
TEST_F(BinaryDocument, thatCannotBeReadIsOneReport)
{
    const DocumentResult cut = Visio1::ReplaceByFileXY(
        QStringLiteral("/d/cut.vsd"), QStringLiteral("pump"), QStringLiteral("Fan"), context());
    EXPECT_EQ(cut.failures, 1);
    EXPECT_EQ(cut.binaryMatches, 0);
    // One word with no replacement beside it; the procedure reports this as an invalid index
    // instead of searching.
    const StringListSetsSource sets({ QStringLiteral("pump") }, {});
    const DocumentResult noEntry
        = Visio1::ReplaceByFileXYCombo(QStringLiteral("/d/old.vsd"), sets, context());
    EXPECT_EQ(noEntry.failures, 1);
    // Each failure is one message box; the two reports differ in the procedure named and in the
    // statement number.
    EXPECT_EQ(prompter.messageTexts(),
        (QStringList { reportText(QStringLiteral("ReplaceByFileXY"), 168,
                           QStringLiteral("\"cut.vsd\" cannot be read: cut")),
            reportText(QStringLiteral("ReplaceByFileXYCombo"), 172,
                QStringLiteral("Invalid property array index")) }));
    EXPECT_TRUE(fake.transcriptLines().isEmpty());
}

// Any other drawing goes the way it always went.
TEST_F(BinaryDocument, leavesOtherDrawingsToTheEngine)
{
    const DocumentResult result = Visio1::ReplaceByFileXY(
        QStringLiteral("/d/new.vsdx"), QStringLiteral("pump"), QStringLiteral("Fan"), context());
    EXPECT_EQ(result.replacements, 1);
    EXPECT_EQ(result.binaryMatches, 0);
    // The engine path begins by creating the application, hiding it and opening the file, as the
    // transcript records.
    EXPECT_TRUE(fake.transcript().startsWith(QStringLiteral("create | hide | open /d/new.vsdx")))
        << fake.transcript().toStdString();
    EXPECT_TRUE(binary.searches().isEmpty());
}

// Through the built-in engine, real binary drawings of every version keep every byte, whether
// the run saves or not; the matches told are as many as vsd2text shows of the word.
TEST(CorpusBinaryDocuments, keepEveryByteAndTellTheirMatches)
{
    // Skipped when the corpus of sample drawings is not present.
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const QStringList names = { QStringLiteral("libvisio-Visio5TextFieldsWithUnits.vsd"),
        QStringLiteral("libvisio-Visio6TextFieldsWithUnits.vsd"), QStringLiteral("poi-44501e.vsd"),
        QStringLiteral("aspose-net-ExportToPDF.vsd"),
        QStringLiteral("libvisio-fdo86729-ms1252.vsd"), QStringLiteral("groupdocs-sample.vst"),
        QStringLiteral("groupdocs-sample.vss"), QStringLiteral("groupdocs-sample.vdw") };
    QTemporaryDir dir;
    int matches = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString source = TestDrawings::corpusFile(name);
        if (!QFile::exists(source))
            GTEST_SKIP() << "The corpus holds no " << name.toStdString() << ".";
        const QString path = TestDrawings::copy(source, dir.filePath(name));
        const QByteArray before = DrawingFixture::readFile(path);
        // The expected count comes from an independent text reader, counting e in either case
        // because the match-case callback below returns false.
        const int shown
            = IndependentReader::text(path).count(QStringLiteral("e"), Qt::CaseInsensitive);
        // Both a saving run and a dry run must leave the copy's bytes untouched.
        for (const bool save : { true, false }) {
            DirectApplicationFactory factory;
            ScriptedPrompter prompter;
            ScriptedWaiter waiter;
            ChangeCollector changes;
            DocumentOptions options;
            options.save = save;
            options.observer = &changes;
            // A backup path is given so that the final folder check shows no backup was made.
            options.backupPath = path + QStringLiteral(".bak");
            const DocumentResult result
                = Visio1::ReplaceByFileXY(path, QStringLiteral("e"), QStringLiteral("E"),
                    { factory, prompter, waiter,
                        [] {
                            return false;
                        } },
                    options);
            EXPECT_EQ(result.binaryMatches, shown);
            EXPECT_EQ(result.failures, 0);
            EXPECT_EQ(result.replacements, 0);
            EXPECT_FALSE(result.written);
            int told = 0;
            for (const ChangeRow &row : changes.rows) {
                EXPECT_TRUE(row.binary);
                // In each told row, every e of either case has become E and no lowercase e is
                // left.
                EXPECT_EQ(row.after.count(u'E'), row.before.count(u'e', Qt::CaseInsensitive));
                EXPECT_EQ(row.after.count(u'e'), 0);
                told += row.before.count(u'e', Qt::CaseInsensitive);
            }
            // The rows together must tell as many matches as the independent reader shows.
            EXPECT_EQ(told, shown);
            EXPECT_TRUE(prompter.messageTexts().isEmpty());
            EXPECT_TRUE(DrawingFixture::readFile(path) == before);
        }
        matches += shown;
    }
    // Guards against a corpus whose drawings hold no e, which would let every check above pass
    // with nothing tested.
    EXPECT_GT(matches, 0);
    // No backup, no temporary file: nothing but the copies.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), names.size());
}

// A binary drawing cut short is one report naming it, and stays as it was.
TEST(CorpusBinaryDocuments, cutShortIsOneReportNamingIt)
{
    BRIMWELL_SKIP_WITHOUT_CORPUS();
    const QString source = TestDrawings::corpusFile(QStringLiteral("poi-44501e.vsd"));
    if (!QFile::exists(source))
        GTEST_SKIP() << "The corpus holds no poi-44501e.vsd.";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.vsd"));
    const QByteArray whole = DrawingFixture::readFile(source);
    // Half of a real drawing, which the reader must refuse as cut short instead of reading it as a
    // drawing with no text.
    DrawingFixture::writeFile(path, whole.left(whole.size() / 2));
    DirectApplicationFactory factory;
    ScriptedPrompter prompter;
    prompter.acknowledgeNotices();
    ScriptedWaiter waiter;
    const DocumentResult result = Visio1::ReplaceByFileXY(
        path, QStringLiteral("e"), QStringLiteral("E"), { factory, prompter, waiter, [] {
                                                             return false;
                                                         } });
    EXPECT_EQ(result.failures, 1);
    // Exactly one report, naming the file and saying that it has not been changed.
    EXPECT_EQ(prompter.messageTexts(),
        QStringList { reportText(QStringLiteral("ReplaceByFileXY"), 168,
            QStringLiteral("\"cut.vsd\" cannot be read as a Visio drawing in the binary format: "
                           "it is cut short. The file has not been changed.")) });
    // The damaged file keeps exactly the half that was written.
    EXPECT_TRUE(DrawingFixture::readFile(path) == whole.left(whole.size() / 2));
}
