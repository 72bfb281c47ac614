/*
 * Checks the file-list extension rules and the question that offers to drop rejected rows.
 * GetFileExtension takes the text after the last dot of the whole path, and HasAcceptedExtension
 * searches for that text inside its known list. HasDrawingExtension compares the file name's own
 * suffix whole. ValidateListFiles collects the rejected rows, asks once with text built by
 * rejectedFilesText, and removes them all on Yes.
 */
#include "filelist/extensioncheck.h"
#include "filelist/filelistmodel.h"
#include "scriptedprompter.h"

#include <gtest/gtest.h>

namespace {

void fill(FileListModel &rows, const QStringList &paths)
{
    for (const QString &path : paths)
        rows.append(path);
}

const QString title = QStringLiteral("Brimwell");

} // namespace

TEST(ExtensionCheck, ExtensionIsTheTextAfterTheLastDot)
{
    const struct
    {
        const char *path;
        const char *extension;
    } cases[] = {
        { "/a/plan.vsdx", "vsdx" },
        { "/old.drawings/plan", "drawings/plan" },
        { "/a/noextension", "/a/noextension" },
        { "/a/name.", "" },
    };
    // The dot may sit in a folder name, so "/old.drawings/plan" yields "drawings/plan"; with no
    // dot the whole path comes back, and a trailing dot gives an empty extension.
    for (const auto &c : cases)
        EXPECT_EQ(Main::GetFileExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension))
            << c.path;
}

TEST(ExtensionCheck, AcceptanceIsASubstringSearchIgnoringCase)
{
    const struct
    {
        const char *path;
        bool accepted;
    } cases[] = {
        { "/a/b.vsd", true },
        { "/a/b.VSDX", true },
        { "/a/b.Vst", true },
        { "/a/b.vdw", true },
        { "/a/b.vs", true },
        { "/a/b.d,v", true },
        { "/a/b.x", true },
        { "/a/b.", true },
        { "/a/notes.txt", false },
        { "/a/b.doc", false },
        { "/a/vsd", false },
        { "/old.drawings/plan", false },
    };
    // A match anywhere in the known list is enough, so fragments such as "vs", "x", an empty
    // extension and even "d,v" pass, while "/a/vsd" fails because its extension is the whole path.
    for (const auto &c : cases)
        EXPECT_EQ(Main::HasAcceptedExtension(QString::fromUtf8(c.path)), c.accepted) << c.path;
}

// brimwell-cli compares the file name's extension whole with each one known.
TEST(ExtensionCheck, DrawingExtensionsAreComparedWholeIgnoringCase)
{
    const struct
    {
        const char *path;
        bool drawing;
    } cases[] = {
        { "/a/x.VSDX", true },
        { "/a/b.vsd", true },
        { "/a/b.Vstm", true },
        { "/a/b.vdw", true },
        { "/a/b.tar.vsdx", true },
        { "/a/analysis.m", false },
        { "/a/deps.d", false },
        { "/a/start.s", false },
        { "/a/notes.", false },
        { "/a/report.v", false },
        { "/a/data.sx", false },
        { "/a/Makefile.st", false },
        { "/a/b.d,v", false },
        { "/a/b.vsdx.bak", false },
        { "/a.vsdx/plan", false },
        { "vsdx", false },
    };
    // Only the file name's last suffix counts: "b.tar.vsdx" passes, while "b.vsdx.bak", a dot in a
    // folder name and a name without a dot do not.
    for (const auto &c : cases)
        EXPECT_EQ(Main::HasDrawingExtension(QString::fromUtf8(c.path)), c.drawing) << c.path;
}

TEST(ExtensionCheck, RejectedRowsAreListedOnceAndRemovedOnYes)
{
    FileListModel rows;
    fill(rows,
        { QStringLiteral("/a/one.vsd"), QStringLiteral("/a/notes.txt"),
            QStringLiteral("/a/two.vsdx"), QStringLiteral("/a/b.doc"),
            QStringLiteral("/a/notes.txt") });
    ScriptedPrompter prompter;
    prompter.answerMessage(MessageAnswer::Yes);
    // Rejected rows are listed in list order with duplicates, and Yes removes every copy while the
    // accepted rows keep their order.
    Main::ValidateListFiles(rows, prompter, title);

    ASSERT_EQ(prompter.records().size(), 1u);
    const PromptRecord &question = prompter.records()[0];
    EXPECT_EQ(question.title, title);
    EXPECT_EQ(question.buttons, MessageButtons::YesNo);
    EXPECT_EQ(question.icon, MessageIcon::None);
    EXPECT_EQ(question.text,
        QStringLiteral("These files: \r\n\r\n/a/notes.txt\r\n/a/b.doc\r\n/a/notes.txt\r\n"
                       "\r\ndo not appear to be in the expected file format because of "
                       "their file extension.\r\n\r\nWould you like to remove them from "
                       "list?"));
    EXPECT_EQ(
        rows.paths(), QStringList({ QStringLiteral("/a/one.vsd"), QStringLiteral("/a/two.vsdx") }));
}

TEST(ExtensionCheck, NoKeepsEveryRowAndAnAcceptedListAsksNothing)
{
    FileListModel rows;
    fill(rows, { QStringLiteral("/a/one.vsd"), QStringLiteral("/a/notes.txt") });
    ScriptedPrompter prompter;
    prompter.answerMessage(MessageAnswer::No);
    Main::ValidateListFiles(rows, prompter, title);
    EXPECT_EQ(rows.count(), 2);

    FileListModel drawings;
    fill(drawings, { QStringLiteral("/a/one.VSD"), QStringLiteral("/a/two.vsdx") });
    FileListModel empty;
    ScriptedPrompter silent;
    // A list with only accepted rows, or an empty one, asks nothing.
    Main::ValidateListFiles(drawings, silent, title);
    Main::ValidateListFiles(empty, silent, title);
    EXPECT_TRUE(silent.records().empty());
}

TEST(ExtensionCheck, TheQuestionNamesTheFirstTenFilesAndCountsTheRest)
{
    const auto numbered = [](int count) {
        QStringList paths;
        for (int i = 1; i <= count; ++i)
            paths << QStringLiteral("/a/%1.txt").arg(i);
        return paths;
    };
    // 324 characters, far past the 120 a path may have before it is shortened.
    const QString longPath = QLatin1Char('/') + QString(300, QLatin1Char('f'))
        + QStringLiteral("/end-of-a-long-name.txt");
    const struct
    {
        const char *name;
        QStringList paths;
        QString text;
    } cases[] = {
        { "ten files are all named", numbered(10),
            numbered(10).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") },
        { "the eleventh is counted", numbered(11),
            numbered(10).join(QStringLiteral("\r\n")) + QStringLiteral("\r\nand 1 more\r\n") },
        { "a hundred thousand are ten and a count", numbered(100000),
            numbered(10).join(QStringLiteral("\r\n")) + QStringLiteral("\r\nand 99990 more\r\n") },
        { "a path too wide for the box keeps its start and its end", { longPath },
            longPath.left(58) + QStringLiteral("...") + longPath.right(58)
                + QStringLiteral("\r\n") },
        { "a path of 120 characters is whole", { longPath.right(120) },
            longPath.right(120) + QStringLiteral("\r\n") },
    };
    // Ten paths are named, one per line, followed by "and N more". A path over 120 characters
    // keeps its first and last 58 with "..." between, 119 in all, while one of exactly 120 stays
    // whole.
    for (const auto &c : cases)
        EXPECT_EQ(Main::rejectedFilesText(c.paths), c.text) << c.name;
}

TEST(ExtensionCheck, AHundredThousandRejectedRowsAreOneBoundedQuestionAndAllGoOnYes)
{
    FileListModel rows;
    QStringList paths;
    for (int i = 0; i < 100000; ++i)
        paths << QStringLiteral("/big/file%1.dat").arg(i);
    // One drawing among 100000 rejected rows, at index 500, so the first ten rejected rows are
    // file0 to file9.
    paths.insert(500, QStringLiteral("/big/keep.vsdx"));
    rows.append(paths);
    ScriptedPrompter prompter;
    prompter.answerMessage(MessageAnswer::Yes);
    Main::ValidateListFiles(rows, prompter, title);

    ASSERT_EQ(prompter.messageTexts().size(), 1);
    const QString text = prompter.messageTexts()[0];
    EXPECT_TRUE(text.contains(QStringLiteral("/big/file9.dat\r\nand 99990 more\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("file10.dat")));
    // 16 line breaks: two after the opening, nine between the ten names, two around the count line
    // and three in the closing text, however long the list.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 16);
    EXPECT_EQ(rows.paths(), QStringList({ QStringLiteral("/big/keep.vsdx") }));
}
