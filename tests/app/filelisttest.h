#pragma once

#include "form1test.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class QMimeData;

// The texts of the file list's rows, in order.
QStringList rowTexts(const Form1 &form);
// Appends rows as the adding commands do.
void addRows(Form1 &form, const QStringList &paths);

// The centre of a row (from 1) in the list's viewport.
QPoint rowCentre(const Form1 &form, int row);
// The first row (from 1) the list shows at its top; 0 when it shows none.
int topVisibleRow(const Form1 &form);
// True when the whole row (from 1) lies inside the list's viewport.
bool rowFullyVisible(const Form1 &form, int row);
// The row (from 1) the list has selected; 0 for none.
int selectedRow(const Form1 &form);

// The mouse on the list's rows, as the window system delivers it: press, moves with the
// button held, release.
void pressAt(Form1 &form, QPoint position);
void moveHeldTo(Form1 &form, QPoint position);
void releaseAt(Form1 &form, QPoint position);
// A click on a row: press and release over its centre.
void clickRow(Form1 &form, int row);
// A double-click as the window system delivers it: press, release, double-click, release.
void doubleClickAt(Form1 &form, QPoint position);

// Moves the window so that the centre of the row (from 1) lies at this screen row.
void placeRowAtScreenY(Form1 &form, int row, int screenY);

// Drag events over the list as a file manager sends them; each returns the event's answer.
struct DragAnswer
{
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};
DragAnswer dragOver(Form1 &form, const QMimeData &data);
// The drag enters and moves over the list, then drops.
DragAnswer drop(Form1 &form, const QMimeData &data);
// Dragged data holding these local paths, as a file manager offers them.
QMimeData *fileDragData(const QStringList &paths);

// Creates an empty file, and its folders.
void touch(const QString &path);
// Lets queued window work run (a drop's scan runs after the drop is answered).
void settle();

// A list test: the window over a temporary program folder and a temporary tree of files.
class FileListTest : public Form1Test
{
protected:
    void SetUp() override;
    // A path in the temporary tree.
    QString tree(const QString &relative) const;
    QTemporaryDir m_tree;
};
