// "Add All Visio File(s) In Folder" over real temporary trees: the extension question, the
// folder browser, the scan's order and skip rules, what it tells of folders it could not read,
// and the window during a scan.
#include "filelisttest.h"

#include "filelist/filelistmodel.h"
#include "oddfolders.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>

namespace {

const QString extensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)");

// Runs the action once, at the first chance the window gets to handle events.
void atFirstEvents(const std::function<void()> &action)
{
    QTimer::singleShot(0, action);
}

} // namespace

class FolderScanTest : public FileListTest
{
protected:
    void SetUp() override
    {
        FileListTest::SetUp();
        touch(tree(QStringLiteral("A/top.vsd")));
        touch(tree(QStringLiteral("A/B/middle.VSD")));
        touch(tree(QStringLiteral("A/B/C/deep.vsd")));
        touch(tree(QStringLiteral("A/D/side.vsd")));
        touch(tree(QStringLiteral("A/D/notes.txt")));
        touch(tree(QStringLiteral("A/~$top.vsd")));
        touch(tree(QStringLiteral("A/.hidden.vsd")));
        touch(tree(QStringLiteral("A/.readonly.vsd")));
        QFile::setPermissions(tree(QStringLiteral("A/.readonly.vsd")), QFile::ReadOwner);
        touch(tree(QStringLiteral("A/.hiddenfolder/inside.vsd")));
    }

    // Clicks "Add All Visio File(s) In Folder" with the extension and folder answered.
    void addAll(Form1 &form, const QString &extension, const QString &folder)
    {
        m_prompter.answerText(extension);
        m_prompter.answerText(folder);
        QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    }

    // The whole tree of A with extension vsd, in scan order.
    QStringList treeA() const
    {
        return { tree(QStringLiteral("A/.readonly.vsd")), tree(QStringLiteral("A/top.vsd")),
            tree(QStringLiteral("A/.hiddenfolder/inside.vsd")),
            tree(QStringLiteral("A/B/middle.VSD")), tree(QStringLiteral("A/D/side.vsd")),
            tree(QStringLiteral("A/B/C/deep.vsd")) };
    }
};

TEST_F(FolderScanTest, AddAllListsTheTreeLevelByLevelWithItsSkipRules)
{
    store(QStringLiteral("LastFolder"), QStringLiteral("/somewhere/before"));
    Form1 &form = start();
    QList<Form1::Pointer> pointers;
    atFirstEvents([&] { pointers << form.pointer(); });
    addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("A")));

    // "~" names and writable dot-files (hidden + archive) are skipped; a read-only dot-file
    // (hidden + archive + read-only) and a dot-folder are not.
    EXPECT_EQ(rowTexts(form), treeA());
    const std::vector<PromptRecord> &records = m_prompter.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, QStringLiteral("input"));
    EXPECT_EQ(records[0].title, form.applicationTitle());
    // The first proposal is the format the program edits.
    EXPECT_EQ(records[0].text, extensionPrompt + QStringLiteral("|vsdx"));
    EXPECT_EQ(records[1].kind, QStringLiteral("browseFolder"));
    EXPECT_EQ(records[1].title, QStringLiteral("Please select folder:"));
    EXPECT_EQ(records[1].text, QStringLiteral("/somewhere/before"));
    EXPECT_EQ(stored(QStringLiteral("Extension")), QStringLiteral("vsd"));
    EXPECT_EQ(stored(QStringLiteral("LastFolder")), tree(QStringLiteral("A")));
    EXPECT_EQ(pointers, QList<Form1::Pointer>({ Form1::Pointer::Busy }));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);

    // The stored answers are the next proposals; the same folder again adds every file again.
    m_prompter.clear();
    addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("A")));
    EXPECT_EQ(m_prompter.records()[0].text, extensionPrompt + QStringLiteral("|vsd"));
    EXPECT_EQ(m_prompter.records()[1].text, tree(QStringLiteral("A")));
    EXPECT_EQ(rowTexts(form), treeA() + treeA());
}

TEST_F(FolderScanTest, ThePatternIsTheExtensionAsTypedAndTheCheckOffersWhatDoesNotFit)
{
    const struct
    {
        const char *name;
        const char *typed;
        QStringList added;
        QStringList rejected;
    } cases[] = {
        { "an extension in capitals matches any case", "VSD",
            { QStringLiteral("A/.readonly.vsd"), QStringLiteral("A/top.vsd"),
                QStringLiteral("A/.hiddenfolder/inside.vsd"), QStringLiteral("A/B/middle.VSD"),
                QStringLiteral("A/D/side.vsd"), QStringLiteral("A/B/C/deep.vsd") },
            {} },
        { "txt adds text files, which the check offers to remove", "txt",
            { QStringLiteral("A/D/notes.txt") }, { QStringLiteral("A/D/notes.txt") } },
        { "* adds every file", "*",
            { QStringLiteral("A/.readonly.vsd"), QStringLiteral("A/top.vsd"),
                QStringLiteral("A/.hiddenfolder/inside.vsd"), QStringLiteral("A/B/middle.VSD"),
                QStringLiteral("A/D/notes.txt"), QStringLiteral("A/D/side.vsd"),
                QStringLiteral("A/B/C/deep.vsd") },
            { QStringLiteral("A/D/notes.txt") } },
        { "nothing is trimmed: a blank after the extension matches no name", "vsd ", {}, {} },
        { "an extension no file has adds nothing", "vsdx", {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.clear();
        Form1 &form = start();
        if (!c.rejected.isEmpty())
            m_prompter.answerMessage(MessageAnswer::Yes);
        addAll(form, QString::fromUtf8(c.typed), tree(QStringLiteral("A")));
        QStringList added;
        for (const QString &path : c.added)
            added << tree(path);
        if (c.rejected.isEmpty()) {
            EXPECT_EQ(rowTexts(form), added);
        } else {
            ASSERT_EQ(m_prompter.messageTexts().size(), 1);
            for (const QString &path : c.rejected) {
                EXPECT_TRUE(
                    m_prompter.messageTexts()[0].contains(tree(path) + QStringLiteral("\r\n")));
                added.removeAll(tree(path));
            }
            EXPECT_EQ(rowTexts(form), added);
        }
        EXPECT_EQ(stored(QStringLiteral("Extension")), QString::fromUtf8(c.typed));
        EXPECT_EQ(m_prompter.unusedAnswers(), 0);
    }
}

TEST_F(FolderScanTest, NoExtensionOrNoFolderAddsNothingButStillRunsTheCheck)
{
    store(QStringLiteral("Extension"), QStringLiteral("vdx"));
    store(QStringLiteral("LastFolder"), QStringLiteral("/kept"));
    Form1 &form = start();
    addRows(form, { QStringLiteral("/d/notes.txt") });

    // An empty answer (cleared or cancelled): no browser, the stored extension stays.
    m_prompter.answerText(QString());
    m_prompter.answerMessage(MessageAnswer::No);
    QTest::mouseClick(form.PushButton6, Qt::LeftButton);
    ASSERT_EQ(m_prompter.records().size(), 2u);
    EXPECT_EQ(m_prompter.records()[0].text, extensionPrompt + QStringLiteral("|vdx"));
    EXPECT_EQ(m_prompter.records()[1].kind, QStringLiteral("message"));
    EXPECT_EQ(stored(QStringLiteral("Extension")), QStringLiteral("vdx"));

    // A cancelled browser: the new extension is kept, the stored folder stays.
    m_prompter.clear();
    m_prompter.answerMessage(MessageAnswer::No);
    addAll(form, QStringLiteral("vsd"), QString());
    ASSERT_EQ(m_prompter.records().size(), 3u);
    EXPECT_EQ(m_prompter.records()[1].text, QStringLiteral("/kept"));
    EXPECT_EQ(m_prompter.records()[2].kind, QStringLiteral("message"));
    EXPECT_EQ(stored(QStringLiteral("Extension")), QStringLiteral("vsd"));
    EXPECT_EQ(stored(QStringLiteral("LastFolder")), QStringLiteral("/kept"));
    EXPECT_EQ(rowTexts(form), QStringList({ QStringLiteral("/d/notes.txt") }));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
}

TEST_F(FolderScanTest, LinkedFoldersAreNeverEntered)
{
    touch(tree(QStringLiteral("outside/far.vsd")));
    ASSERT_EQ(::symlink(QFile::encodeName(tree(QStringLiteral("outside"))).constData(),
                  QFile::encodeName(tree(QStringLiteral("A/B/link"))).constData()),
        0);
    ASSERT_EQ(::symlink("/", QFile::encodeName(tree(QStringLiteral("A/root"))).constData()), 0);
    Form1 &form = start();
    addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("A")));
    EXPECT_EQ(rowTexts(form), treeA());
}

TEST_F(FolderScanTest, FoldersOfAnyNameOrPathLengthAreEntered)
{
    const QString top = tree(QStringLiteral("Odd"));
    QStringList expected;
    for (const OddFolders::Folder &folder : OddFolders::of(top)) {
        expected << top + QLatin1Char('/') + folder.relative + QStringLiteral("/drawing.vsd");
        touch(expected.last());
    }
    Form1 &form = start();
    addAll(form, QStringLiteral("vsd"), top);
    QStringList rows = rowTexts(form);
    rows.sort();
    expected.sort();
    EXPECT_EQ(rows, expected);
    // The extension question and the folder browser, and no notice.
    EXPECT_EQ(m_prompter.records().size(), 2u);
}

// The scan reads a folder when it comes to it: one removed after it was met cannot be read.
TEST_F(FolderScanTest, FoldersThatCouldNotBeReadAreNamedInOneNoticeAfterTheScan)
{
    touch(tree(QStringLiteral("A/Gone/lost.vsd")));
    touch(tree(QStringLiteral("A/Vanished/lost.vsd")));
    Form1 &form = start();
    // The scan's first events come once A is read, before any of its subfolders.
    atFirstEvents([&] {
        QDir(tree(QStringLiteral("A/Gone"))).removeRecursively();
        QDir(tree(QStringLiteral("A/Vanished"))).removeRecursively();
    });
    QList<Form1::Pointer> pointers;
    m_prompter.setMessageListener([&](const QString &) { pointers << form.pointer(); });
    m_prompter.answerMessage(MessageAnswer::Ok);
    addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("A")));

    EXPECT_EQ(rowTexts(form), treeA());
    const std::vector<PromptRecord> &records = m_prompter.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].kind, QStringLiteral("message"));
    EXPECT_EQ(records[2].title, form.applicationTitle());
    EXPECT_EQ(records[2].text,
        QStringLiteral("2 folders could not be read, so their files were not added:\r\n\r\n")
            + tree(QStringLiteral("A/Gone")) + QStringLiteral(" (No such file or directory)\r\n")
            + tree(QStringLiteral("A/Vanished"))
            + QStringLiteral(" (No such file or directory)\r\n"));
    EXPECT_EQ(records[2].buttons, MessageButtons::Ok);
    EXPECT_EQ(records[2].icon, MessageIcon::None);
    // Shown once the scan is over.
    EXPECT_EQ(pointers, QList<Form1::Pointer>({ Form1::Pointer::Default }));
}

TEST_F(FolderScanTest, ADroppedFolderThatCouldNotBeReadWhollyIsToldAfterTheDrop)
{
    for (int i = 1; i <= 12; ++i)
        touch(tree(QStringLiteral("F/S%1/x.vsd").arg(i, 2, 10, QLatin1Char('0'))));
    touch(tree(QStringLiteral("F/a.vsd")));
    Form1 &form = start();
    const std::unique_ptr<QMimeData> data(fileDragData({ tree(QStringLiteral("F")) }));
    ASSERT_TRUE(drop(form, *data).accepted);
    // The scan runs once the drop is answered, and has read F at its first events.
    atFirstEvents([&] {
        for (int i = 1; i <= 12; ++i)
            QDir(tree(QStringLiteral("F/S%1").arg(i, 2, 10, QLatin1Char('0')))).removeRecursively();
    });
    m_prompter.answerMessage(MessageAnswer::Ok);
    settle();

    EXPECT_EQ(rowTexts(form), QStringList({ tree(QStringLiteral("F/a.vsd")) }));
    QString named;
    for (int i = 1; i <= 10; ++i)
        named += tree(QStringLiteral("F/S%1").arg(i, 2, 10, QLatin1Char('0')))
            + QStringLiteral(" (No such file or directory)\r\n");
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList(
            { QStringLiteral("12 folders could not be read, so their files were not added:\r\n\r\n")
                + named + QStringLiteral("and 2 more\r\n") }));
}

TEST_F(FolderScanTest, RemovalsAreRefusedWhileTheScanRuns)
{
    Form1 &form = start();
    addRows(form, { QStringLiteral("/d/first.vsd"), QStringLiteral("/d/second.vsd") });
    clickRow(form, 1);
    atFirstEvents([&] {
        QTest::keyClick(form.ListView1, Qt::Key_Delete);
        doubleClickAt(form, rowCentre(form, 1));
        QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    });
    addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("A")));
    EXPECT_EQ(rowTexts(form),
        QStringList({ QStringLiteral("/d/first.vsd"), QStringLiteral("/d/second.vsd") }) + treeA());
}

TEST_F(FolderScanTest, ASecondScanStartedDuringAScanRunsInsideIt)
{
    touch(tree(QStringLiteral("Other/o.vsd")));
    Form1 &form = start();
    QList<Form1::Pointer> afterSecond;
    atFirstEvents([&] {
        addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("Other")));
        // The second scan ends with the default pointer while the first goes on.
        afterSecond << form.pointer();
    });
    addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("A")));
    // The first scan had read only A when the second ran whole.
    EXPECT_EQ(rowTexts(form), QStringList({ tree(QStringLiteral("Other/o.vsd")) }) + treeA());
    EXPECT_EQ(afterSecond, QList<Form1::Pointer>({ Form1::Pointer::Default }));
    // Each scan stored its folder when it was chosen, the second one last.
    EXPECT_EQ(stored(QStringLiteral("LastFolder")), tree(QStringLiteral("Other")));
}

TEST_F(FolderScanTest, ClosingTheWindowDuringAScanEndsItQuietly)
{
    for (int i = 0; i < 30; ++i)
        touch(tree(QStringLiteral("A/many/%1/x.vsd").arg(i)));
    Form1 &form = start();
    addRows(form, { QStringLiteral("/d/notes.txt") });
    atFirstEvents([&] { form.close(); });
    addAll(form, QStringLiteral("vsd"), tree(QStringLiteral("A")));
    EXPECT_TRUE(form.isUnloaded());
    // Nothing more was added and no extension check was shown (it would have asked about
    // the text file, and the scripted prompter fails on a question it was not told of).
    EXPECT_EQ(rowTexts(form), QStringList({ QStringLiteral("/d/notes.txt") }));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList());
}
