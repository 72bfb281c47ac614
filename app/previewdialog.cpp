#include "app/previewdialog.h"

#include "core/counted.h"

#include "app/changepreviewmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

PreviewDialog::PreviewDialog(ChangePreview preview, const QString &title, QWidget *parent)
    : QDialog(parent)
    , model(new ChangePreviewModel(std::move(preview), this))
    , Summary(named(new QLabel(this), "Summary"))
    , ChangeList(named(new QTableView(this), "ChangeList"))
    , FailureCaption(named(new QLabel(this), "FailureCaption"))
    , Failures(named(new QPlainTextEdit(this), "Failures"))
    , ApplyButton(named(new QPushButton(QStringLiteral("Apply"), this), "ApplyButton"))
    , CancelButton(named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton"))
{
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(title + QStringLiteral(" - Preview changes"));
    setModal(true);
    resize(900, 480);

    const ChangePreview &shown = model->preview();
    Summary->setText(summaryText(shown));
    Summary->setAccessibleName(Summary->text());

    ChangeList->setModel(model);
    ChangeList->setAccessibleName(QStringLiteral("Changes"));
    ChangeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ChangeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ChangeList->setWordWrap(false);
    // Rows keep one height, so a list of any length lays out without measuring its rows.
    ChangeList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ChangeList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    ChangeList->horizontalHeader()->setStretchLastSection(true);
    const int widths[ChangePreviewModel::ColumnCount] = { 150, 90, 120, 50, 170, 170, 110 };
    for (int column = 0; column < ChangePreviewModel::ColumnCount; ++column)
        ChangeList->setColumnWidth(column, widths[column]);

    FailureCaption->setText(counted(qsizetype(shown.failures().size()), u"drawing")
        + QStringLiteral(" failed in the preview; the run reports them again:"));
    FailureCaption->setAccessibleName(FailureCaption->text());
    QStringList failures;
    for (const PreviewFailure &failure : shown.failures())
        failures << failure.path + QStringLiteral("\n") + failure.report;
    Failures->setPlainText(failures.join(QStringLiteral("\n\n")));
    Failures->setReadOnly(true);
    Failures->setAccessibleName(QStringLiteral("Failures"));
    Failures->setMaximumHeight(90);
    FailureCaption->setVisible(!shown.failures().empty());
    Failures->setVisible(!shown.failures().empty());

    ApplyButton->setAccessibleName(ApplyButton->text());
    CancelButton->setAccessibleName(CancelButton->text());
    ApplyButton->setEnabled(!shown.drawings().isEmpty());
    // Enter must not start a run by accident.
    ApplyButton->setAutoDefault(false);
    CancelButton->setDefault(true);
    connect(ApplyButton, &QPushButton::clicked, this, [this] {
        m_applied = true;
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Summary);
    layout->addWidget(ChangeList, 1);
    layout->addWidget(FailureCaption);
    layout->addWidget(Failures);
    layout->addLayout(buttons);
}

const QStringList &PreviewDialog::drawings() const
{
    return model->preview().drawingsToRun();
}

QString PreviewDialog::summaryText(const ChangePreview &preview)
{
    const QString lookedAt = counted(preview.drawingsLookedAt(), u"drawing");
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
    if (preview.binaryTexts() == 1) {
        text += QStringLiteral(" 1 text of a binary drawing holds matches; it is listed and not "
                               "changed.");
    } else if (preview.binaryTexts() > 1) {
        text += QStringLiteral(" %1 texts of binary drawings hold matches; they are listed and "
                               "not changed.")
                    .arg(preview.binaryTexts());
    }
    if (preview.stopped()) {
        text += QStringLiteral(" The preview was stopped as asked: ")
            + counted(preview.notLookedAt(), u"drawing")
            + (preview.notLookedAt() == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
            + QStringLiteral(" not looked at, and Apply leaves them as they are.");
    }
    return text;
}
