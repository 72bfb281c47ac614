#pragma once

#include "run/changepreview.h"

#include <QDialog>
#include <QModelIndexList>

#include <vector>

class ChangePreviewModel;
class Prompter;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTextEdit;
class QTreeView;

// The changes a run would make, shown before any drawing is touched: each drawing with its
// changed texts in context, each text with a tick box. "Apply" goes on with the run on the
// drawings listed, "Cancel" leaves every drawing as it is.
class PreviewDialog final : public QDialog
{
    Q_OBJECT

public:
    // prompter opens a drawing or its folder with the desktop's program.
    PreviewDialog(
        ChangePreview preview, const QString &title, Prompter &prompter, QWidget *parent = nullptr);

    // True once Apply was pressed.
    bool applied() const { return m_applied; }
    // The drawings a run after the preview works on: those with changes listed, and those
    // that failed, which its result lists again as not tried.
    const QStringList &drawings() const;
    // The texts left ticked: those Apply may change.
    std::vector<ChangeRow> approvedRows() const;
    // Shows how the texts were matched and where, under the summary; nothing when empty.
    void showMatching(const QString &text);

    ChangePreviewModel *const model;
    // What the list shows: the model sorted and filtered.
    QSortFilterProxyModel *const shownChanges;
    QLabel *const Summary;
    QLabel *const Matching;
    QLineEdit *const Filter;
    QPushButton *const TickAllButton;
    QPushButton *const UntickAllButton;
    QPushButton *const OpenDrawingButton;
    QPushButton *const ShowInFolderButton;
    QTreeView *const ChangeList;
    QTextEdit *const Details;
    QLabel *const FailureCaption;
    QPlainTextEdit *const Failures;
    QPushButton *const ApplyButton;
    QPushButton *const CancelButton;
    // The same commands on the list's context menu.
    QAction *const OpenDrawingAction;
    QAction *const ShowInFolderAction;

    // The line above the list: how many texts would change in how many drawings.
    static QString summaryText(const ChangePreview &preview);
    // The details of a row: the drawing, where the text is, and the whole texts before and
    // after with the changed characters marked, as rich text coloured from palette.
    static QString detailsHtml(const ChangeRow &row, const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rows selected in the list, as rows of the model.
    QModelIndexList selectedRows() const;
    // Ticks the selected rows, or unticks them when all are ticked.
    void toggleSelected();
    void showDetails();
    void filterChanged(const QString &text);
    // The drawing of the current row, opened or shown in its folder.
    void openCurrent(bool folder);

    Prompter &m_prompter;
    QString m_title;
    bool m_applied = false;
};
