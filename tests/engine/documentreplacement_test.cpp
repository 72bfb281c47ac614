/*
 * Tests the two document replacement procedures, one taking a single find and replace pair and one
 * taking a list of sets, against a fake automation object that records each step (create, hide,
 * open, lock, text, save, close, quit) as a transcript line. Each test builds a drawing of pages
 * and shapes, runs a procedure through the fixture with a scripted prompter, a scripted waiter and
 * a Match Case callback that counts its reads, then compares the transcript, the stored drawing,
 * the prompts and the returned counts. Failures are injected with failOn on a transcript step, and
 * listeners change state mid-run to show which values are read live.
 */
#include "engine/procedures/visio1.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "fakeautomation.h"
#include "scriptedprompter.h"
#include "scriptedwaiter.h"
#include "sets/stringlistsetssource.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Expected description for each step that runs after the object it needs could not be created,
// opened or listed.
const QString notSet = objectNotSetDescription();
// Expected description for loop steps reached when the collection they loop over was never
// obtained.
const QString loopNotInitialized = u"For loop not initialized"_s;

// The lock defaults to a null string and the member list to empty, so most shapes need only an id
// and a text.
FakeShape shape(int id, const QString &text, const QString &lock = QString(),
    std::vector<FakeShape> members = {})
{
    return FakeShape { id, text, lock, std::move(members) };
}

// Two pages: a plain shape and a group whose second member is itself a group; the second
// page's shape carries a lock formula that is not a plain number.
FakeDrawing groupDrawing()
{
    // Shape ids appear in transcripts as page/id, so shape 3 on the first page is "1/3". Shapes 2
    // and 4 have empty texts, which the walk never unlocks.
    return FakeDrawing { {
        FakePage { { shape(1, u"Foo bar"_s),
            shape(2, QString(), u"1"_s,
                { shape(3, u"foo"_s), shape(4, QString(), u"0"_s, { shape(5, u"Foo"_s) }) }) } },
        FakePage { { shape(1, u"FOO"_s, u"Sheet.5!LockTextEdit"_s) } },
    } };
}

FakeDrawing oneShape(const QString &text, const QString &lock = QString())
{
    return FakeDrawing { { FakePage { { shape(1, text, lock) } } } };
}

FakeDrawing twoShapes(const QString &first, const QString &second)
{
    return FakeDrawing { { FakePage { { shape(1, first), shape(2, second) } } } };
}

using Reports = std::vector<std::pair<int, QString>>;

// Keeps the order of the pairs, so a list must follow the order in which the prompts appear. The
// number of each pair goes into the report text as given.
QStringList reportTexts(const QString &procedure, const Reports &reports)
{
    QStringList texts;
    for (const auto &[line, description] : reports) {
        texts << errorReportText(
            description, locationText(u"Skelder"_s, u"Visio1"_s, procedure), line);
    }
    return texts;
}

class DocumentReplacement : public ::testing::Test
{
protected:
    // Runs for every test. The guarded-shapes test repeats it after calling prompter.clear().
    DocumentReplacement() { prompter.acknowledgeNotices(); }

    // A new context is built on each call. The lambda reads matchCase when the procedure asks, not
    // when the context is built, so a listener that changes matchCase mid-run is seen on the next
    // read. Each read also increments matchCaseReads.
    DocumentContext context()
    {
        return { fake, prompter, waiter, [this] {
                    ++matchCaseReads;
                    return matchCase;
                } };
    }

    DocumentResult replacePair(
        const QString &findText, const QString &replaceText, const DocumentOptions &options = {})
    {
        return Visio1::ReplaceByFileXY(path, findText, replaceText, context(), options);
    }

    DocumentResult replaceSets(const SetsSource &sets, const DocumentOptions &options = {})
    {
        return Visio1::ReplaceByFileXYCombo(path, sets, context(), options);
    }

    // The texts shown in the drawing as last saved, shape by shape, depth first.
    QStringList storedTexts() const
    {
        QStringList texts;
        // Held in a std::function so the lambda can call itself for members. For groupDrawing this
        // yields "Foo bar", "", "foo", "", "Foo", "FOO".
        const std::function<void(const FakeShape &)> add = [&](const FakeShape &s) {
            texts << s.text;
            for (const FakeShape &member : s.members)
                add(member);
        };
        // Reads fake.file(path), which a dry run or a failed save leaves untouched, so it shows
        // only what was written to disk.
        for (const FakePage &page : fake.file(path).pages) {
            for (const FakeShape &s : page.shapes)
                add(s);
        }
        return texts;
    }

    // Transcripts show the full path, while report texts name only the file, "a.vsdx".
    const QString path = u"/d/a.vsdx"_s;
    FakeAutomation fake;
    ScriptedPrompter prompter;
    ScriptedWaiter waiter;
    // Value returned by the Match Case callback. Tests set it before a run, or inside a listener
    // to untick it part way through.
    bool matchCase = false;
    // Counts callback calls, so a test can check that Match Case is read once per text or once per
    // set rather than once per run.
    int matchCaseReads = 0;
};

} // namespace

// By default the walk covers each page's shapes and the direct members of groups. Each text that
// is written is preceded by lock "0" and followed by the shape's own lock formula, including an
// empty one and the non-numeric "Sheet.5!LockTextEdit".
TEST_F(DocumentReplacement, WalksPagesShapesAndDirectMembersAndPutsEveryLockBack)
{
    fake.addFile(path, groupDrawing());
    // matchCase starts false, so "foo" in shape 3 and "FOO" on page 2 also match "Foo". The result
    // is three replaced texts.
    const DocumentResult result = replacePair(u"Foo"_s, u"Baz"_s);

    EXPECT_EQ(fake.transcript(),
        uR"t(create | hide | open /d/a.vsdx | lock 1/1 "0" | text 1/1 "Foo bar"->"Baz bar" | )t"
        uR"t(lock 1/1 "" | lock 1/3 "0" | text 1/3 "foo"->"Baz" | lock 1/3 "" | )t"
        uR"t(lock 2/1 "0" | text 2/1 "FOO"->"Baz" | lock 2/1 "Sheet.5!LockTextEdit" | )t"
        uR"t(save /d/a.vsdx | close | quit)t"_s);
    FakeDrawing expected = groupDrawing();
    expected.pages[0].shapes[0].text = u"Baz bar"_s;
    expected.pages[0].shapes[1].members[0].text = u"Baz"_s;
    expected.pages[1].shapes[0].text = u"Baz"_s;
    // The member of a member is not visited, the empty texts of the groups are not unlocked,
    // and every lock opened ends as it began.
    EXPECT_EQ(fake.file(path), expected);
    EXPECT_EQ(result.replacements, 3);
    EXPECT_EQ(result.failures, 0);
    EXPECT_TRUE(prompter.records().empty());
    // The application is quit at the end, and only one was ever alive during the run.
    EXPECT_EQ(fake.liveApplications(), 0);
    EXPECT_EQ(fake.mostLiveApplications(), 1);
}

// Runs the same drawing through both procedures with allLevels set, so both must descend past
// direct members.
TEST_F(DocumentReplacement, AllLevelsVisitsMembersOfMembers)
{
    DocumentOptions options;
    options.allLevels = true;
    const StringListSetsSource sets({ u"Foo"_s }, { u"Baz"_s });
    const struct
    {
        const char *name;
        std::function<DocumentResult()> replace;
    } procedures[] = {
        { "one pair",
            [&] {
                return replacePair(u"Foo"_s, u"Baz"_s, options);
            } },
        { "sets",
            [&] {
                return replaceSets(sets, options);
            } },
    };
    for (const auto &procedure : procedures) {
        SCOPED_TRACE(procedure.name);
        fake.clearTranscript();
        fake.addFile(path, groupDrawing());
        const DocumentResult result = procedure.replace();

        // Shape 5, a member of member 4, is now unlocked and written between shape 3 and page 2.
        EXPECT_TRUE(fake.transcript().contains(
            uR"t(lock 1/3 "" | lock 1/5 "0" | text 1/5 "Foo"->"Baz" | lock 1/5 "" | lock 2/1 "0")t"_s))
            << fake.transcript().toStdString();
        EXPECT_EQ(storedTexts(),
            QStringList({ u"Baz bar"_s, QString(), u"Baz"_s, QString(), u"Baz"_s, u"Baz"_s }));
        // Four texts change: shapes 1, 3 and 5 on page 1 and shape 1 on page 2.
        EXPECT_EQ(result.replacements, 4);
        EXPECT_EQ(result.failures, 0);
    }
}

// With "Foo foo FOO", find "foo" and replace "xY": ticked, only the middle word matches, giving
// "Foo xY FOO". Unticked, all three match. Either way the inserted text keeps its own casing "xY"
// rather than the matched word's.
TEST_F(DocumentReplacement, MatchCaseDecidesWhatMatchesAndTheReplaceTextIsKeptAsTyped)
{
    const struct
    {
        const char *name;
        bool matchCase;
        QString expected;
        int replacements;
    } cases[] = {
        { "ticked: only the exact spelling", true, u"Foo xY FOO"_s, 1 },
        { "not ticked: every spelling", false, u"xY xY xY"_s, 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.addFile(path, oneShape(u"Foo foo FOO"_s));
        matchCase = c.matchCase;
        const DocumentResult result = replacePair(u"foo"_s, u"xY"_s);
        EXPECT_EQ(storedTexts(), QStringList { c.expected });
        EXPECT_EQ(result.replacements, c.replacements);
    }
}

TEST_F(DocumentReplacement, MatchCaseIsReadAnewForEveryText)
{
    fake.addFile(path, twoShapes(u"FOO"_s, u"FOO"_s));
    matchCase = true;
    // The user unticks Match Case after the first text was written.
    fake.setListener([&](const QString &line) {
        // Fires when shape 1's text is written. That text "FOO" was still written back unchanged
        // under the ticked exact match, and shape 2's "FOO" then matches "foo" once Match Case is
        // unticked.
        if (line.startsWith(u"text 1/1"_s))
            matchCase = false;
    });
    replacePair(u"foo"_s, u"x"_s);

    EXPECT_EQ(storedTexts(), QStringList({ u"FOO"_s, u"x"_s }));
    // Two reads: one per text, none per run.
    EXPECT_EQ(matchCaseReads, 2);
}

// Texts with no match get no lock or text step at all. An empty find text behaves like no match,
// and an empty replace text deletes each match: "abc abc" without "b" becomes "ac ac".
TEST_F(DocumentReplacement, ATextWithoutAMatchIsOnlyRead)
{
    const struct
    {
        const char *name;
        QString findText;
        QString replaceText;
        QString lines;
        QString stored;
    } cases[] = {
        { "no match", u"zzz"_s, u"y"_s, QString(), u"abc abc"_s },
        { "empty find text", QString(), u"y"_s, QString(), u"abc abc"_s },
        { "empty replace text deletes", u"b"_s, QString(),
            uR"t(lock 1/1 "0" | text 1/1 "abc abc"->"ac ac" | lock 1/1 "1" | )t"_s, u"ac ac"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearTranscript();
        // Lock "1" makes the restore step visible as lock "1" in the transcript.
        fake.addFile(path, oneShape(u"abc abc"_s, u"1"_s));
        replacePair(c.findText, c.replaceText);
        EXPECT_EQ(fake.transcript(),
            u"create | hide | open /d/a.vsdx | "_s + c.lines + u"save /d/a.vsdx | close | quit"_s);
        EXPECT_EQ(fake.file(path), oneShape(c.stored, u"1"_s));
    }
}

TEST_F(DocumentReplacement, AFailedMatchCaseReadIsReportedAndTheExactComparisonIsUsed)
{
    fake.addFile(path, oneShape(u"Foo foo"_s));
    // The callback throws on every read. Each throw is reported once and the comparison falls back
    // to exact case.
    const DocumentContext failing { fake, prompter, waiter, []() -> bool {
                                       throw Failure(u"Control is gone"_s);
                                   } };
    Visio1::ReplaceByFileXY(path, u"foo"_s, u"x"_s, failing);
    const StringListSetsSource sets({ u"FOO"_s, u"Foo"_s }, { u"y"_s, u"z"_s });
    // Runs on the file the pair run already saved ("Foo x"). Exact "FOO" finds nothing, then "Foo"
    // becomes "z", giving "z x".
    Visio1::ReplaceByFileXYCombo(path, sets, failing);

    QStringList expected = reportTexts(u"ReplaceByFileXY"_s, { { 120, u"Control is gone"_s } });
    // Two reports for the sets run, one per set, since Match Case is read once for each set.
    expected += reportTexts(u"ReplaceByFileXYCombo"_s,
        { { 122, u"Control is gone"_s }, { 122, u"Control is gone"_s } });
    EXPECT_EQ(prompter.messageTexts(), expected);
    EXPECT_EQ(storedTexts(), QStringList { u"z x"_s });
}

// An empty text is neither read for Match Case nor unlocked, and an empty page adds nothing. The
// file is still opened, saved, closed and quit.
TEST_F(DocumentReplacement, EmptyTextsAreLeftAloneButTheDrawingIsWalkedAndSaved)
{
    fake.addFile(
        path, FakeDrawing { { FakePage { { shape(1, QString(), u"1"_s) } }, FakePage {} } });
    replacePair(u"a"_s, u"b"_s);

    EXPECT_EQ(fake.transcript(),
        uR"t(create | hide | open /d/a.vsdx | save /d/a.vsdx | close | quit)t"_s);
    EXPECT_EQ(matchCaseReads, 0);
}

// Each set is applied to the result of the previous one and written separately. With "cat dog",
// cat->dog then dog->bird gives "bird bird", while the reverse order gives "dog bird".
TEST_F(DocumentReplacement, SetsChainInListOrder)
{
    const struct
    {
        const char *name;
        QStringList findTexts;
        QStringList replaceTexts;
        QStringList lines;
    } cases[] = {
        { "a later set works on an earlier set's result", { u"cat"_s, u"dog"_s },
            { u"dog"_s, u"bird"_s },
            { uR"t(text 1/1 "cat dog"->"dog dog")t"_s,
                uR"t(text 1/1 "dog dog"->"bird bird")t"_s } },
        { "the other order gives another result", { u"dog"_s, u"cat"_s }, { u"bird"_s, u"dog"_s },
            { uR"t(text 1/1 "cat dog"->"cat bird")t"_s,
                uR"t(text 1/1 "cat bird"->"dog bird")t"_s } },
        { "a set whose replace text holds its find text is applied once", { u"a"_s }, { u"aa"_s },
            { uR"t(text 1/1 "cat dog"->"caat dog")t"_s } },
        { "a set without a match still writes the text back", { u"zebra"_s, u"cat"_s },
            { u"x"_s, QString() },
            { uR"t(text 1/1 "cat dog"->"cat dog")t"_s, uR"t(text 1/1 "cat dog"->" dog")t"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearTranscript();
        fake.addFile(path, oneShape(u"cat dog"_s));
        const StringListSetsSource sets(c.findTexts, c.replaceTexts);
        replaceSets(sets);
        // The shape is unlocked once before all of the set writes and its lock restored once after
        // them.
        EXPECT_EQ(fake.transcript(),
            u"create | hide | open /d/a.vsdx | lock 1/1 \"0\" | "_s + c.lines.join(u" | "_s)
                + u" | lock 1/1 \"\" | save /d/a.vsdx | close | quit"_s);
    }
}

// With no sets, nothing is unlocked, written or counted, but the drawing is still saved unchanged.
TEST_F(DocumentReplacement, AnEmptySetsListStillWalksAndSaves)
{
    fake.addFile(path, groupDrawing());
    const StringListSetsSource sets;
    const DocumentResult result = replaceSets(sets);

    EXPECT_EQ(fake.transcript(),
        uR"t(create | hide | open /d/a.vsdx | save /d/a.vsdx | close | quit)t"_s);
    EXPECT_EQ(fake.file(path), groupDrawing());
    EXPECT_EQ(result.replacements, 0);
}

// With "Foo FOO foo": ticked, exact "foo"->"x" gives "Foo FOO x", then "FOO"->"y" gives "Foo y x".
// Unticked, the first set replaces all three words and the second finds no "FOO" left.
TEST_F(DocumentReplacement, MatchCaseIsReadForEachSet)
{
    const struct
    {
        const char *name;
        bool matchCase;
        QString expected;
    } cases[] = {
        { "ticked", true, u"Foo y x"_s },
        { "not ticked", false, u"x x x"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        matchCaseReads = 0;
        matchCase = c.matchCase;
        fake.addFile(path, oneShape(u"Foo FOO foo"_s));
        const StringListSetsSource sets({ u"foo"_s, u"FOO"_s }, { u"x"_s, u"y"_s });
        replaceSets(sets);
        EXPECT_EQ(storedTexts(), QStringList { c.expected });
        // One read per set on the single text, so two sets give two reads.
        EXPECT_EQ(matchCaseReads, 2);
    }
}

TEST_F(DocumentReplacement, SetsAreReadLiveByIndex)
{
    fake.addFile(path, twoShapes(u"a"_s, u"a c"_s));
    StringListSetsSource sets({ u"a"_s }, { u"b"_s });
    // A set added while the first text is being worked on counts from the next text on.
    fake.setListener([&](const QString &line) {
        // Adds the set c->d while shape 1 is being written. Shape 1 has already been through its
        // sets, but shape 2 gets both: "a c" becomes "b c" and then "b d".
        if (line.startsWith(u"text 1/1"_s)) {
            sets.findTexts() << u"c"_s;
            sets.replaceTexts() << u"d"_s;
        }
    });
    replaceSets(sets);

    EXPECT_TRUE(fake.transcript().contains(
        uR"t(text 1/1 "a"->"b" | lock 1/1 "" | lock 1/2 "0" | text 1/2 "a c"->"b c" | text 1/2 "b c"->"b d")t"_s))
        << fake.transcript().toStdString();
}

// The second find text has no replace entry. That set is reported and skipped, while the first
// still turns "a b" into "x b", giving one replacement and one failure.
TEST_F(DocumentReplacement, ASetWithoutReplaceEntryIsReportedAndChangesNothing)
{
    fake.addFile(path, oneShape(u"a b"_s));
    const StringListSetsSource sets({ u"a"_s, u"b"_s }, { u"x"_s });
    const DocumentResult result = replaceSets(sets);

    EXPECT_EQ(prompter.messageTexts(),
        reportTexts(u"ReplaceByFileXYCombo"_s, { { 124, u"Invalid property array index"_s } }));
    EXPECT_EQ(storedTexts(), QStringList { u"x b"_s });
    EXPECT_EQ(result.replacements, 1);
    EXPECT_EQ(result.failures, 1);
}

// Against a long run of "a", "(a|aa)+" has more ways to try than the matcher may take: the
// search of that text stops short of its "END". The drawing is not saved with the texts before
// it replaced and the ones after it not; the texts after it are not even tried.
TEST_F(DocumentReplacement, ATextTheMatcherGivesUpOnLeavesTheDrawingUnsaved)
{
    // 5000 letters "a" followed by "! END", so the anchored alternative fails only after the
    // matcher has tried many splits of the run.
    const QString hostile = QString(5000, u'a') + u"! END"_s;
    // The shapes with "END" before and after the hostile text show which texts are tried and which
    // are saved.
    const FakeDrawing drawing { { FakePage {
        { shape(1, u"END"_s), shape(2, hostile), shape(3, u"END"_s) } } } };
    const QString description = u"\"a.vsdx\": the text of the shape \"Sheet.2\" (ID 2) on the "
                                u"page \"Page-1\" could not be searched: the regular expression "
                                u"\"(a|aa)+$|END\" reached the limit the matcher sets on the work "
                                u"of one search. The file has not been changed."_s;
    const struct
    {
        const char *name;
        bool sets;
        int line;
    } cases[] = {
        { "one pair", false, 122 },
        { "a list of sets", true, 124 },
    };
    // Nothing of the drawing is told as changed either.
    struct Recorder final : TextChangeObserver
    {
        // Keeps only the after-text of each change the procedure reports, so an empty list proves
        // no change was announced.
        void changed(const TextChange &change) override { afters << change.after; }
        QStringList afters;
    } recorder;
    DocumentOptions options;
    options.match.regex = true;
    options.observer = &recorder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearTranscript();
        prompter.clear();
        fake.addFile(path, drawing);
        const StringListSetsSource sets({ u"(a|aa)+$|END"_s }, { u"X"_s });
        const DocumentResult result
            = c.sets ? replaceSets(sets, options) : replacePair(u"(a|aa)+$|END"_s, u"X"_s, options);

        EXPECT_EQ(prompter.messageTexts(),
            reportTexts(c.sets ? u"ReplaceByFileXYCombo"_s : u"ReplaceByFileXY"_s,
                { { c.line, description } }));
        // Shape 1 is written in memory and shape 2 is unlocked and relocked without a write. Shape
        // 3 is unlocked and relocked but never searched. There is no save step, yet close and quit
        // still run.
        EXPECT_EQ(fake.transcript(),
            uR"t(create | hide | open /d/a.vsdx | lock 1/1 "0" | text 1/1 "END"->"X" | )t"
            uR"t(lock 1/1 "" | lock 1/2 "0" | lock 1/2 "" | lock 1/3 "0" | lock 1/3 "" | )t"
            uR"t(close | quit)t"_s);
        EXPECT_EQ(fake.file(path), drawing);
        // Shape 1's write never reached the file, so it is not counted.
        EXPECT_EQ(result.replacements, 0);
        EXPECT_EQ(result.failures, 1);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(recorder.afters, QStringList());
    }
}

// The open fails, so every later step reports either notSet or loopNotInitialized, each exactly
// once because each walk runs once over nothing.
TEST_F(DocumentReplacement, AnUnopenableFileGivesItsSeriesOfReportsAndStaysUnchanged)
{
    fake.addFile(path, groupDrawing());
    fake.failOn(u"open /d/a.vsdx"_s, u"The file is damaged"_s);
    const DocumentResult result = replacePair(u"Foo"_s, u"Baz"_s);

    // Each walk runs once with nothing to walk; the Match Case reads need no object and pass.
    const Reports expected {
        { 104, u"The file is damaged"_s },
        { 108, notSet },
        { 110, notSet },
        { 112, notSet },
        { 114, notSet },
        { 116, notSet },
        { 118, notSet },
        { 122, notSet },
        { 124, notSet },
        { 126, notSet },
        { 128, notSet },
        { 130, notSet },
        { 132, notSet },
        { 136, notSet },
        { 138, notSet },
        { 140, loopNotInitialized },
        { 142, notSet },
        { 144, loopNotInitialized },
        { 146, loopNotInitialized },
        { 148, notSet },
        { 150, notSet },
    };
    EXPECT_EQ(prompter.messageTexts(), reportTexts(u"ReplaceByFileXY"_s, expected));
    // Every report uses the same title and a warning icon.
    for (const PromptRecord &record : prompter.records()) {
        EXPECT_EQ(record.title, u"Application Error"_s);
        EXPECT_EQ(record.icon, MessageIcon::Warning);
    }
    // No close step follows the failed open, but the application is still quit.
    EXPECT_EQ(fake.transcript(), u"create | hide | open /d/a.vsdx (failed) | quit"_s);
    EXPECT_EQ(fake.file(path), groupDrawing());
    // Each of the 21 reports counts as one failure.
    EXPECT_EQ(result.failures, int(expected.size()));
    EXPECT_EQ(result.replacements, 0);
    EXPECT_EQ(fake.liveApplications(), 0);
}

// With two sets, the steps run once per set are reported twice with the same number, and so are
// the steps after them.
TEST_F(DocumentReplacement, AnUnopenableFileWithSetsReportsTheTextStepOncePerSet)
{
    fake.addFile(path, groupDrawing());
    fake.failOn(u"open /d/a.vsdx"_s, u"The file is damaged"_s);
    const StringListSetsSource sets({ u"a"_s, u"b"_s }, { u"x"_s, u"y"_s });
    replaceSets(sets);

    const Reports expected {
        { 104, u"The file is damaged"_s },
        { 108, notSet },
        { 110, notSet },
        { 112, notSet },
        { 114, notSet },
        { 116, notSet },
        { 118, notSet },
        { 124, notSet },
        { 124, notSet },
        { 126, notSet },
        { 128, notSet },
        { 130, notSet },
        { 132, notSet },
        { 134, notSet },
        { 140, notSet },
        { 140, notSet },
        { 142, notSet },
        { 144, loopNotInitialized },
        { 146, notSet },
        { 148, loopNotInitialized },
        { 150, loopNotInitialized },
        { 152, notSet },
        { 154, notSet },
    };
    EXPECT_EQ(prompter.messageTexts(), reportTexts(u"ReplaceByFileXYCombo"_s, expected));
    EXPECT_EQ(fake.file(path), groupDrawing());
}

// The create fails, so even the steps that would hide, open, close and quit report notSet.
TEST_F(DocumentReplacement, WhenNoApplicationCanBeCreatedEveryStepFails)
{
    fake.addFile(path, groupDrawing());
    fake.failOn(u"create"_s, u"ActiveX component can't create object"_s);
    replacePair(u"Foo"_s, u"Baz"_s);

    const Reports expected {
        { 100, u"ActiveX component can't create object"_s },
        { 102, notSet },
        { 104, notSet },
        { 106, notSet },
        { 108, notSet },
        { 110, notSet },
        { 112, notSet },
        { 114, notSet },
        { 116, notSet },
        { 118, notSet },
        { 122, notSet },
        { 124, notSet },
        { 126, notSet },
        { 128, notSet },
        { 130, notSet },
        { 132, notSet },
        { 136, notSet },
        { 138, notSet },
        { 140, loopNotInitialized },
        { 142, notSet },
        { 144, loopNotInitialized },
        { 146, loopNotInitialized },
        { 148, notSet },
        { 150, notSet },
        { 152, notSet },
    };
    EXPECT_EQ(prompter.messageTexts(), reportTexts(u"ReplaceByFileXY"_s, expected));
    // With no application created, the transcript holds only the failed create, with no quit.
    EXPECT_EQ(fake.transcript(), u"create (failed)"_s);
    EXPECT_EQ(fake.file(path), groupDrawing());
}

// The failed write on shape 1 is reported once. Its lock is still restored, and shape 2 is
// processed and saved as usual.
TEST_F(DocumentReplacement, AFailingTextWriteIsReportedAndTheWalkGoesOn)
{
    fake.addFile(path, twoShapes(u"a1"_s, u"a2"_s));
    fake.failOn(u"text 1/1"_s, u"Text is protected"_s);
    const DocumentResult result = replacePair(u"a"_s, u"b"_s);

    EXPECT_EQ(prompter.messageTexts(),
        reportTexts(u"ReplaceByFileXY"_s, { { 122, u"Text is protected"_s } }));
    EXPECT_EQ(fake.transcript(),
        uR"t(create | hide | open /d/a.vsdx | lock 1/1 "0" | text 1/1 "a1"->"b1" (failed) | )t"
        uR"t(lock 1/1 "" | lock 1/2 "0" | text 1/2 "a2"->"b2" | lock 1/2 "" | )t"
        uR"t(save /d/a.vsdx | close | quit)t"_s);
    EXPECT_EQ(storedTexts(), QStringList({ u"a1"_s, u"b2"_s }));
    // Only shape 2's successful write is counted, and the failed write counts as the one failure.
    EXPECT_EQ(result.replacements, 1);
    EXPECT_EQ(result.failures, 1);
}

// A failed read of shape 1 is reported twice, by the matching test and by the text step. Shape 1
// keeps "a1" while shape 2 becomes "b2".
TEST_F(DocumentReplacement, AnUnreadableTextIsReportedAtTheTestAndAtTheTextStep)
{
    fake.addFile(path, twoShapes(u"a1"_s, u"a2"_s));
    fake.failOn(u"read 1/1"_s, u"Text cannot be read"_s);
    replacePair(u"a"_s, u"b"_s);

    EXPECT_EQ(prompter.messageTexts(),
        reportTexts(u"ReplaceByFileXY"_s,
            { { 114, u"Text cannot be read"_s }, { 122, u"Text cannot be read"_s } }));
    EXPECT_EQ(storedTexts(), QStringList({ u"a1"_s, u"b2"_s }));
}

// Listing shape 1's members fails. Its text is still replaced and member steps report notSet, but
// member shape 2 keeps "a" and shape 3 is processed normally.
TEST_F(DocumentReplacement, AFailingMemberWalkRunsItsStepsOnceWithoutAMember)
{
    fake.addFile(path,
        FakeDrawing { { FakePage {
            { shape(1, u"a"_s, QString(), { shape(2, u"a"_s) }), shape(3, u"a"_s) } } } });
    fake.failOn(u"members 1/1"_s, u"Group is damaged"_s);
    replacePair(u"a"_s, u"b"_s);

    EXPECT_EQ(prompter.messageTexts(),
        reportTexts(u"ReplaceByFileXY"_s,
            { { 124, u"Group is damaged"_s }, { 126, notSet }, { 128, notSet }, { 130, notSet },
                { 132, notSet }, { 136, notSet }, { 138, notSet }, { 140, loopNotInitialized } }));
    // The group's own lock is put back and the next shape is processed as usual.
    EXPECT_TRUE(fake.transcript().contains(
        uR"t(members 1/1 (failed) | lock 1/1 "" | lock 1/3 "0" | text 1/3 "a"->"b")t"_s))
        << fake.transcript().toStdString();
    EXPECT_EQ(storedTexts(), QStringList({ u"b"_s, u"a"_s, u"b"_s }));
}

// The original lock "0" cannot be read, so it cannot be restored. The shape ends with lock "1"
// even though its text "b" was written.
TEST_F(DocumentReplacement, ALockThatCannotBeReadEndsLocked)
{
    fake.addFile(path, oneShape(u"a"_s, u"0"_s));
    fake.failOn(u"lockread 1/1"_s, u"Cell is damaged"_s);
    replacePair(u"a"_s, u"b"_s);

    EXPECT_EQ(prompter.messageTexts(),
        reportTexts(u"ReplaceByFileXY"_s, { { 116, u"Cell is damaged"_s } }));
    EXPECT_EQ(fake.file(path), oneShape(u"b"_s, u"1"_s));
}

// A failed save is reported, and close and quit still follow.
TEST_F(DocumentReplacement, AFailingSaveIsReportedAndTheDocumentIsStillClosedAndQuit)
{
    fake.addFile(path, oneShape(u"a"_s));
    fake.failOn(u"save"_s, u"Disk full"_s);
    const DocumentResult result = replacePair(u"a"_s, u"b"_s);

    EXPECT_EQ(
        prompter.messageTexts(), reportTexts(u"ReplaceByFileXY"_s, { { 148, u"Disk full"_s } }));
    EXPECT_TRUE(fake.transcript().endsWith(u"save /d/a.vsdx (failed) | close | quit"_s));
    EXPECT_EQ(fake.file(path), oneShape(u"a"_s));
    EXPECT_EQ(result.failures, 1);
    // Nothing of the replacement reached the file, so none is counted.
    EXPECT_EQ(result.replacements, 0);
}

// With save off, the last lock restore is followed directly by close and quit. The file stays as
// it was, but the three in-memory replacements are still counted, unlike after a failed save.
TEST_F(DocumentReplacement, ADryRunReplacesInMemoryAndSavesNothing)
{
    fake.addFile(path, groupDrawing());
    DocumentOptions options;
    options.save = false;
    const DocumentResult result = replacePair(u"Foo"_s, u"Baz"_s, options);

    EXPECT_FALSE(fake.transcript().contains(u"save"_s));
    EXPECT_TRUE(
        fake.transcript().endsWith(uR"t(lock 2/1 "Sheet.5!LockTextEdit" | close | quit)t"_s));
    EXPECT_EQ(fake.file(path), groupDrawing());
    EXPECT_EQ(result.replacements, 3);
}

// The waiter's event count follows the application's settle seconds: two seconds give eight pumps
// and zero give none.
TEST_F(DocumentReplacement, WaitsTheApplicationsSettleTimeAfterOpening)
{
    const struct
    {
        const char *name;
        int settleSeconds;
        int events;
    } cases[] = {
        { "live Visio settles for two seconds", 2, 8 },
        { "an engine that needs no settling", 0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.clearTranscript();
        fake.addFile(path, oneShape(u"a"_s));
        fake.setSettleSeconds(c.settleSeconds);
        ScriptedWaiter clock;
        QList<qsizetype> linesAtEvents;
        // Records the transcript length at each pump, so the check below can see which step came
        // last at that moment.
        clock.setOnEvents([&] { linesAtEvents << fake.transcriptLines().size(); });
        // Uses its own waiter and a Match Case callback that always returns false instead of the
        // fixture's context.
        Visio1::ReplaceByFileXY(path, u"a"_s, u"b"_s, { fake, prompter, clock, [] {
                                                           return false;
                                                       } });
        EXPECT_EQ(clock.events(), c.events);
        // Every event pump falls between the open and the first lock.
        for (qsizetype lines : linesAtEvents)
            EXPECT_EQ(fake.transcriptLines().at(lines - 1), u"open /d/a.vsdx"_s);
    }
}

// Shapes 1 and 2 carry GUARD formulas in differing case and with a leading space and "=". Both are
// treated as guarded, and neither is unlocked nor written. Shape 3, whose lock is "1", is handled
// normally, and shape 4 has an empty text.
TEST_F(DocumentReplacement, OnlyATextThatMayMatchIsUnlockedAndGuardedShapesAreOneReport)
{
    const QString opened = u"create | hide | open /d/a.vsdx | "_s;
    const QString closed = u"save /d/a.vsdx | close | quit"_s;
    const struct
    {
        const char *name;
        QString findText;
        bool matchCase;
        QString transcript;
        QStringList texts;
        QStringList reports;
    } cases[] = {
        { "no text matches: nothing is unlocked, written or reported", u"valve"_s, false,
            opened + closed, { u"Pump A"_s, u"Pump B"_s, u"Pump C"_s, QString() }, {} },
        { "matches in guarded shapes are left, and all of them are one report", u"pump"_s, false,
            opened + uR"t(lock 1/3 "0" | text 1/3 "Pump C"->"Tube C" | lock 1/3 "1" | )t"_s
                + closed,
            { u"Pump A"_s, u"Pump B"_s, u"Tube C"_s, QString() },
            reportTexts(u"ReplaceByFileXY"_s,
                { { 166,
                    u"2 shapes of \"a.vsdx\" are guarded and were left unchanged: their "
                    u"text-edit locks are held by GUARD formulas."_s } }) },
        // Whether a match in another case counts is the text step's to decide.
        { "a match in another case only is still unlocked and written back as it was", u"PUMP C"_s,
            true,
            opened + uR"t(lock 1/3 "0" | text 1/3 "Pump C"->"Pump C" | lock 1/3 "1" | )t"_s
                + closed,
            { u"Pump A"_s, u"Pump B"_s, u"Pump C"_s, QString() }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The drawing is re-added for each case, so every case starts from the same texts and
        // locks.
        fake.addFile(path,
            FakeDrawing { { FakePage {
                { shape(1, u"Pump A"_s, u"GUARD(1)"_s), shape(2, u"Pump B"_s, u" =guard(TRUE)"_s),
                    shape(3, u"Pump C"_s, u"1"_s), shape(4, QString(), u"1"_s) } } } });
        fake.clearTranscript();
        prompter.clear();
        prompter.acknowledgeNotices();
        matchCase = c.matchCase;
        const DocumentResult result = replacePair(c.findText, u"Tube"_s);
        EXPECT_EQ(fake.transcript(), c.transcript);
        EXPECT_EQ(storedTexts(), c.texts);
        EXPECT_EQ(prompter.messageTexts(), c.reports);
        // The single guarded-shapes report counts as one failure, covering both shapes. Cases
        // without reports have no failures.
        EXPECT_EQ(result.failures, int(c.reports.size()));
    }
}
