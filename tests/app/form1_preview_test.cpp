// "Preview changes first": Start Replacing shows what a run would change, in a list the user
// applies or cancels, through the built-in engine and checked against brimwell-cli's dry run.
#include "form1test.h"

#include "../cli/clirun.h"
#include "app/changepreviewmodel.h"
#include "app/previewdialog.h"
#include "core/counted.h"
#include "engine/direct/directapplicationfactory.h"
#include "filelist/filelistmodel.h"
#include "independentreader.h"
#include "qstringprinter.h"
#include "testdrawings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Settings whose clock always returns one fixed instant in UTC, for the factory declared in
// PreviewTest.
DrawingFileSettings fixedClock()
{
    DrawingFileSettings settings;
    settings.clock = [] {
        return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    };
    return settings;
}

// If the file cannot be opened the check fails the test, and the empty result lets the comparisons
// that follow still run.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Keyed by file name alone, so that copies of the same drawings in two folders give equal maps and
// can be compared byte for byte.
std::map<QString, QByteArray> bytesOf(const QStringList &paths)
{
    std::map<QString, QByteArray> bytes;
    for (const QString &path : paths)
        bytes[QFileInfo(path).fileName()] = bytesOf(path);
    return bytes;
}

// A changed text as the list shows it: the drawing's path, page, shape, place, the whole texts
// before and after (the path and the texts are the cells' tool tips), and the note.
QString shownRow(const QModelIndex &change)
{
    // One cell for each column, in the order that reportedRow builds its fields.
    QStringList cells;
    for (const int column :
        { ChangePreviewModel::Drawing, ChangePreviewModel::Page, ChangePreviewModel::Shape,
            ChangePreviewModel::Place, ChangePreviewModel::Change, ChangePreviewModel::Note }) {
        // The Drawing and Change columns are read by tool tip, which holds the path and the whole
        // texts; the other columns are read by their display text. The " | " join lets a row be
        // compared with a report line as one string.
        const bool text
            = column == ChangePreviewModel::Drawing || column == ChangePreviewModel::Change;
        cells << change.siblingAtColumn(column)
                     .data(text ? Qt::ToolTipRole : Qt::DisplayRole)
                     .toString();
    }
    return cells.join(u" | "_s);
}

// Every changed text the list shows, drawing by drawing as they stand in it.
QStringList shownRows(const QAbstractItemModel &model)
{
    // The list has two levels: the top rows are drawings and their children are changes. The order
    // follows the view's model, so any sorting or filter applies.
    QStringList rows;
    for (int drawing = 0; drawing < model.rowCount(); ++drawing) {
        const QModelIndex group = model.index(drawing, 0);
        for (int row = 0; row < model.rowCount(group); ++row)
            rows << shownRow(model.index(row, 0, group));
    }
    return rows;
}

// The same from a record of brimwell-cli's --report.
QString reportedRow(const QJsonObject &record)
{
    // shape_id may come as a JSON number or as a string; a number is written in decimal so that
    // both forms match the column's text.
    const QString id = record[u"shape_id"_s].isDouble()
        ? QString::number(record[u"shape_id"_s].toInt())
        : record[u"shape_id"_s].toString();
    const QString name = record[u"shape_name"_s].toString();
    const QString cell = record[u"cell"_s].toString();
    const QString place = record[u"place"_s].toString();
    QString note;
    // left_alone is checked first, so a record with both flags gets the left-alone note.
    if (record[u"left_alone"_s].toBool())
        note = u"inherited from its master, left alone"_s;
    else if (record[u"inherited"_s].toBool())
        note = u"inherited from its master"_s;
    // The shape becomes "name (ID id)", or the name alone when there is no ID, for example "Tank
    // (ID 2)". The place gets ": cell" added when the record names a cell, and the texts get the
    // same Before/After layout as the Change column's tool tip.
    return QStringList { record[u"file"_s].toString(), record[u"page"_s].toString(),
        id.isEmpty() ? name : u"%1 (ID %2)"_s.arg(name, id),
        cell.isEmpty() ? place : place + u": "_s + cell,
        u"Before:\n%1\n\nAfter:\n%2"_s.arg(
            record[u"before"_s].toString(), record[u"after"_s].toString()),
        note }
        .join(u" | "_s);
}

QStringList reportedRows(const QString &reportPath)
{
    QStringList rows;
    // The report holds one JSON object per line; empty lines, such as the one after the final
    // newline, are skipped.
    for (const QByteArray &line : bytesOf(reportPath).split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument record = QJsonDocument::fromJson(line);
        EXPECT_TRUE(record.isObject()) << line.toStdString();
        rows << reportedRow(record.object());
    }
    return rows;
}

PreviewDialog &previewDialog(QObject &window)
{
    // The modal window handed over by the prompter must be the preview dialog, or the check fails
    // the test.
    auto *dialog = qobject_cast<PreviewDialog *>(&window);
    EXPECT_NE(dialog, nullptr);
    return *dialog;
}

// The window over the built-in engine, with every fixture drawing copied into a folder of
// its own, and a drawing cut short that cannot be opened.
class PreviewTest : public Form1Test
{
protected:
    void SetUp() override
    {
        Form1Test::SetUp();
        // The temporary folder must exist before copies writes into it.
        ASSERT_TRUE(m_drawings.isValid());
    }

    // Copies every fixture into the folder and adds a damaged drawing at index 2, so that paths[2]
    // is always the one that cannot be opened; the tests below rely on that position.
    QStringList copies(const QString &folder)
    {
        QStringList paths;
        for (const QString &name : TestDrawings::fixtureNames())
            paths << TestDrawings::copy(
                TestDrawings::fixture(name), m_drawings.filePath(folder + u'/' + name));
        const QString damaged = m_drawings.filePath(folder + u"/damaged.vsdx"_s);
        QFile file(damaged);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray whole = bytesOf(TestDrawings::fixture(u"nested-groups.vsdx"_s));
        // Keeps only the first half of a fixture's bytes, which leaves a file that cannot be
        // opened as a drawing.
        file.write(whole.left(whole.size() / 2));
        paths.insert(2, damaged);
        return paths;
    }

    // The window, started, with the rows and Preview changes first ticked or not.
    Form1 &window(const QStringList &rows, bool preview = true)
    {
        // Built like start() builds its window, but over this fixture's factory with the fixed
        // clock; Form_Load runs before the window is shown.
        m_form = std::make_unique<Form1>(
            *m_settings, m_prompter, m_factory, programFolder(), [] { return 50; });
        m_form->Form_Load();
        m_form->show();
        for (const QString &row : rows)
            m_form->files->append(row);
        // Clicking toggles the box and the stored setting may already have it ticked, so it is
        // clicked only when its state differs from the one wanted.
        if (m_form->Check3->isChecked() != preview)
            clickCheckBox(m_form->Check3);
        EXPECT_EQ(m_form->Check3->isChecked(), preview);
        return *m_form;
    }

    // Points the settings at the ini file; each PreviewTest calls this before it opens a window.
    void SetUpSettings() { m_settings = std::make_unique<SettingsStore>(iniPath()); }

    QTemporaryDir m_drawings;
    // One save time for every run, so that two runs' drawings can be compared byte for byte.
    DirectApplicationFactory m_factory { fixedClock() };
};

struct FindCase
{
    const char *name;
    // 0 is the find and replace pair, and 1 is the sets tab, filled from the find lines.
    int tab;
    bool matchCase;
    QString find; // the pair, or the sets as find::replace lines
    QString replace;
    bool wholeWords = false;
    bool regex = false;
    QStringList places = {}; // as brimwell-cli's --in names them; none for shape text alone
    QString matching = {}; // the line the preview shows for the options; none when plain
};

// The order matters: the other tests pick cases by index, and findCases[0], a pair in any case, is
// the one most of them use.
const FindCase findCases[] = {
    { "the pair, any case", 0, false, u"pump"_s, u"compressor"_s },
    { "the pair, exact case", 0, true, u"Pump"_s, u"Fan"_s },
    { "a pair only one drawing holds", 0, false, u"tank"_s, u"Vessel"_s },
    { "sets, each on what the one before left", 1, false, u"pump::fan\nfan::blower\nP-101::P-7"_s,
        {} },
    { "a pair found nowhere", 0, false, u"no such text"_s, u"x"_s },
    { "whole words", 0, false, u"pump"_s, u"fan"_s, true, false, {},
        u"Matching whole words, in shape text."_s },
    { "a regular expression with a capture", 0, false, u"P-(\\d+)"_s, u"Q-$1"_s, false, true, {},
        u"Matching regular expressions, in shape text."_s },
    { "every place", 0, false, u"pump"_s, u"compressor"_s, false, false,
        { u"text"_s, u"data"_s, u"user"_s, u"pages"_s, u"comments"_s, u"links"_s, u"properties"_s,
            u"headers"_s, u"names"_s },
        u"Matching plain text, in shape text, shape data, user-defined cells, page names, "
        u"comments, hyperlinks, document properties, headers and footers, shape names."_s },
    { "sets as regular expressions in whole words, in data and page names", 1, false,
        u"[Pp]ump::fan\nTank|Vessel::Basin"_s, {}, true, true, { u"data"_s, u"pages"_s },
        u"Matching whole words and regular expressions, in shape data, page names."_s },
};

// Ticks the options of the case in the window's Options menu, as a click on each would.
void chooseOptions(Form1 &form, const FindCase &c)
{
    if (form.WholeWordsAction->isChecked() != c.wholeWords)
        form.WholeWordsAction->trigger();
    if (form.RegexAction->isChecked() != c.regex)
        form.RegexAction->trigger();
    // No places means shape text alone, which is the window's default.
    const QStringList places = c.places.isEmpty() ? QStringList { u"text"_s } : c.places;
    // Ticked first, so that the last place is never unticked on the way.
    for (QAction *action : form.PlaceActions) {
        // mid(6) drops the first six characters of each action's object name, and the rest is
        // compared with the places' names as --in gives them, such as text or data.
        if (places.contains(action->objectName().mid(6)) && !action->isChecked())
            action->trigger();
    }
    for (QAction *action : form.PlaceActions) {
        if (!places.contains(action->objectName().mid(6)) && action->isChecked())
            action->trigger();
    }
}

// Types the case into the window as a user would.
void enter(Form1 &form, const FindCase &c)
{
    if (c.tab == 0) {
        form.Text1->setText(c.find);
        form.Text2->setText(c.replace);
    } else {
        // Each line is split at its first "::". For example, "Tank|Vessel::Basin" gives the find
        // text Tank|Vessel and the replace text Basin, and a line without "::" gets an empty
        // replace text.
        for (const QString &line : c.find.split(u'\n')) {
            form.Combo1->addItem(line.section(u"::"_s, 0, 0));
            form.Combo2->addItem(line.section(u"::"_s, 1));
        }
    }
    // The tab is clicked after the fields are filled, so the run takes its texts from the tab
    // chosen last.
    clickTab(form.TabControl1, c.tab);
    if (form.Check2->isChecked() != c.matchCase)
        clickCheckBox(form.Check2);
    chooseOptions(form, c);
}

// brimwell-cli's --dry-run --report on the same drawings and texts.
QStringList cliDryRun(const FindCase &c, const QStringList &paths, const QString &folder)
{
    // The report goes into the case's own folder next to its copies, so that two cases never read
    // each other's report.
    const QString report = folder + u"/report.jsonl"_s;
    QStringList arguments = { u"--dry-run"_s, u"--report"_s, report };
    if (c.matchCase)
        arguments << u"--match-case"_s;
    if (c.wholeWords)
        arguments << u"--whole-words"_s;
    if (c.regex)
        arguments << u"--regex"_s;
    // --in is given only when the case names places, so plain cases depend on the batch program's
    // default matching the window's default of shape text.
    if (!c.places.isEmpty())
        arguments << u"--in"_s << c.places.join(u',');
    if (c.tab == 0) {
        arguments << u"--find"_s << c.find << u"--replace"_s << c.replace;
    } else {
        const QString sets = folder + u"/sets.txt"_s;
        QFile file(sets);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The sets file holds the same find::replace lines as the combos, in UTF-8 with a closing
        // newline.
        file.write(c.find.toUtf8() + '\n');
        file.close();
        arguments << u"--sets"_s << sets;
    }
    // The "--" ends the options, so no path can be read as one.
    arguments << u"--"_s << paths;
    const CliRun run = runCli(arguments);
    // The damaged drawing fails.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    return reportedRows(report);
}

} // namespace

// For every case, the rows the preview lists must equal the dry run's records, in the same order.
// Apply must be enabled exactly when something would change.
TEST_F(PreviewTest, ThePreviewListsExactlyWhatTheBatchProgramsDryRunReports)
{
    SetUpSettings();
    for (const FindCase &c : findCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, named by its case with dashes for spaces, so that no two
        // cases share copies.
        const QString folder = QString::fromLatin1(c.name).replace(u' ', u'-');
        const QStringList paths = copies(folder);
        const std::map<QString, QByteArray> before = bytesOf(paths);
        Form1 &form = window(paths);
        enter(form, c);

        QStringList shown;
        QString summary;
        QString matching;
        bool applyEnabled = true;
        // The answer is queued before the click and runs inside the dialog's modal loop. It copies
        // what the dialog shows into locals, then cancels.
        m_prompter.answerModal([&](QObject &window) {
            PreviewDialog &dialog = previewDialog(window);
            EXPECT_TRUE(dialog.isVisible());
            shown = shownRows(*dialog.ChangeList->model());
            summary = dialog.Summary->text();
            matching = dialog.Matching->isVisible() ? dialog.Matching->text() : QString();
            applyEnabled = dialog.ApplyButton->isEnabled();
            // The failures pane must be shown and name paths[2], the damaged copy.
            EXPECT_TRUE(dialog.Failures->isVisible());
            EXPECT_TRUE(dialog.Failures->toPlainText().contains(paths[2]));
            QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
        });
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);
        // No answer left unused shows that the dialog did open.
        EXPECT_EQ(m_prompter.unusedAnswers(), 0);

        // The dry run runs after the preview, on the same files, so both must see the drawings as
        // they were copied.
        const QStringList reported = cliDryRun(c, paths, m_drawings.filePath(folder));
        EXPECT_EQ(shown, reported);
        EXPECT_EQ(matching, c.matching);
        EXPECT_EQ(applyEnabled, !reported.isEmpty());
        if (reported.isEmpty()) {
            EXPECT_EQ(
                summary, u"Nothing would change in the %1 drawings looked at."_s.arg(paths.size()));
        }
        // Neither the preview nor the dry run touched a drawing.
        EXPECT_EQ(bytesOf(paths), before);
        m_prompter.clear();
        // Each case's window is destroyed before the next case opens its own.
        m_form.reset();
    }
}

TEST_F(PreviewTest, CancelLeavesEveryDrawingAsItWasAndRunsNothing)
{
    SetUpSettings();
    const QStringList paths = copies(u"cancel"_s);
    const std::map<QString, QByteArray> before = bytesOf(paths);
    // What the batch program's dry run tells of the same drawings: every one but the damaged
    // one holds the pair.
    const QStringList reported = cliDryRun(findCases[0], paths, m_drawings.filePath(u"cancel"_s));
    // The first " | " cell of a report line is the drawing's path, so the set counts the distinct
    // drawings with changes: every copy but the damaged one.
    QSet<QString> changing;
    for (const QString &row : reported)
        changing.insert(row.section(u" | "_s, 0, 0));
    ASSERT_EQ(changing.size(), paths.size() - 1);
    Form1 &form = window(paths);
    enter(form, findCases[0]);

    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        // The summary counts the report's texts, the drawings with changes and all the drawings
        // looked at, the damaged one included.
        EXPECT_EQ(dialog.Summary->text(),
            u"%1 texts would change in %2 of the %3 drawings looked at."_s.arg(reported.size())
                .arg(changing.size())
                .arg(paths.size()));
        // Apply would work on the drawings with changes, and try the damaged one again.
        EXPECT_EQ(dialog.drawings().size(), changing.size() + 1);
        EXPECT_TRUE(dialog.drawings().contains(paths[2]));
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_EQ(bytesOf(paths), before);
    // No run followed: no report of the damaged drawing, no "Done.".
    EXPECT_TRUE(m_prompter.messageTexts().isEmpty());
    // The progress bar keeps its idle caption and zero, and the pointer is not left Busy.
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(form.ProgressBar1->format(), u"Progress Bar"_s);
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);
}

TEST_F(PreviewTest, ApplyGivesTheBytesOfARunWithoutPreview)
{
    SetUpSettings();
    // The same cases are run twice on separate copies, once straight through and once through the
    // preview's Apply, and the resulting bytes are compared.
    for (const FindCase &c : { findCases[0], findCases[2], findCases[3], findCases[5], findCases[6],
             findCases[7], findCases[8] }) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromLatin1(c.name).replace(u' ', u'-');
        const QStringList previewed = copies(folder + u"/previewed"_s);
        const QStringList direct = copies(folder + u"/direct"_s);
        const std::map<QString, QByteArray> before = bytesOf(previewed);

        // Without the preview: the damaged drawing is reported, every other one replaced.
        Form1 &plain = window(direct, false);
        enter(plain, c);
        m_prompter.acknowledgeNotices();
        QTest::mouseClick(plain.PushButton7, Qt::LeftButton);
        // With no preview, the damaged drawing is reported in its own message before "Done.",
        // which makes two messages, as checked below.
        ASSERT_EQ(m_prompter.messageTexts().last(), u"Done."_s);
        QStringList directTexts = m_prompter.messageTexts();
        const QString directDetails = m_prompter.records().back().details;
        m_prompter.clear();
        m_prompter.acknowledgeNotices(false);
        m_form.reset();

        // With it, Apply makes the changes listed, every one ticked, and gives the same bytes;
        // the drawing that failed in the preview is not tried again (nobody saw its changes)
        // and the result lists it as failed, with the preview's report.
        Form1 &form = window(previewed);
        enter(form, c);
        // Apply is clicked with every row still ticked, so all the listed changes are made.
        m_prompter.answerModal([&](QObject &window) {
            QTest::mouseClick(previewDialog(window).ApplyButton, Qt::LeftButton);
        });
        m_prompter.acknowledgeNotices();
        QTest::mouseClick(form.PushButton7, Qt::LeftButton);
        EXPECT_EQ(directTexts.size(), 2);
        // With the preview, "Done." is the only message; the damaged drawing is counted as failed
        // in the details rather than reported on its own.
        EXPECT_EQ(m_prompter.messageTexts(), QStringList(u"Done."_s));
        const QString details = m_prompter.records().back().details;
        EXPECT_TRUE(details.contains(u"1 failed"_s)) << details.toStdString();
        EXPECT_TRUE(details.contains(u": failed: not tried, as it failed in the preview: "_s))
            << details.toStdString();
        EXPECT_TRUE(directDetails.contains(u"1 failed"_s)) << directDetails.toStdString();
        m_prompter.acknowledgeNotices(false);

        // The byte maps are keyed by file name, and the fixed clock gives both runs the same save
        // time, so the two folders can be compared directly.
        EXPECT_EQ(bytesOf(previewed), bytesOf(direct));
        EXPECT_NE(bytesOf(previewed), before);
        // The details say how the texts were matched and where, when not the plain way.
        if (!c.matching.isEmpty()) {
            EXPECT_TRUE(details.startsWith(c.matching + u'\n')) << details.toStdString();
            EXPECT_TRUE(directDetails.startsWith(c.matching + u'\n'))
                << directDetails.toStdString();
            // The run searched where the options said: the batch program's dry run with the
            // same options finds nothing left to change but the masters' values it leaves alone.
            const QStringList left = cliDryRun(c, previewed, m_drawings.filePath(folder));
            // filter keeps the rows that contain the phrase, so the two lists are equal only when
            // every remaining row, if any, is a left-alone one.
            EXPECT_EQ(left.filter(u"left alone"_s), left);
        } else {
            EXPECT_FALSE(details.startsWith(u"Matching"_s)) << details.toStdString();
        }
        m_prompter.clear();
        m_form.reset();
    }
}

// Traced: {2, 0, 1, 0} gives 3 texts in 2 drawings, of the 4 looked at. When every drawing
// changes, "of the N looked at" is dropped. Binary drawings count among those looked at, so {2}
// with binary {2, 1} gives 1 of 3, and the 3 binary texts are named after it. Counts of 1 take the
// singular.
TEST(PreviewDialogSummary, CountsTheTextsAndTheDrawingsTheyAreIn)
{
    const ChangeRow row { u"/d/a.vsdx"_s, u"Page-1"_s, u"1"_s, u"Sheet.1"_s, u"text"_s, {}, u"a"_s,
        u"b"_s, false, false };
    const struct
    {
        const char *name;
        std::vector<int> changesPerDrawing;
        QString summary;
        // Binary drawings looked at after the others, with their texts that hold matches.
        std::vector<int> binaryTextsPerDrawing = {};
    } cases[] = {
        { "one drawing, nothing found", { 0 },
            u"Nothing would change in the 1 drawing looked at."_s },
        { "three drawings, nothing found", { 0, 0, 0 },
            u"Nothing would change in the 3 drawings looked at."_s },
        { "one text", { 1 }, u"1 text would change in 1 drawing."_s },
        { "every drawing changes", { 2, 1 }, u"3 texts would change in 2 drawings."_s },
        { "some drawings change", { 2, 0, 1, 0 },
            u"3 texts would change in 2 of the 4 drawings looked at."_s },
        { "binary drawings hold matches", { 2 },
            u"2 texts would change in 1 of the 3 drawings looked at. 3 texts of binary drawings "
            u"hold matches; they are listed and not changed."_s,
            { 2, 1 } },
        { "only a binary drawing holds a match", { 0 },
            u"Nothing would change in the 2 drawings looked at. 1 text of a binary drawing holds "
            u"matches; it is listed and not changed."_s,
            { 1 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChangePreview preview;
        for (size_t drawing = 0; drawing < c.changesPerDrawing.size(); ++drawing) {
            const QString path = u"/d/%1.vsdx"_s.arg(drawing);
            // Each drawing gets a path of its own from its index and as many copies of row as the
            // case gives; the binary ones below use .vsd and the binary flag.
            preview.addDrawing(
                path, std::vector<ChangeRow>(size_t(c.changesPerDrawing[drawing]), row), {});
        }
        ChangeRow binary = row;
        binary.binary = true;
        for (size_t drawing = 0; drawing < c.binaryTextsPerDrawing.size(); ++drawing) {
            preview.addDrawing(u"/d/%1.vsd"_s.arg(drawing),
                std::vector<ChangeRow>(size_t(c.binaryTextsPerDrawing[drawing]), binary), {});
        }
        EXPECT_EQ(PreviewDialog::summaryText(preview), c.summary);
    }
}

TEST_F(Form1Test, PreviewChangesFirstSitsInTheMatchOptionFrameAndIsStored)
{
    Form1 &form = start();
    // The ampersand makes P the shortcut letter, so the accessible name is checked without it.
    EXPECT_EQ(form.Check3->text(), u"&Preview changes first"_s);
    EXPECT_EQ(form.Check3->accessibleName(), u"Preview changes first"_s);
    EXPECT_EQ(form.Check3->parentWidget(), form.Frame1);
    EXPECT_TRUE(form.Frame1->rect().contains(form.Check3->geometry()));
    EXPECT_FALSE(form.Check3->geometry().intersects(form.Check2->geometry()));
    EXPECT_FALSE(form.Check3->isChecked());
    // stored gives "(absent)" for a key that has never been written, so the box starts off without
    // the setting having been stored.
    EXPECT_EQ(stored(u"Check3"_s), u"(absent)"_s);

    clickCheckBox(form.Check3);
    EXPECT_EQ(stored(u"Check3"_s), u"1"_s);
    restart();
    EXPECT_TRUE(m_form->Check3->isChecked());
    // Storing the preview box leaves the match case box unticked.
    EXPECT_FALSE(m_form->Check2->isChecked());

    clickCheckBox(m_form->Check3);
    EXPECT_EQ(stored(u"Check3"_s), u"0"_s);
    restart();
    EXPECT_FALSE(m_form->Check3->isChecked());
}

TEST_F(Form1Test, ABadStoredPreviewChoiceIsReportedAndLeftOff)
{
    m_prompter.acknowledgeNotices();
    // 7 is neither 0 nor 1, so start-up reports an invalid property value and leaves the box
    // unticked.
    store(u"Check3"_s, u"7"_s);
    Form1 &form = start();
    EXPECT_EQ(m_prompter.messageTexts(),
        QStringList { startupReportText(u"Invalid property value"_s, 124) });
    EXPECT_FALSE(form.Check3->isChecked());
}

TEST_F(Form1Test, WhilePreviewingTheBarNamesEachDrawingAndASecondStartIsTurnedAway)
{
    FakeDrawing drawing;
    drawing.pages.push_back({ { FakeShape { 1, u"Pump"_s, u"1"_s, {} } } });
    m_automation.addFile(u"/d/a.vsdx"_s, drawing);
    m_automation.addFile(u"/d/b.vsdx"_s, drawing);
    store(u"Check3"_s, u"1"_s);
    Form1 &form = start();
    form.files->append(u"/d/a.vsdx"_s);
    form.files->append(u"/d/b.vsdx"_s);
    form.Text1->setText(u"pump"_s);
    form.Text2->setText(u"fan"_s);

    QStringList seen;
    m_automation.setListener([&](const QString &line) {
        if (!line.startsWith(u"open "_s))
            return;
        // Each time the fake opens a drawing, this records the bar's value, its text and the
        // pointer. With two drawings, the value is 50 at the first and 100 at the second, and the
        // text names the file without its folder.
        seen << u"%1 %2 %3"_s.arg(form.ProgressBar1->value())
                    .arg(form.ProgressBar1->format())
                    .arg(int(form.pointer()));
        // A click that gets in while the preview lets events through.
        form.PushButton7->click();
    });
    m_prompter.answerModal([&](QObject &window) {
        EXPECT_EQ(
            previewDialog(window).drawings(), QStringList({ u"/d/a.vsdx"_s, u"/d/b.vsdx"_s }));
        QTest::mouseClick(previewDialog(window).CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    // The pointer value is the same at both drawings, and the extra clicks add no message and no
    // second dialog's changes.
    EXPECT_EQ(seen, QStringList({ u"50 Processing: a.vsdx 11"_s, u"100 Processing: b.vsdx 11"_s }));
    EXPECT_EQ(m_automation.file(u"/d/a.vsdx"_s).pages[0].shapes[0].text, u"Pump"_s);
    EXPECT_TRUE(m_prompter.messageTexts().isEmpty());
}

namespace {

// The rows of the list, drawing rows and change rows, as the view shows them.
QModelIndexList changeRows(const QAbstractItemModel &model)
{
    // Only the change rows, the children of each drawing row, in the order shown.
    QModelIndexList rows;
    for (int drawing = 0; drawing < model.rowCount(); ++drawing) {
        const QModelIndex group = model.index(drawing, 0);
        for (int row = 0; row < model.rowCount(group); ++row)
            rows << model.index(row, 0, group);
    }
    return rows;
}

QStringList drawingNames(const QAbstractItemModel &model)
{
    QStringList names;
    for (int drawing = 0; drawing < model.rowCount(); ++drawing)
        names << model.index(drawing, ChangePreviewModel::Drawing).data().toString();
    return names;
}

// Rows are compared as "file | page | shape ID | before" strings, which is enough to tell the
// listed changes apart.
QStringList keyOf(const std::vector<ChangeRow> &rows)
{
    QStringList keys;
    for (const ChangeRow &row : rows)
        keys << u"%1 | %2 | %3 | %4"_s.arg(row.file, row.page, row.shapeId, row.before);
    return keys;
}

// Selects these rows of the list as the user does with Ctrl held, and presses Space.
void pressSpaceOn(QTreeView &list, const QModelIndexList &rows)
{
    // The current index is set with NoUpdate so that it does not change the selection; each row is
    // then selected whole, and Space goes to the focused view.
    list.selectionModel()->clearSelection();
    list.selectionModel()->setCurrentIndex(rows.last(), QItemSelectionModel::NoUpdate);
    for (const QModelIndex &row : rows)
        list.selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Space);
}

} // namespace

// Ticks decide which changes approvedRows gives back, and each drawing row's box follows the ticks
// of its texts.
TEST_F(PreviewTest, UntickedTextsAreLeftOutOfTheApprovedOnes)
{
    SetUpSettings();
    const QStringList paths = copies(u"ticks"_s);
    Form1 &form = window(paths);
    enter(form, findCases[0]);

    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        const QAbstractItemModel &shown = *dialog.ChangeList->model();
        const QModelIndexList rows = changeRows(shown);
        ASSERT_GE(rows.size(), 4);
        const std::vector<ChangeRow> all = dialog.approvedRows();
        ASSERT_EQ(all.size(), size_t(rows.size()));
        for (const QModelIndex &row : rows)
            EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), Qt::Checked);

        // Two rows unticked with Space, one at a time: the approved texts are all the others.
        pressSpaceOn(*dialog.ChangeList, { rows[1] });
        pressSpaceOn(*dialog.ChangeList, { rows[3] });
        EXPECT_EQ(rows[1].data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(rows[3].data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        std::vector<ChangeRow> expected = all;
        // Index 3 is erased before index 1, so the first erase does not shift the row that the
        // second one removes.
        expected.erase(expected.begin() + 3);
        expected.erase(expected.begin() + 1);
        EXPECT_EQ(keyOf(dialog.approvedRows()), keyOf(expected));
        // A drawing's box shows whether all, some or none of its texts are ticked.
        for (const QModelIndex &row : rows) {
            // The expected state of each drawing row: none ticked is Unchecked, all ticked is
            // Checked, and anything between is PartiallyChecked.
            const QModelIndex group = row.parent();
            int ticked = 0;
            for (int each = 0; each < shown.rowCount(group); ++each)
                ticked
                    += shown.index(each, 0, group).data(Qt::CheckStateRole).toInt() == Qt::Checked;
            const int expected = ticked == 0      ? Qt::Unchecked
                : ticked == shown.rowCount(group) ? Qt::Checked
                                                  : Qt::PartiallyChecked;
            EXPECT_EQ(group.data(Qt::CheckStateRole).toInt(), expected);
        }

        // Space on a selection of ticked and unticked rows ticks them all; again, unticks them.
        pressSpaceOn(*dialog.ChangeList, { rows[0], rows[1] });
        // rows[0] was ticked and rows[1] unticked, so a mixed selection ticks both; only rows[3]
        // stays out, which gives all minus 1.
        EXPECT_EQ(keyOf(dialog.approvedRows()).size(), all.size() - 1);
        pressSpaceOn(*dialog.ChangeList, { rows[0], rows[1] });
        // The same Space on two rows that are now both ticked unticks them, together with rows[3]
        // already out, which gives all minus 3.
        EXPECT_EQ(keyOf(dialog.approvedRows()).size(), all.size() - 3);

        QTest::mouseClick(dialog.UntickAllButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.approvedRows().empty());
        for (int drawing = 0; drawing < shown.rowCount(); ++drawing)
            EXPECT_EQ(shown.index(drawing, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        // A drawing's box ticks all of its texts.
        ASSERT_TRUE(
            dialog.ChangeList->model()->setData(rows[0].parent(), Qt::Checked, Qt::CheckStateRole));
        // Ticking a drawing's row through the model ticks every one of its texts, and no others.
        EXPECT_EQ(dialog.approvedRows().size(), size_t(shown.rowCount(rows[0].parent())));
        QTest::mouseClick(dialog.TickAllButton, Qt::LeftButton);
        EXPECT_EQ(keyOf(dialog.approvedRows()), keyOf(all));
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
}

TEST_F(PreviewTest, TheFilterKeepsTheMatchingTextsAndTheColumnsSort)
{
    SetUpSettings();
    const QStringList paths = copies(u"filter"_s);
    Form1 &form = window(paths);
    enter(form, findCases[0]);
    const QStringList reported = cliDryRun(findCases[0], paths, m_drawings.filePath(u"filter"_s));

    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        const QAbstractItemModel &shown = *dialog.ChangeList->model();
        const QStringList unfiltered = shownRows(shown);
        ASSERT_EQ(unfiltered, reported);
        // The drawing rows count their texts.
        for (int drawing = 0; drawing < shown.rowCount(); ++drawing) {
            const QModelIndex group = shown.index(drawing, ChangePreviewModel::Change);
            // Each drawing row's Change cell gives the count of its child rows, in counted()'s
            // wording.
            EXPECT_EQ(group.data().toString(),
                counted(shown.rowCount(shown.index(drawing, 0)), u"change"));
        }

        const struct
        {
            const char *name;
            QString filter;
        } filters[] = {
            { "a drawing's name", QFileInfo(reported.first().section(u" | "_s, 0, 0)).fileName() },
            { "a word of the texts, in other letter case", u"PUMP"_s },
            { "a page", reported.last().section(u" | "_s, 1, 1) },
            { "nothing found", u"no text holds this"_s },
        };
        // Each filter is typed into an empty field and must keep exactly the report rows that
        // contain it in any letter case, or whose drawing's file name contains it.
        for (const auto &f : filters) {
            SCOPED_TRACE(f.name);
            QTest::keyClicks(dialog.Filter, f.filter);
            QStringList expected;
            for (const QString &row : reported) {
                const QString drawing = row.section(u" | "_s, 0, 0);
                if (row.contains(f.filter, Qt::CaseInsensitive)
                    || QFileInfo(drawing).fileName().contains(f.filter, Qt::CaseInsensitive))
                    expected << row;
            }
            EXPECT_EQ(shownRows(shown), expected);
            // keyClicks adds to what is already typed, so the field is cleared before the next
            // filter.
            dialog.Filter->clear();
        }
        EXPECT_EQ(shownRows(shown), reported);

        // A click on a column's header sorts by it; the texts stay with their drawings.
        QHeaderView *header = dialog.ChangeList->header();
        const QStringList found = drawingNames(shown);
        QStringList byName = found;
        // Case-insensitive order of the drawing names. The first click on the header may sort
        // either way, so the expectation is reversed if it does not match; the second click must
        // then give the opposite order.
        std::sort(byName.begin(), byName.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(ChangePreviewModel::Drawing) + 20, 5));
        const QStringList first = drawingNames(shown);
        if (first != byName) {
            std::reverse(byName.begin(), byName.end());
        }
        EXPECT_EQ(first, byName);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(ChangePreviewModel::Drawing) + 20, 5));
        std::reverse(byName.begin(), byName.end());
        EXPECT_EQ(drawingNames(shown), byName);
        // Sorting moves drawings but no texts, so the rows taken as a set still match the report.
        QStringList sortedRows = shownRows(shown);
        std::sort(sortedRows.begin(), sortedRows.end());
        QStringList reportedSorted = reported;
        std::sort(reportedSorted.begin(), reportedSorted.end());
        EXPECT_EQ(sortedRows, reportedSorted);

        // By the number of changes: the drawing with most comes first or last.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(ChangePreviewModel::Change) + 20, 5));
        // Counts the change rows under each drawing; after the click they must run either up or
        // down.
        std::vector<int> counts;
        for (int drawing = 0; drawing < shown.rowCount(); ++drawing)
            counts.push_back(shown.rowCount(shown.index(drawing, 0)));
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())
            || std::is_sorted(counts.rbegin(), counts.rend()));
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
}

TEST_F(PreviewTest, TheDetailsShowTheWholeTextsOfTheCurrentRow)
{
    SetUpSettings();
    const QStringList paths = copies(u"details"_s);
    Form1 &form = window(paths);
    enter(form, findCases[0]);

    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        const QModelIndexList rows = changeRows(*dialog.ChangeList->model());
        ASSERT_GE(rows.size(), 2);
        for (const QModelIndex &row : { rows[0], rows.last() }) {
            dialog.ChangeList->setCurrentIndex(row);
            const ChangeRow *change = dialog.model->change(dialog.shownChanges->mapToSource(row));
            ASSERT_NE(change, nullptr);
            QString before = change->before;
            QString after = change->after;
            // Turns CRLF and then any lone CR into LF, so the shape's texts compare with the
            // pane's plain text whichever line endings they had.
            before.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            after.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            const QString details = dialog.Details->toPlainText();
            EXPECT_TRUE(details.contains(change->file)) << details.toStdString();
            EXPECT_TRUE(details.contains(u"Before:\n"_s + before)) << details.toStdString();
            EXPECT_TRUE(details.contains(u"After:\n"_s + after)) << details.toStdString();
        }
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
}

TEST_F(PreviewTest, OpenDrawingAndShowInFolderHandTheRowsDrawingToTheDesktop)
{
    SetUpSettings();
    const QStringList paths = copies(u"open"_s);
    Form1 &form = window(paths);
    enter(form, findCases[0]);

    QString drawing;
    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        const QModelIndexList rows = changeRows(*dialog.ChangeList->model());
        ASSERT_GE(rows.size(), 1);
        dialog.ChangeList->setCurrentIndex(rows.last());
        // The first column's tool tip of the change row gives the path that the buttons hand on.
        drawing = rows.last().data(Qt::ToolTipRole).toString();
        QTest::mouseClick(dialog.OpenDrawingButton, Qt::LeftButton);
        // The same from the row's context menu, on the drawing's own row.
        dialog.ChangeList->setCurrentIndex(rows.last().parent());
        dialog.ShowInFolderAction->trigger();
        EXPECT_TRUE(dialog.ChangeList->actions().contains(dialog.OpenDrawingAction));
        EXPECT_TRUE(dialog.ChangeList->actions().contains(dialog.ShowInFolderAction));
        // A desktop that cannot open it is told of, and the dialog stays.
        m_prompter.failOpenExternal(u"Cannot open "_s);
        // failOpenExternal makes the next open fail, and the message then shows the given prefix
        // followed by the path.
        m_prompter.answerMessage(MessageAnswer::Ok);
        dialog.OpenDrawingAction->trigger();
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    QStringList opened;
    for (const PromptRecord &record : m_prompter.records()) {
        if (record.kind == u"openExternal"_s)
            opened << record.text;
    }
    // There are three open records: the drawing, its folder with a closing slash, and the drawing
    // again for the open that failed.
    EXPECT_EQ(opened, QStringList({ drawing, QFileInfo(drawing).path() + u'/', drawing }));
    EXPECT_EQ(m_prompter.messageTexts(), QStringList { u"Cannot open "_s + drawing });
}

namespace {

// How many pixels of the image inside rect have this colour.
int pixelsOf(const QImage &image, const QRect &rect, const QColor &colour)
{
    // Counts exact RGB matches; QRect's right and bottom are inclusive, so the loops use <=.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(PreviewTest, TheChangedCharactersAreMarkedInThePalettesHighlightColours)
{
    SetUpSettings();
    const QStringList paths = copies(u"marks"_s);
    Form1 &form = window(paths);
    enter(form, findCases[0]);

    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        const QModelIndexList rows = changeRows(*dialog.ChangeList->model());
        ASSERT_GE(rows.size(), 2);
        // The row drawn is not the selected one, whose highlight is the row's own colour.
        dialog.ChangeList->setCurrentIndex(rows[0]);
        // With rows[0] current, rows[1] is drawn without the selection's colours, so any highlight
        // pixels in its cells come from the change marks.
        const QModelIndex change = rows[1].siblingAtColumn(ChangePreviewModel::Change);
        const QModelIndex page = rows[1].siblingAtColumn(ChangePreviewModel::Page);
        const struct
        {
            const char *name;
            QColor base;
            QColor text;
            QColor highlight;
        } palettes[] = {
            { "light", QColor(255, 255, 255), QColor(0, 0, 0), QColor(0, 120, 215) },
            { "dark", QColor(32, 32, 32), QColor(230, 230, 230), QColor(61, 174, 233) },
        };
        for (const auto &p : palettes) {
            SCOPED_TRACE(p.name);
            QPalette palette = dialog.palette();
            palette.setColor(QPalette::Base, p.base);
            palette.setColor(QPalette::Window, p.base);
            palette.setColor(QPalette::Text, p.text);
            palette.setColor(QPalette::Highlight, p.highlight);
            // HighlightedText is set to the base colour, so the marks' text does not count as
            // highlight pixels.
            palette.setColor(QPalette::HighlightedText, p.base);
            dialog.setPalette(palette);
            const QImage image = dialog.ChangeList->viewport()->grab().toImage();
            // The grab is in device pixels while visualRect is in logical pixels. Rectangles are
            // scaled by the ratio, so at 2 a rect at (10, 5) of 100 by 20 covers (20, 10) of 200
            // by 40.
            const qreal scale = image.devicePixelRatio();
            const auto onImage = [scale](const QRect &rect) {
                return QRect(rect.topLeft() * scale, rect.size() * scale);
            };
            // The marks stand out in the change's cell, and nowhere else in the row.
            EXPECT_GT(
                pixelsOf(image, onImage(dialog.ChangeList->visualRect(change)), p.highlight), 20);
            // More than 20 highlight pixels in the change cell, and none in the page cell of the
            // same row.
            EXPECT_EQ(
                pixelsOf(image, onImage(dialog.ChangeList->visualRect(page)), p.highlight), 0);
        }
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
}

TEST_F(PreviewTest, ApplyChangesExactlyTheTickedTextsAndLeavesTheUntickedOnes)
{
    SetUpSettings();
    const QString plan = TestDrawings::copy(TestDrawings::fixture(u"background-page.vsdx"_s),
        m_drawings.filePath(u"ticked/plan.vsdx"_s));
    const QString groups = TestDrawings::copy(
        TestDrawings::fixture(u"nested-groups.vdx"_s), m_drawings.filePath(u"ticked/groups.vdx"_s));
    const QByteArray groupsBefore = bytesOf(groups);
    Form1 &form = window({ plan, groups });
    enter(form, findCases[0]);
    const QStringList untick = { u"Pump P-101"_s, u"Service the pump every 90 days"_s };

    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        const QModelIndexList rows = changeRows(*dialog.ChangeList->model());
        QModelIndexList plansRows;
        QModelIndexList chosen;
        for (const QModelIndex &row : rows) {
            const QString tip
                = row.siblingAtColumn(ChangePreviewModel::Change).data(Qt::ToolTipRole).toString();
            const QString before = tip.section(u'\n', 1, 1);
            // The drawing row's display text is the file name, so this picks out the rows of the
            // plan drawing.
            if (row.parent().data().toString() == u"plan.vsdx"_s)
                plansRows << row;
            if (untick.contains(before))
                chosen << row;
        }
        ASSERT_EQ(chosen.size(), 2);
        // Every text of the groups drawing unticked too: Apply leaves that drawing alone.
        for (const QModelIndex &row : rows) {
            // The rows of every other drawing, which is only groups, are added to the ones to
            // untick.
            if (!plansRows.contains(row))
                chosen << row;
        }
        ASSERT_GT(chosen.size(), 2);
        // Every row starts ticked, so Space unticks the chosen ones. Untick all then empties the
        // ticks and Tick all restores them before the same rows are unticked again.
        pressSpaceOn(*dialog.ChangeList, chosen);
        EXPECT_TRUE(dialog.ApplyButton->isEnabled());
        // With nothing ticked there is nothing to apply.
        QTest::mouseClick(dialog.UntickAllButton, Qt::LeftButton);
        EXPECT_FALSE(dialog.ApplyButton->isEnabled());
        QTest::mouseClick(dialog.TickAllButton, Qt::LeftButton);
        pressSpaceOn(*dialog.ChangeList, chosen);
        QTest::mouseClick(dialog.ApplyButton, Qt::LeftButton);
    });
    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    EXPECT_EQ(m_prompter.unusedAnswers(), 0);
    EXPECT_EQ(m_prompter.messageTexts(), QStringList(u"Done."_s));
    // The two unticked texts still read pump, and every ticked text has the replacement.
    EXPECT_EQ(IndependentReader::textLines(plan),
        (QStringList { u"compressor station \u2013 Süd"_s, u"Pump P-101"_s,
            u"Tank T-1, fed by the compressor"_s, u"compressor station \u2013 Süd"_s,
            u"Service the pump every 90 days"_s, u"compressor station \u2013 Süd"_s }));
    EXPECT_EQ(bytesOf(groups), groupsBefore);
    const QString details = m_prompter.records().back().details;
    // The details count the plan drawing's replacements, and the groups drawing, with every text
    // unticked, is listed as unchanged with its bytes untouched.
    EXPECT_TRUE(details.contains(plan + u": changed, 2 replacements"_s)) << details.toStdString();
    EXPECT_TRUE(details.contains(groups + u": unchanged"_s)) << details.toStdString();
}

TEST_F(PreviewTest, ATextChangedBetweenThePreviewAndApplyFailsItsDrawing)
{
    SetUpSettings();
    const QString plan = TestDrawings::copy(TestDrawings::fixture(u"background-page.vsdx"_s),
        m_drawings.filePath(u"edited/plan.vsdx"_s));
    Form1 &form = window({ plan });
    enter(form, findCases[0]);

    // While the user reads the list, another program changes a listed text.
    m_prompter.answerModal([&](QObject &window) {
        PreviewDialog &dialog = previewDialog(window);
        // Changes the plan from outside while the dialog is open, so that the listed Tank text no
        // longer matches its before text.
        const CliRun edit
            = runCli({ u"--find"_s, u"Tank"_s, u"--replace"_s, u"Vessel"_s, u"--"_s, plan });
        EXPECT_EQ(edit.exitCode, 0) << edit.err.toStdString();
        QTest::mouseClick(dialog.ApplyButton, Qt::LeftButton);
    });
    m_prompter.acknowledgeNotices();
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);

    const QString report = m_prompter.messageTexts().join(u'\n');
    EXPECT_TRUE(report.contains(u"\"plan.vsdx\": the text of the shape \"Tank\" (ID 2) on the page "
                                "\"Plan\" changed since the preview and was left as it is."_s))
        << report.toStdString();
    const QStringList lines = IndependentReader::textLines(plan);
    // The other texts are still replaced, while the changed one keeps what the other program
    // wrote, with its pump left as it is.
    EXPECT_EQ(lines.value(1), u"compressor P-101"_s);
    EXPECT_EQ(lines.value(2), u"Vessel T-1, fed by the pump"_s);
}
