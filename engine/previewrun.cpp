/*
 * Runs the replacement procedures over every listed drawing without saving, and collects each
 * drawing's changes and first warning into a ChangePreview. collect walks the input rows, keeps
 * the progress display up to date and previews each distinct file once, skipping rows that cannot
 * be read. previewDrawing runs the single-pair or sets procedure with a prompter that answers
 * every dialog at once and keeps only the first warning text. That text goes to the preview with
 * the drawing's changes, so one failing drawing does not stop the others.
 */
#include "engine/previewrun.h"

#include "core/errorreport.h"
#include "core/failure.h"
#include "core/prompter.h"
#include "engine/filename.h"
#include "engine/replacerun.h"
#include "engine/replacerundisplay.h"
#include "engine/replaceruninputs.h"
#include "engine/visio1.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

namespace {

// Keeps a drawing's first report instead of showing it: the reports after it are the same
// failure's follow-ons. Questions are answered No and dialogs are cancelled.
class FirstReportPrompter final : public Prompter
{
public:
    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override
    {
        // Only the first warning is kept; messages with any other icon are just answered.
        if (icon == MessageIcon::Warning && m_report.isEmpty()) {
            m_report = text;
            // The support request line and mixed line endings are stripped, leaving the failure's
            // own words on plain "\n" lines.
            if (m_report.endsWith(supportRequestText()))
                m_report.chop(supportRequestText().size());
            m_report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            m_report.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            m_report = m_report.trimmed();
            // "Application Error" is the title used for failures thrown out of the procedure; any
            // other title becomes the report's prefix.
            if (title != QLatin1String("Application Error"))
                m_report.prepend(title + QStringLiteral(": "));
        }
        // Every Yes/No question is answered No, and every other button set gets Ok.
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    QString input(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString browseFolder(const QString &, const QString &) override { return {}; }
    void showModal(QObject &) override { }
    void openExternal(const QString &) override { }

    const QString &report() const { return m_report; }

private:
    QString m_report;
};

// The same file under two spellings is one drawing.
QString identity(const QString &path)
{
    // A file that cannot be resolved has no canonical path; its path as written then stands for
    // it.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

PreviewRun::PreviewRun(ReplaceRunInputs &inputs, ReplaceRunDisplay &display,
    Automation::ApplicationFactory &factory, Waiter &waiter)
    : m_inputs(inputs)
    , m_display(display)
    , m_factory(factory)
    , m_waiter(waiter)
{ }

void PreviewRun::previewDrawing(const QString &path, const ReplaceRunInputs &inputs,
    Automation::ApplicationFactory &factory, Waiter &waiter, ChangePreview &preview)
{
    FirstReportPrompter prompter;
    // Match Case is read from the window each time a procedure asks for it, not once per drawing.
    const DocumentContext context { factory, prompter, waiter, [&inputs] {
                                       return inputs.matchCase();
                                   } };
    ChangeCollector changes;
    DocumentOptions options;
    // With saving off, the procedure goes through the save without writing, so faults that would
    // stop the save still show up.
    options.save = false;
    options.observer = &changes;
    try {
        // Tab 1 applies the listed sets; any other tab applies the single find/replace pair.
        if (inputs.selectedTab() == 1)
            Visio1::ReplaceByFileXYCombo(path, inputs.sets(), context, options);
        else
            Visio1::ReplaceByFileXY(
                path, inputs.findText(), inputs.replaceText(), context, options);
    } catch (const Failure &failure) {
        // The procedures report their own failures; only reading the window can throw here.
        prompter.message(QStringLiteral("Application Error"), failure.description(),
            MessageButtons::Ok, MessageIcon::Warning);
    }
    // Every drawing is added, even one that failed, with its collected rows and the report, which
    // is empty when no warning came.
    preview.addDrawing(path, std::move(changes.rows), prompter.report());
}

std::optional<ChangePreview> PreviewRun::collect()
{
    // processEvents below can start collect again; a second call while one is running returns
    // nothing.
    if (m_running)
        return std::nullopt;
    m_running = true;
    // The guard clears the flag on every return, the early ones included.
    const auto running = qScopeGuard([this] { m_running = false; });
    ChangePreview preview;
    QSet<QString> seen;
    const int count = m_inputs.rowCount();
    m_display.setBusyPointer(true);
    const auto reset = [this] {
        m_display.setBusyPointer(false);
        m_display.setProgressValue(0);
        m_display.setProgressText(QStringLiteral("Progress Bar"));
    };
    for (int row = 1; row <= count; ++row) {
        std::optional<QString> path;
        try {
            path = m_inputs.rowText(row);
        } catch (const Failure &) {
            // A row that cannot be read is skipped, as the run skips it.
        }
        if (!path)
            continue;
        m_display.setProgressValue(ReplaceRun::progressPercent(row, count));
        m_display.setProgressText(QStringLiteral("Processing: ") + Main::GetFileName(*path));
        // Lets the display repaint and lets the user end the program between drawings.
        m_display.processEvents();
        if (m_inputs.programEnding())
            return std::nullopt;
        // A file listed twice is previewed only once, although its row still moves the progress
        // bar.
        if (!seen.contains(identity(*path))) {
            seen.insert(identity(*path));
            previewDrawing(*path, m_inputs, m_factory, m_waiter, preview);
        }
    }
    reset();
    return preview;
}
