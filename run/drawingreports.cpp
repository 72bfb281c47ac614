/*
 * Intercepts one drawing's prompts and passes every prompt except a warning titled "Application
 * Error" straight on. The first such report is forwarded and its texts and kind are kept. Later
 * ones are only counted and answered Ok without reaching the user. failureKind stores the kind for
 * the next such report, so it has to be called before message for that report to get it.
 */
#include "run/drawingreports.h"

#include "core/filename.h"

#include <utility>

DrawingReports::DrawingReports(Prompter &prompter, const QString &path, Naming naming)
    : ForwardingPrompter(prompter)
    , m_fileName(Main::GetFileName(path))
    , m_naming(naming)
{ }

MessageAnswer DrawingReports::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    if (icon != MessageIcon::Warning || title != QLatin1String("Application Error"))
        return next().message(title, text, buttons, icon);
    // The kind is read once and reset to Other, so a report with no failureKind call before it
    // counts as Other, which makes it a later failure of its own rather than a consequence.
    const FailureKind kind = std::exchange(m_pendingKind, FailureKind::Other);
    if (++m_reports > 1) {
        if (kind != FailureKind::Consequence)
            ++m_laterFailures;
        return MessageAnswer::Ok;
    }
    m_firstKind = kind;
    // A report that does not say which drawing failed is useless in a run over many.
    const QString named = text.contains(m_fileName)
        ? text
        : QLatin1Char('"') + m_fileName + QStringLiteral("\": ") + text;
    const qsizetype location = named.lastIndexOf(QStringLiteral("\r\nin "));
    m_firstReport = location < 0 ? named : named.left(location);
    const qsizetype own = text.lastIndexOf(QStringLiteral("\r\nin "));
    m_firstDescription = own < 0 ? text : text.left(own);
    return next().message(title, m_naming == Naming::NameTheDrawing ? named : text, buttons, icon);
}

void DrawingReports::failureKind(FailureKind kind)
{
    m_pendingKind = kind;
    next().failureKind(kind);
}
