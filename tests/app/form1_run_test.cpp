// "Start Replacing" driven from the window over a fake drawing application.
#include "form1test.h"

#include "filelist/filelistmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Builds a one-page drawing holding a single shape with id 1 and the given text; the third field
// is the lock cell, which the first test checks still reads "1" after a run.
FakeDrawing drawingWithText(const QString &text)
{
    FakeDrawing drawing;
    drawing.pages.push_back({ { FakeShape { 1, text, QStringLiteral("1"), {} } } });
    return drawing;
}

// Rows go into the same file-list model that Start Replacing walks, one file per row in order.
void addRow(Form1 &form, const QString &path)
{
    form.files->append(path);
}

} // namespace

TEST_F(Form1Test, StartReplacingCarriesThePairOverEveryRowWithProgressOnTheWindow)
{
    const QStringList paths
        = { QStringLiteral("/d/a.vsdx"), QStringLiteral("/d/b.vsdx"), QStringLiteral("/d/c.vsdx") };
    // Each file reads "Site A, site B"; with Match Case left unchecked, both "Site" and "site" are
    // expected to become "Place".
    for (const QString &path : paths)
        m_automation.addFile(path, drawingWithText(QStringLiteral("Site A, site B")));
    Form1 &form = start();
    for (const QString &path : paths)
        addRow(form, path);
    form.Text1->setText(QStringLiteral("site"));
    form.Text2->setText(QStringLiteral("Place"));

    QStringList seen;
    // The listener sees each automation transcript line, so at every "open" line it records the
    // window's progress value, progress text and pointer as they stood just before that file was
    // opened.
    m_automation.setListener([&](const QString &line) {
        if (line.startsWith(QLatin1String("open ")))
            seen << QStringLiteral("%1 %2 %3")
                        .arg(form.ProgressBar1->value())
                        .arg(form.ProgressBar1->format())
                        .arg(int(form.pointer()));
    });
    // Queued for the closing message box; the prompter hands out answers in the order they were
    // queued.
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    // Progress is set before each file is opened: file 1 of 3 gives 100*1/3 = 33, file 2 gives 66
    // and file 3 gives 100, each with that file's bare name in the format.
    EXPECT_EQ(seen,
        QStringList({ QStringLiteral("33 Processing: a.vsdx 11"),
            QStringLiteral("66 Processing: b.vsdx 11"),
            QStringLiteral("100 Processing: c.vsdx 11") }));
    for (const QString &path : paths)
        EXPECT_EQ(
            m_automation.file(path).pages[0].shapes[0].text, QStringLiteral("Place A, Place B"));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({ QStringLiteral("Done.") }));
    EXPECT_EQ(m_prompter.records().back().title, form.applicationTitle());
    // Once the run ends, the bar goes back to 0 with its "Progress Bar" text and the pointer to
    // Default.
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(form.ProgressBar1->format(), QStringLiteral("Progress Bar"));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
    // Lock cells end as they were.
    EXPECT_EQ(m_automation.file(paths[0]).pages[0].shapes[0].lock, QStringLiteral("1"));
}

// Tab 1 takes its pairs from the two drop-downs, item by item, so the second pair works on the
// output of the first.
TEST_F(Form1Test, TheSetsTabAppliesTheDropDownsInOrderUnderMatchCase)
{
    m_automation.addFile(QStringLiteral("/d/a.vsdx"), drawingWithText(QStringLiteral("ab AB")));
    Form1 &form = start();
    addRow(form, QStringLiteral("/d/a.vsdx"));
    form.TabControl1->setCurrentIndex(1);
    form.Combo1->addItems({ QStringLiteral("a"), QStringLiteral("xb") });
    form.Combo2->addItems({ QStringLiteral("x"), QStringLiteral("done") });
    form.Check2->setChecked(true);

    m_prompter.answerMessage(MessageAnswer::Ok);
    // With Match Case checked, "a"→"x" turns "ab AB" into "xb AB" and leaves "AB" alone; then
    // "xb"→"done" gives "done AB".
    form.PushButton7->click();
    EXPECT_EQ(m_automation.file(QStringLiteral("/d/a.vsdx")).pages[0].shapes[0].text,
        QStringLiteral("done AB"));
}

TEST_F(Form1Test, StartReplacingOnAnEmptyListOnlySaysSo)
{
    Form1 &form = start();
    // Clearing here means any transcript lines from start() don't count, so an empty transcript
    // proves the click opened no file.
    m_automation.clearTranscript();
    m_prompter.answerMessage(MessageAnswer::Ok);
    form.PushButton7->click();
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({ QStringLiteral("No files added.") }));
    EXPECT_TRUE(m_automation.transcriptLines().isEmpty());
}

// Answering SaveList at the closing message leads to a name prompt and then a file-type choice;
// each case gives the typed name, the chosen type index, the path expected on disk and whether the
// content is JSON Lines.
TEST_F(Form1Test, SaveListWritesTheFileTypeChosenAndGivesANameWithoutAnExtensionItsOwn)
{
    m_automation.addFile(QStringLiteral("/d/a.vsdx"), drawingWithText(QStringLiteral("site")));
    Form1 &form = start();
    addRow(form, QStringLiteral("/d/a.vsdx"));
    form.Text1->setText(QStringLiteral("site"));
    form.Text2->setText(QStringLiteral("place"));
    const QByteArray csvHeader = "file,result,replacements,report,follow_on_reports\r\n";
    const QByteArray jsonStart = "{\"";
    const int csvType = 0;
    const int jsonLinesType = 1;
    const struct
    {
        const char *name;
        QString typed;
        int fileType;
        QString saved;
        bool jsonLines;
    } cases[] = {
        { "no extension, CSV chosen", QStringLiteral("list"), csvType, QStringLiteral("list.csv"),
            false },
        { "no extension, JSON Lines chosen", QStringLiteral("other"), jsonLinesType,
            QStringLiteral("other.jsonl"), true },
        { "an extension of no list format: the type's format", QStringLiteral("list.txt"),
            jsonLinesType, QStringLiteral("list.txt"), true },
        { "the extension of the other format, typed with the name: its format",
            QStringLiteral("typed.jsonl"), csvType, QStringLiteral("typed.jsonl"), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clicks again, so the prompter is reset to keep earlier records and answers out
        // of this pass.
        m_prompter.clear();
        m_prompter.answerMessage(MessageAnswer::SaveList);
        m_prompter.answerText(m_dir.filePath(c.typed));
        m_prompter.answerFileType(c.fileType);
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);

        // Zero unused answers shows the flow asked exactly the queued message, name and type.
        EXPECT_EQ(m_prompter.unusedAnswers(), 0);
        EXPECT_EQ(m_prompter.records().back().kind, QStringLiteral("saveFile"));
        EXPECT_EQ(m_prompter.records().back().text,
            QStringLiteral("|CSV (*.csv)|*.csv|JSON Lines (*.jsonl)|*.jsonl"));
        QFile saved(m_dir.filePath(c.saved));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // CSV output opens with its header row ending in CRLF, and JSON Lines with an object
        // start.
        EXPECT_TRUE(bytes.startsWith(c.jsonLines ? jsonStart : csvHeader)) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains("/d/a.vsdx"));
        // When an extension was added, nothing may be written under the bare typed name.
        if (c.saved != c.typed) {
            EXPECT_FALSE(QFile::exists(m_dir.filePath(c.typed)));
        }
    }

    // The overwrite question names the file as it would be written.
    m_prompter.clear();
    // A file already at list.csv is seeded with "kept", so typing "list" with CSV chosen resolves
    // to an existing file.
    const QString existing = m_dir.filePath(QStringLiteral("list.csv"));
    QFile before(existing);
    ASSERT_TRUE(before.open(QIODevice::ReadWrite | QIODevice::Truncate));
    before.write("kept");
    before.close();
    m_prompter.answerMessage(MessageAnswer::SaveList);
    m_prompter.answerText(m_dir.filePath(QStringLiteral("list")));
    m_prompter.answerFileType(csvType);
    // This answers the overwrite question; No must leave the seeded content as it was.
    m_prompter.answerMessage(MessageAnswer::No);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_prompter.messageTexts().last(),
        QStringLiteral("Are you sure you wish to overwrite %1 ?").arg(existing));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), QByteArray("kept"));
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
}
