// The file list's own commands: Delete, double-click and Clear List, each refused while the
// window is busy, and moving a row by dragging it inside the list.
#include "filelisttest.h"

#include "filelist/filelistmodel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// Tests index these from 0 but pass 1-based row numbers to the helpers, so abcd[1] is row 2.
const QStringList abcd = { QStringLiteral("/d/A.vsd"), QStringLiteral("/d/B.vsd"),
    QStringLiteral("/d/C.vsd"), QStringLiteral("/d/D.vsd") };

// Row n holds n padded to two digits: 30 gives /d/01.vsd up to /d/30.vsd, which later checks use
// to tell which row a text came from.
QStringList numberedRows(int count)
{
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << QStringLiteral("/d/%1.vsd").arg(i, 2, 10, QLatin1Char('0'));
    return rows;
}

} // namespace

TEST_F(FileListTest, ListShowsOneColumnWithItsHintAndTakesRowsAtTheEnd)
{
    Form1 &form = start();
    EXPECT_EQ(form.ListView1->toolTip(),
        QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                       "line to right and out of window to reveal full names."));
    EXPECT_EQ(form.ListView1->model()->columnCount(), 1);
    EXPECT_EQ(form.ListView1->model()->headerData(0, Qt::Horizontal).toString(),
        QStringLiteral(" Visio File(s)"));
    // A duplicate and an unsorted order are kept as given: the list neither sorts nor merges rows.
    addRows(form, { abcd[1], abcd[0], abcd[1] });
    EXPECT_EQ(rowTexts(form), QStringList({ abcd[1], abcd[0], abcd[1] }));
    // Built-in item dragging is off; rows move through the list's own press-and-move handling
    // tested further down.
    EXPECT_FALSE(form.ListView1->dragEnabled());
}

TEST_F(FileListTest, OnlyTheDeleteKeyRemovesTheSelectedRow)
{
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool removes;
    } cases[] = {
        { "Delete", Qt::Key_Delete, Qt::NoModifier, true },
        { "Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, true },
        { "Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, true },
        { "Backspace", Qt::Key_Backspace, Qt::NoModifier, false },
        { "X", Qt::Key_X, Qt::NoModifier, false },
        { "Return", Qt::Key_Return, Qt::NoModifier, false },
        { "Space", Qt::Key_Space, Qt::NoModifier, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &form = start();
        addRows(form, abcd);
        // Row 2 (abcd[1]) is selected, so a removing key must leave A, C and D.
        clickRow(form, 2);
        QTest::keyClick(form.ListView1, c.key, c.modifiers);
        EXPECT_EQ(rowTexts(form), c.removes ? QStringList({ abcd[0], abcd[2], abcd[3] }) : abcd);
    }
}

TEST_F(FileListTest, DoubleClickRemovesTheSelectedRowAndClearListEmptiesTheList)
{
    Form1 &form = start();
    addRows(form, abcd);
    // The double-click on row 3 takes out abcd[2].
    doubleClickAt(form, rowCentre(form, 3));
    EXPECT_EQ(rowTexts(form), QStringList({ abcd[0], abcd[1], abcd[3] }));

    // With nothing selected neither Delete nor a double-click removes anything.
    form.ListView1->clearSelection();
    QTest::keyClick(form.ListView1, Qt::Key_Delete);
    EXPECT_EQ(rowTexts(form).size(), 3);

    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    EXPECT_TRUE(rowTexts(form).isEmpty());
    // An empty list: every command leaves it empty and shows nothing.
    QTest::keyClick(form.ListView1, Qt::Key_Delete);
    // A point near the top-left of the viewport, where no row is left.
    doubleClickAt(form, QPoint(10, 10));
    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    EXPECT_TRUE(rowTexts(form).isEmpty());
    // No command on the empty list raised any prompt.
    EXPECT_TRUE(m_prompter.records().empty());
}

TEST_F(FileListTest, RemovalCommandsAreRefusedWhileTheWindowIsBusy)
{
    Form1 &form = start();
    addRows(form, abcd);
    clickRow(form, 2);
    // Setting the busy pointer by hand is enough to mark the window busy; nothing else is running.
    form.setPointer(Form1::Pointer::Busy);
    QTest::keyClick(form.ListView1, Qt::Key_Delete);
    doubleClickAt(form, rowCentre(form, 2));
    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    EXPECT_EQ(rowTexts(form), abcd);

    // The same commands act once the window is no longer busy.
    form.setPointer(Form1::Pointer::Default);
    clickRow(form, 2);
    QTest::keyClick(form.ListView1, Qt::Key_Delete);
    EXPECT_EQ(rowTexts(form), QStringList({ abcd[0], abcd[2], abcd[3] }));
}

TEST_F(FileListTest, RemovalCommandsAreRefusedDuringAReplaceRun)
{
    const QStringList paths = { QStringLiteral("/d/a.vsdx"), QStringLiteral("/d/b.vsdx") };
    FakeDrawing drawing;
    drawing.pages.push_back({ { FakeShape { 1, QStringLiteral("x"), QStringLiteral("1"), {} } } });
    for (const QString &path : paths)
        m_automation.addFile(path, drawing);
    Form1 &form = start();
    addRows(form, paths);
    // While the run opens the first drawing, the user tries every way of removing rows.
    bool tried = false;
    // The automation reports each command as a line; the listener acts on the first one starting
    // with "open ", which comes while the first drawing is being opened.
    m_automation.setListener([&](const QString &line) {
        // tried limits the attempt to once; otherwise the second file's open would repeat the
        // clicks.
        if (tried || !line.startsWith(QLatin1String("open ")))
            return;
        tried = true;
        clickRow(form, 1);
        QTest::keyClick(form.ListView1, Qt::Key_Delete);
        doubleClickAt(form, rowCentre(form, 1));
        QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    });
    form.Text1->setText(QStringLiteral("x"));
    form.Text2->setText(QStringLiteral("y"));
    // The Ok answer is for the closing "Done." message.
    m_prompter.answerMessage(MessageAnswer::Ok);
    QTest::mouseClick(form.PushButton7, Qt::LeftButton);
    ASSERT_TRUE(tried);
    // Both rows survive, so every removal tried during the run was refused.
    EXPECT_EQ(rowTexts(form), paths);
    EXPECT_EQ(m_prompter.messageTexts(), QStringList({ QStringLiteral("Done.") }));
}

TEST_F(FileListTest, DraggingARowExchangesTextsAlongTheWay)
{
    const struct
    {
        const char *name;
        QStringList rows;
        int pressed;
        // pressed and selected are 1-based row numbers; path lists the rows the held pointer
        // visits in turn.
        std::vector<int> path;
        QStringList after;
        int selected;
    } cases[] = {
        { "a jump from A onto D exchanges the two", abcd, 1, { 4 },
            { abcd[3], abcd[1], abcd[2], abcd[0] }, 4 },
        { "a slow drag from A to D shifts A one place per row", abcd, 1, { 1, 2, 3, 4 },
            { abcd[1], abcd[2], abcd[3], abcd[0] }, 4 },
        { "a slow drag from D up to A shifts D to the top", abcd, 4, { 3, 2, 1 },
            { abcd[3], abcd[0], abcd[1], abcd[2] }, 1 },
        { "there and back again restores the order", abcd, 2, { 3, 4, 3, 2 }, abcd, 2 },
        { "a row dragged onto an equal text changes nothing", { abcd[0], abcd[0], abcd[1] }, 1,
            { 2 }, { abcd[0], abcd[0], abcd[1] }, 1 },
        { "past an equal text the drag goes on from where it is", { abcd[0], abcd[0], abcd[1] }, 1,
            { 2, 3 }, { abcd[1], abcd[0], abcd[0] }, 3 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &form = start();
        addRows(form, c.rows);
        pressAt(form, rowCentre(form, c.pressed));
        // Each move onto a row exchanges its text with the dragged row, so on the slow drag A B C
        // D becomes B A C D, then B C A D, then B C D A.
        for (int row : c.path)
            moveHeldTo(form, rowCentre(form, row));
        releaseAt(form, rowCentre(form, c.path.back()));
        EXPECT_EQ(rowTexts(form), c.after);
        // selected is where the dragged text ended; a move onto an equal text leaves the dragged
        // row where it was, so the next move exchanges from there: A A B with path 2, 3 becomes B
        // A A, selected 3.
        EXPECT_EQ(selectedRow(form), c.selected);
        // Moves without a button change nothing.
        hover(form.ListView1->viewport(), rowCentre(form, 1));
        EXPECT_EQ(rowTexts(form), c.after);
    }
}

TEST_F(FileListTest, AnExchangeNearTheScreenEdgesScrollsTheNextRowIntoView)
{
    // The thresholds are screen rows: the window is moved so the row under the pointer lies
    // at the screen row of each case.
    const struct
    {
        const char *name;
        bool equalTexts;
        int top; // the first row shown before the drag
        int target; // the row the pointer lands on (0: the last one fully shown)
        int screenY;
        int expectedTop; // 0: not checked
        int mustShow; // a row fully shown afterwards, 0 for none
        int mustNotShow; // a row still not fully shown afterwards, 0 for none
    } cases[] = {
        { "row 3 at screen row 300 brings row 2 into view", false, 3, 3, 300, 2, 2, 0 },
        { "row 3 at screen row 305 scrolls nothing", false, 3, 3, 305, 3, 0, 2 },
        { "row 3 at screen row 364 scrolls nothing", false, 3, 3, 364, 3, 0, 2 },
        { "row 1 at screen row 300 scrolls nothing", false, 1, 1, 300, 1, 0, 0 },
        { "the last row shown at screen row 400 brings the next into view", false, 1, 0, 400, 0, -1,
            0 },
        { "the last row shown at screen row 364 scrolls nothing", false, 1, 0, 364, 1, 0, -1 },
        { "an exchange of nothing at screen row 300 scrolls nothing", true, 3, 3, 300, 3, 0, 2 },
    };
    // The cases sit on each side of a threshold: row 3 at 300 scrolls up but at 305 does not, the
    // last shown row at 400 scrolls down but at 364 does not, and row 1 has no row above to bring
    // in.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Form1 &form = start();
        // Thirty rows are more than the view shows at once, so any case's top row can be scrolled
        // to the top.
        QStringList rows = numberedRows(30);
        if (c.equalTexts)
            rows[5 - 1] = rows[c.target - 1];
        addRows(form, rows);
        // files->index takes a 0-based row, hence c.top - 1.
        form.ListView1->scrollTo(form.files->index(c.top - 1), QAbstractItemView::PositionAtTop);
        ASSERT_EQ(topVisibleRow(form), c.top);
        // lastShown ends at the last row lying wholly inside the viewport, counting on from the
        // top row.
        int lastShown = c.top;
        while (rowFullyVisible(form, lastShown + 1))
            ++lastShown;
        // A target of 0 picks that last fully shown row and presses the row below the top;
        // otherwise row 5 is pressed.
        const int target = c.target ? c.target : lastShown;
        const int pressed = c.target ? 5 : c.top + 1;
        ASSERT_TRUE(rowFullyVisible(form, pressed));
        placeRowAtScreenY(form, target, c.screenY);
        pressAt(form, rowCentre(form, pressed));
        moveHeldTo(form, rowCentre(form, target));
        releaseAt(form, rowCentre(form, target));
        // With equal texts the target's text cannot show whether an exchange took place, so only
        // the scroll is checked.
        if (!c.equalTexts) {
            EXPECT_EQ(form.files->text(target), rows[pressed - 1]);
        }
        if (c.expectedTop) {
            EXPECT_EQ(topVisibleRow(form), c.expectedTop);
        }
        if (c.mustShow) {
            // -1 stands for the row after the target, the one just beyond the last fully shown
            // row.
            EXPECT_TRUE(rowFullyVisible(form, c.mustShow > 0 ? c.mustShow : target + 1));
        }
        if (c.mustNotShow) {
            EXPECT_FALSE(rowFullyVisible(form, c.mustNotShow > 0 ? c.mustNotShow : target + 1));
        }
    }
}

TEST_F(FileListTest, TheLastRowAtTheBottomEdgeScrollsNothing)
{
    Form1 &form = start();
    addRows(form, numberedRows(30));
    // processEvents lets the view finish the scroll before topVisibleRow reads it.
    form.ListView1->scrollToBottom();
    QApplication::processEvents();
    const int top = topVisibleRow(form);
    ASSERT_TRUE(rowFullyVisible(form, 30));
    // Screen row 400 scrolls down in the test above, but row 30 has no row after it, so the top
    // must stay.
    placeRowAtScreenY(form, 30, 400);
    pressAt(form, rowCentre(form, 29));
    moveHeldTo(form, rowCentre(form, 30));
    releaseAt(form, rowCentre(form, 30));
    // Rows 29 and 30 were exchanged, so row 30 now holds /d/29.vsd.
    EXPECT_EQ(form.files->text(30), QStringLiteral("/d/29.vsd"));
    EXPECT_EQ(topVisibleRow(form), top);
}

TEST_F(FileListTest, AHeldRowShowsTheDragPointerFromTheProgramFolder)
{
    // A plain 32x32 image, saved as ICO only where a case needs a readable drag.ico.
    QImage glyph(32, 32, QImage::Format_ARGB32);
    glyph.fill(Qt::darkBlue);
    const struct
    {
        const char *name;
        QByteArray file; // empty: no file
        bool dragPointer;
    } cases[] = {
        { "a readable drag.ico", QByteArray("ico"), true },
        { "no drag.ico", QByteArray(), false },
        { "a drag.ico that is no icon", QByteArray("not an icon at all"), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(programFolder()).filePath(QStringLiteral("drag.ico"));
        // Removed first, so no case sees the file the case before it left behind.
        QFile::remove(path);
        // "ico" means the real icon is written; any other non-empty bytes are written as they are.
        if (c.file == "ico") {
            ASSERT_TRUE(glyph.save(path, "ICO"));
        } else if (!c.file.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        Form1 &form = start();
        addRows(form, abcd);
        pressAt(form, rowCentre(form, 2));
        // WA_SetCursor is set only when the list was given a cursor of its own, so it shows
        // whether the drag pointer was loaded.
        EXPECT_EQ(form.ListView1->testAttribute(Qt::WA_SetCursor), c.dragPointer);
        if (c.dragPointer) {
            EXPECT_EQ(form.ListView1->cursor().shape(), Qt::BitmapCursor);
        }
        moveHeldTo(form, rowCentre(form, 3));
        releaseAt(form, rowCentre(form, 3));
        // Released, the list shows the window's pointer again.
        EXPECT_FALSE(form.ListView1->testAttribute(Qt::WA_SetCursor));
        // Row 2 moved to row 3 in every case: a drag.ico that cannot be read loses only the
        // pointer, not the drag.
        EXPECT_EQ(rowTexts(form), QStringList({ abcd[0], abcd[2], abcd[1], abcd[3] }));
    }
}

TEST_F(FileListTest, ARemovedDraggedRowMovesNothingUntilARowIsClickedAgain)
{
    Form1 &form = start();
    addRows(form, abcd);
    // Four pixels above the viewport's bottom edge, below the four rows, so a press there hits no
    // row.
    const QPoint belowTheRows(10, form.ListView1->viewport()->height() - 4);

    // The dragged row is remembered after the button is released: a press on the empty part
    // of the list and a move over a row still exchange with it.
    clickRow(form, 3);
    pressAt(form, belowTheRows);
    moveHeldTo(form, rowCentre(form, 1));
    releaseAt(form, rowCentre(form, 1));
    // Row 3 (C), clicked before, was exchanged with row 1: C B A D.
    EXPECT_EQ(rowTexts(form), QStringList({ abcd[2], abcd[1], abcd[0], abcd[3] }));

    // Once that row is removed, the same gesture does nothing.
    clickRow(form, 2);
    QTest::keyClick(form.ListView1, Qt::Key_Delete);
    ASSERT_EQ(rowTexts(form), QStringList({ abcd[2], abcd[0], abcd[3] }));
    pressAt(form, belowTheRows);
    moveHeldTo(form, rowCentre(form, 1));
    moveHeldTo(form, rowCentre(form, 3));
    releaseAt(form, rowCentre(form, 3));
    EXPECT_EQ(rowTexts(form), QStringList({ abcd[2], abcd[0], abcd[3] }));

    // Nor after Clear List and new rows.
    clickRow(form, 1);
    // Clear List likewise leaves no dragged row, even after new rows are added.
    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    addRows(form, abcd);
    pressAt(form, belowTheRows);
    moveHeldTo(form, rowCentre(form, 4));
    releaseAt(form, rowCentre(form, 4));
    EXPECT_EQ(rowTexts(form), abcd);

    // A click on a row makes it the dragged row again.
    pressAt(form, rowCentre(form, 4));
    moveHeldTo(form, rowCentre(form, 1));
    releaseAt(form, rowCentre(form, 1));
    EXPECT_EQ(rowTexts(form), QStringList({ abcd[3], abcd[1], abcd[2], abcd[0] }));
}

TEST_F(FileListTest, MovingOverTheListGivesTheArrowBackButNeverReplacesTheBusyPointer)
{
    // Supplies the custom pointer the window shows over its buttons, which the check on
    // PushButton3 below needs.
    installHandCursor();
    Form1 &form = start();
    addRows(form, abcd);
    hover(form.PushButton3);
    ASSERT_EQ(form.pointer(), Form1::Pointer::Custom);
    hover(form.ListView1->viewport(), rowCentre(form, 2));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Default);

    // Busy is set by hand; neither hovering nor a whole drag over the list may replace it.
    form.setPointer(Form1::Pointer::Busy);
    hover(form.ListView1->viewport(), rowCentre(form, 3));
    pressAt(form, rowCentre(form, 1));
    moveHeldTo(form, rowCentre(form, 2));
    releaseAt(form, rowCentre(form, 2));
    EXPECT_EQ(form.pointer(), Form1::Pointer::Busy);
    // The drag itself is not refused while busy.
    EXPECT_EQ(rowTexts(form), QStringList({ abcd[1], abcd[0], abcd[2], abcd[3] }));
}
