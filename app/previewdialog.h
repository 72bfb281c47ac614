#pragma once

#include "run/changepreview.h"

#include <QDialog>

class ChangePreviewModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// The changes a run would make, shown before any drawing is touched: "Apply" goes on with the
// run on the drawings listed, "Cancel" leaves every drawing as it is.
class PreviewDialog final : public QDialog
{
    Q_OBJECT

public:
    PreviewDialog(ChangePreview preview, const QString &title, QWidget *parent = nullptr);

    // True once Apply was pressed.
    bool applied() const { return m_applied; }
    // The drawings a run after the preview works on: those with changes listed, and those
    // that failed, which it tries again.
    const QStringList &drawings() const;

    ChangePreviewModel *const model;
    QLabel *const Summary;
    QTableView *const ChangeList;
    QLabel *const FailureCaption;
    QPlainTextEdit *const Failures;
    QPushButton *const ApplyButton;
    QPushButton *const CancelButton;

    // The line above the list: how many texts would change in how many drawings.
    static QString summaryText(const ChangePreview &preview);

private:
    bool m_applied = false;
};
