/*
 * Helpers that drive the window's file list the way a user or a file manager would. They read
 * rows, the top visible row and the selection through the list's view, numbering rows from 1, so
 * row n is model index n - 1. They feed mouse presses, moves and releases to the viewport. They
 * build drag enter, move and drop events and report each event's accepted flag and drop action as
 * a DragAnswer. FileListTest adds a temporary tree of files to the window fixture and checks in
 * SetUp that the tree was created.
 */
#include "filelisttest.h"

#include "filelist/filelistmodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <QUrl>

QStringList rowTexts(const Form1 &form)
{
    return form.files->paths();
}

void addRows(Form1 &form, const QStringList &paths)
{
    for (const QString &path : paths)
        form.files->append(path);
}

QPoint rowCentre(const Form1 &form, int row)
{
    // The centre is in viewport coordinates, which is where the mouse helpers below send their
    // events.
    return form.ListView1->visualRect(form.files->index(row - 1)).center();
}

int topVisibleRow(const Form1 &form)
{
    // This probes a point just inside the viewport's top-left corner. When no row is there, the
    // index is invalid with row -1, so adding 1 gives 0.
    return form.ListView1->indexAt(QPoint(4, 1)).row() + 1;
}

bool rowFullyVisible(const Form1 &form, int row)
{
    const QRect rect = form.ListView1->visualRect(form.files->index(row - 1));
    // Both rectangles are in viewport coordinates, so a row cut off at either edge counts as not
    // fully visible.
    return form.ListView1->viewport()->rect().contains(rect);
}

int selectedRow(const Form1 &form)
{
    const QModelIndexList rows = form.ListView1->selectionModel()->selectedRows();
    // Only the first selected row is reported.
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void pressAt(Form1 &form, QPoint position)
{
    QTest::mousePress(form.ListView1->viewport(), Qt::LeftButton, {}, position);
}

void moveHeldTo(Form1 &form, QPoint position)
{
    QTest::mouseMove(form.ListView1->viewport(), position);
}

void releaseAt(Form1 &form, QPoint position)
{
    QTest::mouseRelease(form.ListView1->viewport(), Qt::LeftButton, {}, position);
}

void clickRow(Form1 &form, int row)
{
    pressAt(form, rowCentre(form, row));
    releaseAt(form, rowCentre(form, row));
}

void doubleClickAt(Form1 &form, QPoint position)
{
    QWidget *viewport = form.ListView1->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, position);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, position);
    // The press and release come before the double-click event, so the view sees a double-click
    // only after an ordinary click, as the header describes.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, position);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, position);
}

void placeRowAtScreenY(Form1 &form, int row, int screenY)
{
    const QPoint global = form.ListView1->viewport()->mapToGlobal(rowCentre(form, row));
    // The window is shifted by the gap between the row's current screen y and the wanted one. For
    // example, a row at 300 asked for 250 moves the window up by 50. processEvents lets the move
    // take effect before positions are read again.
    form.move(form.pos() + QPoint(0, screenY - global.y()));
    QApplication::processEvents();
}

namespace {

template<typename Event> DragAnswer send(Form1 &form, Event &event)
{
    // sendEvent delivers the event at once, so the accepted flag and drop action can be read
    // straight afterwards.
    QApplication::sendEvent(form.ListView1->viewport(), &event);
    return { event.isAccepted(), event.dropAction() };
}

} // namespace

DragAnswer dragOver(Form1 &form, const QMimeData &data)
{
    const QPoint position = form.ListView1->viewport()->rect().center();
    QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
        Qt::LeftButton, Qt::NoModifier);
    // A file manager proposes a move when the user holds Shift; the list must not take it.
    enter.setDropAction(Qt::MoveAction);
    const DragAnswer entered = send(form, enter);
    // A refused entry is returned as it stands, and no move event is sent after it.
    if (!entered.accepted)
        return entered;
    QDragMoveEvent move(position, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
        Qt::LeftButton, Qt::NoModifier);
    // The move event proposes the same move action, so the list has to refuse it on both events.
    move.setDropAction(Qt::MoveAction);
    return send(form, move);
}

DragAnswer drop(Form1 &form, const QMimeData &data)
{
    // A drop always follows the drag's entry: the application hands it to the widget that
    // took the entry.
    dragOver(form, data);
    // The drop lands at the same viewport centre that dragOver used.
    QDropEvent event(QPointF(form.ListView1->viewport()->rect().center()),
        Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setDropAction(Qt::MoveAction);
    return send(form, event);
}

QMimeData *fileDragData(const QStringList &paths)
{
    // The caller owns the returned object.
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

void touch(const QString &path)
{
    // Missing parent folders are made first, because the file is opened directly at its full path.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT_TRUE in a void helper only returns from touch, so the calling test carries on after a
    // failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

void settle()
{
    // Several passes let events that are posted while other events are being handled also run.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void FileListTest::SetUp()
{
    Form1Test::SetUp();
    // A temporary tree that could not be created stops the test here, before any test uses tree().
    ASSERT_TRUE(m_tree.isValid());
}

QString FileListTest::tree(const QString &relative) const
{
    return m_tree.filePath(relative);
}
