/*
 * Shows a preview's proposed text changes in a modal dialog where the user ticks the ones to make.
 * ChangePreviewModel holds the preview as drawing rows with their text rows below. A
 * case-insensitive filter proxy sits between the model and the tree view, so every index from the
 * view is mapped back to the model before it is used. Moving the current row fills the details
 * pane with the text before and after, its changed characters marked. Space, the tick buttons and
 * the checkboxes change the ticks, and each change re-checks whether Apply is enabled.
 */
#include "app/previewdialog.h"

#include "core/counted.h"
#include "core/failure.h"
#include "core/prompter.h"

#include "app/changemarksdelegate.h"
#include "app/changepreviewmodel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands the widget back, so each control can be made and named in the
// initializer list.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString htmlText(const QString &text)
{
    QString html = text.toHtmlEscaped();
    // "\r\n" is replaced before the lone characters, so that the pair becomes one break and not
    // two.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return html;
}

// One side of a change: the shared text plain, the changed characters marked.
QString markedHtml(
    const ChangeMarks::Pieces &pieces, ChangeMarks::Piece::Kind changed, const QString &markStyle)
{
    QString html;
    for (const ChangeMarks::Piece &piece : pieces) {
        // Pieces of the other kind are left out: the before side shows Same and Removed pieces,
        // and the after side shows Same and Added pieces.
        if (piece.kind == ChangeMarks::Piece::Same)
            html += htmlText(piece.text);
        else if (piece.kind == changed)
            html += QStringLiteral("<span style=\"%1\">%2</span>")
                        .arg(markStyle, htmlText(piece.text));
    }
    return html;
}

} // namespace

PreviewDialog::PreviewDialog(
    ChangePreview preview, const QString &title, Prompter &prompter, QWidget *parent)
    : QDialog(parent)
    , model(new ChangePreviewModel(std::move(preview), this))
    , shownChanges(new QSortFilterProxyModel(this))
    , Summary(named(new QLabel(this), "Summary"))
    , Matching(named(new QLabel(this), "Matching"))
    , Filter(named(new QLineEdit(this), "Filter"))
    , TickAllButton(named(new QPushButton(QStringLiteral("Tick All"), this), "TickAllButton"))
    , UntickAllButton(named(new QPushButton(QStringLiteral("Untick All"), this), "UntickAllButton"))
    , OpenDrawingButton(
          named(new QPushButton(QStringLiteral("Open Drawing"), this), "OpenDrawingButton"))
    , ShowInFolderButton(
          named(new QPushButton(QStringLiteral("Show in Folder"), this), "ShowInFolderButton"))
    , ChangeList(named(new QTreeView(this), "ChangeList"))
    , Details(named(new QTextEdit(this), "Details"))
    , FailureCaption(named(new QLabel(this), "FailureCaption"))
    , Failures(named(new QPlainTextEdit(this), "Failures"))
    , ApplyButton(named(new QPushButton(QStringLiteral("Apply"), this), "ApplyButton"))
    , CancelButton(named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton"))
    , OpenDrawingAction(new QAction(QStringLiteral("Open Drawing"), this))
    , ShowInFolderAction(new QAction(QStringLiteral("Show in Folder"), this))
    , m_prompter(prompter)
    , m_title(title)
{
    // The caption is the caller's title with " - Preview changes" after it.
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(title + QStringLiteral(" - Preview changes"));
    setModal(true);
    resize(1000, 600);

    const ChangePreview &shown = model->preview();
    Summary->setText(summaryText(shown));
    Summary->setAccessibleName(Summary->text());
    Summary->setWordWrap(true);
    // Stays hidden until showMatching is given a non-empty text.
    Matching->setVisible(false);

    Filter->setPlaceholderText(QStringLiteral("Filter"));
    Filter->setAccessibleName(QStringLiteral("Filter"));
    Filter->setClearButtonEnabled(true);
    connect(Filter, &QLineEdit::textChanged, this, &PreviewDialog::filterChanged);

    // A filter key column of -1 makes the filter test every column. Sorting and filtering read the
    // model's own sort and filter roles, not the shown text.
    shownChanges->setSourceModel(model);
    shownChanges->setSortRole(ChangePreviewModel::SortRole);
    shownChanges->setFilterRole(ChangePreviewModel::FilterRole);
    shownChanges->setFilterKeyColumn(-1);
    shownChanges->setFilterCaseSensitivity(Qt::CaseInsensitive);
    shownChanges->setSortCaseSensitivity(Qt::CaseInsensitive);
    // A drawing stays while any of its texts matches, and a drawing that matches keeps all.
    shownChanges->setRecursiveFilteringEnabled(true);
    shownChanges->setAutoAcceptChildRows(true);

    ChangeList->setModel(shownChanges);
    // Only the Change column is drawn by the delegate; the other columns are drawn as plain text.
    ChangeList->setItemDelegateForColumn(
        ChangePreviewModel::Change, new ChangeMarksDelegate(ChangeList));
    ChangeList->setAccessibleName(QStringLiteral("Changes"));
    ChangeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ChangeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ChangeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChangeList->setWordWrap(false);
    // Folders differ at their ends; the middle of a long path is what can go.
    ChangeList->setTextElideMode(Qt::ElideMiddle);
    ChangeList->setAllColumnsShowFocus(true);
    // Rows keep one height, so a list of any length lays out without measuring its rows.
    ChangeList->setUniformRowHeights(true);
    // The order they were found in until a column is clicked.
    ChangeList->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ChangeList->setSortingEnabled(true);
    ChangeList->header()->setStretchLastSection(true);
    // The array is sized by ColumnCount, and the loop relies on that size, so a column added to
    // the model needs a width here.
    const int widths[ChangePreviewModel::ColumnCount] = { 230, 130, 70, 110, 70, 290, 100 };
    for (int column = 0; column < ChangePreviewModel::ColumnCount; ++column)
        ChangeList->setColumnWidth(column, widths[column]);
    // Drawing rows start open so their texts are visible.
    ChangeList->expandAll();
    // The filter takes Space from the list so it can tick the whole selection; see eventFilter.
    ChangeList->installEventFilter(this);
    // The two actions form the list's right-click menu.
    ChangeList->setContextMenuPolicy(Qt::ActionsContextMenu);
    ChangeList->addAction(OpenDrawingAction);
    ChangeList->addAction(ShowInFolderAction);
    // Only a change of current row updates the details; selecting more rows does not.
    connect(ChangeList->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &PreviewDialog::showDetails);

    Details->setReadOnly(true);
    Details->setAccessibleName(QStringLiteral("Details"));
    Details->setMaximumHeight(150);

    connect(TickAllButton, &QPushButton::clicked, this, [this] { model->setAllTicked(true); });
    connect(UntickAllButton, &QPushButton::clicked, this, [this] { model->setAllTicked(false); });
    connect(OpenDrawingAction, &QAction::triggered, this, [this] { openCurrent(false); });
    connect(ShowInFolderAction, &QAction::triggered, this, [this] { openCurrent(true); });
    // The buttons trigger the same actions as the menu, so both paths end in openCurrent.
    connect(OpenDrawingButton, &QPushButton::clicked, OpenDrawingAction, &QAction::trigger);
    connect(ShowInFolderButton, &QPushButton::clicked, ShowInFolderAction, &QAction::trigger);

    FailureCaption->setText(counted(qsizetype(shown.failures().size()), u"drawing")
        + QStringLiteral(" failed in the preview; Apply leaves them as they are and lists them "
                         "again in its result:"));
    FailureCaption->setAccessibleName(FailureCaption->text());
    QStringList failures;
    // Each failure is its path on one line with its report below it, and a blank line separates
    // failures.
    for (const PreviewFailure &failure : shown.failures())
        failures << failure.path + QStringLiteral("\n") + failure.report;
    Failures->setPlainText(failures.join(QStringLiteral("\n\n")));
    Failures->setReadOnly(true);
    Failures->setAccessibleName(QStringLiteral("Failures"));
    Failures->setMaximumHeight(90);
    // With no failures, the caption and the box both stay hidden.
    FailureCaption->setVisible(!shown.failures().empty());
    Failures->setVisible(!shown.failures().empty());

    for (QPushButton *button : { TickAllButton, UntickAllButton, OpenDrawingButton,
             ShowInFolderButton, ApplyButton, CancelButton }) {
        button->setAccessibleName(button->text());
        // No button becomes the default by taking focus, so the Cancel set below stays the only
        // default.
        button->setAutoDefault(false);
    }
    // Apply makes the ticked changes only: with none ticked there is nothing to apply.
    ApplyButton->setEnabled(model->tickedCount() > 0);
    // Any data change, a tick included, re-counts the ticked changes and so enables or disables
    // Apply.
    connect(model, &QAbstractItemModel::dataChanged, ApplyButton,
        [this] { ApplyButton->setEnabled(model->tickedCount() > 0); });
    // Enter must not start a run by accident.
    CancelButton->setDefault(true);
    connect(ApplyButton, &QPushButton::clicked, this, [this] {
        // Set before accept, so it is already true once the dialog has closed through Apply.
        m_applied = true;
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The filter takes the spare width of its row, and the Apply and Cancel buttons are pushed to
    // the right.
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(Filter, 1);
    listButtons->addWidget(TickAllButton);
    listButtons->addWidget(UntickAllButton);
    listButtons->addWidget(OpenDrawingButton);
    listButtons->addWidget(ShowInFolderButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(Matching);
    layout->addLayout(listButtons);
    layout->addWidget(ChangeList, 1);
    layout->addWidget(Details);
    layout->addWidget(FailureCaption);
    layout->addWidget(Failures);
    layout->addLayout(buttons);

    // The first text is the current row, so that its details show at once.
    const QModelIndex first = shownChanges->index(0, 0, shownChanges->index(0, 0));
    if (first.isValid())
        ChangeList->setCurrentIndex(first);
}

const QStringList &PreviewDialog::drawings() const
{
    // The drawings the preview marked to run, read from the model's preview.
    return model->preview().drawingsToRun();
}

std::vector<ChangeRow> PreviewDialog::approvedRows() const
{
    return model->approvedRows();
}

void PreviewDialog::showMatching(const QString &text)
{
    Matching->setText(text);
    Matching->setAccessibleName(text);
    Matching->setVisible(!text.isEmpty());
}

QModelIndexList PreviewDialog::selectedRows() const
{
    QModelIndexList rows;
    // The selection holds proxy indexes; each is mapped to the model so it can be checked and set
    // there.
    for (const QModelIndex &shownRow : ChangeList->selectionModel()->selectedRows())
        rows << shownChanges->mapToSource(shownRow);
    return rows;
}

// When every checkable selected row is ticked, all are unticked; otherwise all are ticked. With
// three selected rows, two of them ticked, all three end up ticked.
void PreviewDialog::toggleSelected()
{
    const QModelIndexList rows = selectedRows();
    bool allTicked = true;
    for (const QModelIndex &row : rows) {
        if ((model->flags(row) & Qt::ItemIsUserCheckable)
            && row.data(Qt::CheckStateRole).toInt() != Qt::Checked)
            allTicked = false;
    }
    for (const QModelIndex &row : rows)
        model->setData(row, allTicked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool PreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps Space from the view's own handling, so it toggles only through
    // toggleSelected.
    if (watched == ChangeList && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        toggleSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PreviewDialog::showDetails()
{
    const QModelIndex current = shownChanges->mapToSource(ChangeList->currentIndex());
    // A change row gives its details. Any other row, a drawing row for instance, shows the text
    // model->drawing gives for it.
    if (const ChangeRow *row = model->change(current))
        Details->setHtml(detailsHtml(*row, palette()));
    else
        Details->setPlainText(model->drawing(current));
}

QString PreviewDialog::detailsHtml(const ChangeRow &row, const QPalette &palette)
{
    const ChangeMarks::Pieces pieces = ChangeMarks::compare(row.before, row.after);
    // The marks use the palette's highlight colours, so they follow the current style; removed
    // text is also struck through.
    const QString highlight = palette.color(QPalette::Highlight).name();
    const QString highlightedText = palette.color(QPalette::HighlightedText).name();
    const QString removed
        = QStringLiteral("background-color:%1;color:%2;text-decoration:line-through")
              .arg(highlight, highlightedText);
    const QString added
        = QStringLiteral("background-color:%1;color:%2").arg(highlight, highlightedText);
    // Page "P1", shape "Box", place "Shape data" and cell "Prop.Name" give "P1, Box, Shape data:
    // Prop.Name". Without a shape name its part and comma are left out, and without a cell only
    // the place is shown.
    QString where = row.page;
    if (!row.shapeName.isEmpty())
        where += QStringLiteral(", ") + row.shapeName;
    where += QStringLiteral(", ")
        + (row.cell.isEmpty() ? row.place : row.place + QStringLiteral(": ") + row.cell);
    // The file and the location are escaped. The two marked sides are already HTML, built piece by
    // piece with htmlText.
    return QStringLiteral("<p>%1<br>%2</p><p><b>Before:</b><br>%3</p><p><b>After:</b><br>%4</p>")
        .arg(htmlText(row.file), htmlText(where),
            markedHtml(pieces, ChangeMarks::Piece::Removed, removed),
            markedHtml(pieces, ChangeMarks::Piece::Added, added));
}

void PreviewDialog::filterChanged(const QString &text)
{
    // The filter matches a fixed string, not a pattern. Case is ignored, as set in the
    // constructor.
    shownChanges->setFilterFixedString(text);
    // The view is expanded again after filtering, so the drawings that stay show their texts.
    ChangeList->expandAll();
}

void PreviewDialog::openCurrent(bool folder)
{
    const QString path = model->drawing(shownChanges->mapToSource(ChangeList->currentIndex()));
    // An empty path means the current row gives no drawing, and then nothing is opened.
    if (path.isEmpty())
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    try {
        // For a folder, the path is cut after its last slash: "/a/b/c.vsdx" opens "/a/b/". A
        // failure to open is shown as a warning under the dialog's title.
        m_prompter.openExternal(folder ? path.left(slash + 1) : path);
    } catch (const Failure &failure) {
        m_prompter.message(
            m_title, failure.description(), MessageButtons::Ok, MessageIcon::Warning);
    }
}

QString PreviewDialog::summaryText(const ChangePreview &preview)
{
    const QString lookedAt = counted(preview.drawingsLookedAt(), u"drawing");
    // Binary texts are listed but never changed, so they are not counted: 5 changes with 1 binary
    // text give 4.
    const qsizetype changed = qsizetype(preview.changes().size()) - preview.binaryTexts();
    QString text;
    if (changed == 0) {
        text = QStringLiteral("Nothing would change in the %1 looked at.").arg(lookedAt);
    } else if (preview.drawings().size() == preview.drawingsLookedAt()) {
        text = QStringLiteral("%1 would change in %2.").arg(counted(changed, u"text"), lookedAt);
    } else {
        text = QStringLiteral("%1 would change in %2 of the %3 looked at.")
                   .arg(counted(changed, u"text"))
                   .arg(preview.drawings().size())
                   .arg(lookedAt);
    }
    // One binary text and several get separate sentences so each reads with the right number.
    if (preview.binaryTexts() == 1) {
        text += QStringLiteral(" 1 text of a binary drawing holds matches; it is listed and not "
                               "changed.");
    } else if (preview.binaryTexts() > 1) {
        text += QStringLiteral(" %1 texts of binary drawings hold matches; they are listed and "
                               "not changed.")
                    .arg(preview.binaryTexts());
    }
    if (preview.stopped()) {
        // A stopped preview also says how many drawings were not looked at, using "was" for one
        // and "were" for more.
        text += QStringLiteral(" The preview was stopped as asked: ")
            + counted(preview.notLookedAt(), u"drawing")
            + (preview.notLookedAt() == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
            + QStringLiteral(" not looked at, and Apply leaves them as they are.");
    }
    return text;
}
