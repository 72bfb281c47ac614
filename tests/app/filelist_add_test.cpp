// Adding files: the "Add Visio File(s)" dialog and drops from a file manager, each followed by
// the extension check.
#include "filelisttest.h"

#include "filelist/filelistmodel.h"

#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString dialogTitle = QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
// "Visio Files" first, as it always was; then every drawing, stencil and template the engine
// edits or refuses with a note; then anything.
const QString dialogFilter = QStringLiteral(
    "Visio Files (*.vs*)|*.vs*|All Visio drawings|*.vsd;*.vss;*.vst;*.vdw;*.vdx;*.vsx;*.vtx;"
    "*.vsdx;*.vssx;*.vstx;*.vsdm;*.vssm;*.vstm|All files|*.*");

// Builds the exact message the extension check must show, with the rejected paths one per line and
// \r\n breaks, so any change of wording or spacing fails the comparison.
QString checkText(const QStringList &rejected)
{
    return QStringLiteral("These files: \r\n\r\n") + rejected.join(QStringLiteral("\r\n"))
        + QStringLiteral("\r\n\r\ndo not appear to be in the expected file format because of "
                         "their file extension.\r\n\r\nWould you like to remove them from "
                         "list?");
}

// n names of the given length in a folder whose path has the given length.
QStringList chosenNames(int folderLength, int count, int nameLength)
{
    // A slash followed by folderLength - 1 letters makes the folder path exactly folderLength
    // long; 299 gives "/" and 298 letters.
    const QString folder = QLatin1Char('/') + QString(folderLength - 1, QLatin1Char('f'));
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // The index is zero-padded to nameLength - 4 digits, so with ".vsd" every name is exactly
        // nameLength long and all names differ; 98 gives 94-digit stems ending in 0000 up to 1499.
        const QString stem = QStringLiteral("%1").arg(i, nameLength - 4, 10, QLatin1Char('0'));
        paths << folder + QLatin1Char('/') + stem + QStringLiteral(".vsd");
    }
    return paths;
}

} // namespace

TEST_F(FileListTest, TheDialogsChoicesAreAppendedInOrder)
{
    const struct
    {
        const char *name;
        QStringList chosen;
        QStringList added;
    } cases[] = {
        { "one file is added exactly as returned", { QStringLiteral("/A/x.vsd") },
            { QStringLiteral("/A/x.vsd") } },
        { "several files in one folder", { QStringLiteral("/A/x.vsd"), QStringLiteral("/A/y.vsd") },
            { QStringLiteral("/A/x.vsd"), QStringLiteral("/A/y.vsd") } },
        { "several files in the root folder",
            { QStringLiteral("/x.vsd"), QStringLiteral("/y.vsd") },
            { QStringLiteral("/x.vsd"), QStringLiteral("/y.vsd") } },
        { "a typed name of a missing file, with an extension the filter does not show",
            { QStringLiteral("/A/missing.vdx") }, { QStringLiteral("/A/missing.vdx") } },
        { "names typed with a folder of their own keep it",
            { QStringLiteral("/A/x.vsd"), QStringLiteral("/A/B/y.vsd") },
            { QStringLiteral("/A/x.vsd"), QStringLiteral("/A/B/y.vsd") } },
        { "a file already listed is added again", { QStringLiteral("/old/a.vsd") },
            { QStringLiteral("/old/a.vsd") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for every case, so records() holds only this case's dialog and the size check of
        // 1 holds.
        m_prompter.clear();
        Form1 &form = start();
        // Each case starts from one existing row, showing that chosen files are appended after it;
        // the last case chooses that same path and gets it twice.
        addRows(form, { QStringLiteral("/old/a.vsd") });
        m_prompter.answerFiles(c.chosen);
        QTest::mouseClick(form.PushButton3, Qt::LeftButton);
        EXPECT_EQ(rowTexts(form), QStringList({ QStringLiteral("/old/a.vsd") }) + c.added);
        ASSERT_EQ(m_prompter.records().size(), 1u);
        EXPECT_EQ(m_prompter.records()[0].kind, QStringLiteral("openFiles"));
        EXPECT_EQ(m_prompter.records()[0].title, dialogTitle);
        // No folder to start in, and the filters.
        EXPECT_EQ(m_prompter.records()[0].text, QLatin1Char('|') + dialogFilter);
    }
}

TEST_F(FileListTest, TheExtensionCheckFollowsTheDialogAndACancel)
{
    Form1 &form = start();
    addRows(form, { QStringLiteral("/A/plan.vsd") });
    // Two answers lack a Visio extension; c.VSDX passes in capitals, so the check ignores the case
    // of the extension.
    m_prompter.answerFiles({ QStringLiteral("/A/notes.txt"), QStringLiteral("/A/b.doc"),
        QStringLiteral("/A/c.VSDX") });
    // No keeps the rejected rows, so all four remain: the old row and the three chosen.
    m_prompter.answerMessage(MessageAnswer::No);
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    const QStringList rejected = { QStringLiteral("/A/notes.txt"), QStringLiteral("/A/b.doc") };
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({ checkText(rejected) }));
    EXPECT_EQ(m_prompter.records().back().title, form.applicationTitle());
    EXPECT_EQ(m_prompter.records().back().buttons, MessageButtons::YesNo);
    EXPECT_EQ(m_prompter.records().back().icon, MessageIcon::None);
    EXPECT_EQ(rowTexts(form).size(), 4);

    // Cancel adds nothing, but the check runs again over the old rows; Yes removes them.
    m_prompter.clear();
    m_prompter.answerFiles({});
    m_prompter.answerMessage(MessageAnswer::Yes);
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    // The same two paths are named although nothing was added this time.
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({ checkText(rejected) }));
    // After Yes only the rows with a Visio extension remain, in their former order.
    EXPECT_EQ(rowTexts(form),
        QStringList({ QStringLiteral("/A/plan.vsd"), QStringLiteral("/A/c.VSDX") }));
}

TEST_F(FileListTest, TheExtensionCheckOverAHundredThousandRowsAsksAQuestionThatFitsTheScreen)
{
    Form1 &form = start();
    QStringList paths;
    // Every row ends in .dat, so all 100000 fail the check.
    for (int i = 0; i < 100000; ++i)
        paths << QStringLiteral("/everything/%1.dat").arg(i, 6, 10, QLatin1Char('0'));
    form.files->append(paths);
    m_prompter.answerFiles({});
    m_prompter.answerMessage(MessageAnswer::No);
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);

    ASSERT_EQ(m_prompter.messageTexts().size(), 1);
    // Only the first ten rejected paths are named; one last line counts the rest, 100000 - 10 =
    // 99990.
    EXPECT_EQ(m_prompter.messageTexts()[0],
        checkText(paths.mid(0, 10) + QStringList { QStringLiteral("and 99990 more") }));
    // No left every row in place.
    EXPECT_EQ(rowTexts(form).size(), 100000);
}

TEST_F(FileListTest, AnyNumberOfChosenFilesIsAdded)
{
    // 1,500 names of 98 characters in a folder of 299: far beyond what a fixed buffer of the
    // original dialog (30,000 characters) held.
    const QStringList chosen = chosenNames(299, 1500, 98);
    Form1 &form = start();
    // The text row is the only one the check rejects; the 1500 chosen .vsd names all pass, so
    // exactly one message is expected.
    addRows(form, { QStringLiteral("/A/notes.txt") });

    m_prompter.answerFiles(chosen);
    m_prompter.answerMessage(MessageAnswer::No);
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    EXPECT_EQ(rowTexts(form), QStringList({ QStringLiteral("/A/notes.txt") }) + chosen);
    // Only the extension check follows.
    EXPECT_EQ(
        m_prompter.messageTexts(), QStringList({ checkText({ QStringLiteral("/A/notes.txt") }) }));
}

TEST_F(FileListTest, ADropAddsFilesAsDroppedAndFolderTreesInTheDroppedOrder)
{
    // The tree holds a drawing, a text file, a name starting with ~$, a dot-file, a drawing in a
    // subfolder and a second folder; the expected rows show that the ~$ and dot names are skipped.
    touch(tree(QStringLiteral("F/a.vsd")));
    touch(tree(QStringLiteral("F/Notes.txt")));
    touch(tree(QStringLiteral("F/~$a.vsd")));
    touch(tree(QStringLiteral("F/.hidden.vsd")));
    touch(tree(QStringLiteral("F/sub/b.vsdx")));
    touch(tree(QStringLiteral("G/g.vsd")));
    touch(tree(QStringLiteral("x.vsd")));
    // Never created: the missing path is still listed, at the place where it was dropped.
    const QString missing = tree(QStringLiteral("not there.vsd"));
    Form1 &form = start();

    // G is given with a trailing slash, and its file is still listed as G/g.vsd with no doubled
    // slash.
    const std::unique_ptr<QMimeData> data(fileDragData({ tree(QStringLiteral("x.vsd")),
        tree(QStringLiteral("F")), missing, tree(QStringLiteral("G")) + QLatin1Char('/') }));
    const DragAnswer over = dragOver(form, *data);
    EXPECT_TRUE(over.accepted);
    EXPECT_EQ(over.action, Qt::CopyAction);
    m_prompter.answerMessage(MessageAnswer::No);
    const DragAnswer dropped = drop(form, *data);
    EXPECT_TRUE(dropped.accepted);
    // The list holds references to the files: it never asks the file manager to move them.
    EXPECT_EQ(dropped.action, Qt::CopyAction);
    // Lets queued events run, since the folder scan only runs after the drop has been answered.
    settle();

    // Rows follow the dropped order, each folder replaced by its files, with F's own files before
    // those of its subfolder.
    EXPECT_EQ(rowTexts(form),
        QStringList({ tree(QStringLiteral("x.vsd")), tree(QStringLiteral("F/a.vsd")),
            tree(QStringLiteral("F/Notes.txt")), tree(QStringLiteral("F/sub/b.vsdx")), missing,
            tree(QStringLiteral("G/g.vsd")) }));
    // Only Notes.txt is named; the missing .vsd path passes, as the check looks at extensions, not
    // at whether a file exists.
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList({ checkText({ tree(QStringLiteral("F/Notes.txt")) }) }));
    // The drop shows no busy pointer.
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
}

TEST_F(FileListTest, DraggedDataWithoutFilesCannotBeDropped)
{
    Form1 &form = start();
    const struct
    {
        const char *name;
        // Each case fills a fresh QMimeData through this function, so one form is tried with
        // several kinds of payload.
        std::function<void(QMimeData &)> fill;
    } cases[] = {
        { "text",
            [](QMimeData &data) {
                data.setText(QStringLiteral("/d/a.vsd"));
            } },
        { "a web address",
            [](QMimeData &data) {
                // A URL with an https scheme is not a local file and must be refused like plain
                // text.
                data.setUrls({ QUrl(QStringLiteral("https://example.com/a.vsd")) });
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        // Refusal is checked at both stages, the drag over the list and the drop.
        EXPECT_FALSE(dragOver(form, data).accepted);
        EXPECT_FALSE(drop(form, data).accepted);
        settle();
        EXPECT_TRUE(rowTexts(form).isEmpty());
    }
    // No case may raise any prompt, not even the extension check.
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(FileListTest, ClosingTheWindowWhileADroppedFolderIsScannedEndsTheDropQuietly)
{
    // Twenty subfolders leave the scan folders still to read when the window is closed.
    for (int i = 0; i < 20; ++i)
        touch(tree(QStringLiteral("F/%1/a.vsd").arg(i)));
    Form1 &form = start();
    addRows(form, { QStringLiteral("/d/notes.txt") });
    const std::unique_ptr<QMimeData> data(
        fileDragData({ tree(QStringLiteral("F")), tree(QStringLiteral("later.vsd")) }));
    ASSERT_TRUE(drop(form, *data).accepted);
    // The scan runs once the drop is answered; the window is closed at its first events.
    bool closed = false;
    // A zero-delay single shot runs at the first pass of the event loop, which settle() provides.
    QTimer::singleShot(0, [&] {
        closed = true;
        form.close();
    });
    settle();
    // Fails the test if the timer never fired, which would make the checks below pass without the
    // window ever being closed.
    ASSERT_TRUE(closed);
    EXPECT_TRUE(form.isUnloaded());
    // Nothing after the scan was added, and no extension check asked about the text file.
    EXPECT_EQ(rowTexts(form), QStringList({ QStringLiteral("/d/notes.txt") }));
    // The text row would have been named by the extension check, so an empty record list shows
    // that the check was skipped as well.
    EXPECT_TRUE(m_prompter.records().empty());
}
