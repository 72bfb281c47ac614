/*
 * Wraps another prompter while one drawing is processed. Every prompt goes straight through except
 * warning messages titled "Application Error": only the first of those reaches the wrapped
 * prompter, with the drawing's file name put in front when its text lacks it. Later ones are
 * counted and answered Ok without being shown. The first report's text, cut before its location,
 * is kept for firstReport.
 */
#include "engine/drawingreports.h"

#include "engine/filename.h"

DrawingReports::DrawingReports(Prompter &prompter, const QString &path)
    : m_prompter(prompter)
    , m_fileName(Main::GetFileName(path))
{ }

MessageAnswer DrawingReports::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    // Both the warning icon and the exact title are required; any other message passes through and
    // is not counted.
    if (icon != MessageIcon::Warning || title != QLatin1String("Application Error"))
        return m_prompter.message(title, text, buttons, icon);
    // The count includes the shown report, so the second and every later one return Ok without
    // prompting.
    if (++m_reports > 1)
        return MessageAnswer::Ok;
    // A report that does not say which drawing failed is useless in a run over many.
    const QString named = text.contains(m_fileName)
        ? text
        : QLatin1Char('"') + m_fileName + QStringLiteral("\": ") + text;
    // The last "\r\nin " starts the location; for example "\"a.vsdx\": X\r\nin Y" is kept as
    // "\"a.vsdx\": X", while the user still sees it whole.
    const qsizetype location = named.lastIndexOf(QStringLiteral("\r\nin "));
    m_firstReport = location < 0 ? named : named.left(location);
    return m_prompter.message(title, named, buttons, icon);
}

MessageAnswer DrawingReports::noticeWithDetails(
    const QString &title, const QString &text, const QString &details)
{
    // Notices with details are forwarded and never counted, whatever their title.
    return m_prompter.noticeWithDetails(title, text, details);
}

QString DrawingReports::input(const QString &title, const QString &prompt, const QString &proposed)
{
    return m_prompter.input(title, prompt, proposed);
}

QStringList DrawingReports::openFiles(
    const QString &title, const QString &folder, const QString &filter)
{
    return m_prompter.openFiles(title, folder, filter);
}

QString DrawingReports::openFile(const QString &title, const QString &folder, const QString &filter)
{
    return m_prompter.openFile(title, folder, filter);
}

QString DrawingReports::saveFile(const QString &title, const QString &folder, const QString &filter)
{
    return m_prompter.saveFile(title, folder, filter);
}

QString DrawingReports::browseFolder(const QString &title, const QString &startFolder)
{
    return m_prompter.browseFolder(title, startFolder);
}

void DrawingReports::showModal(QObject &window)
{
    m_prompter.showModal(window);
}

void DrawingReports::openExternal(const QString &target)
{
    m_prompter.openExternal(target);
}
