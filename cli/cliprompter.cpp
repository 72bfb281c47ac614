/*
 * Stands in for message boxes in a command-line run: each message becomes lines after the
 * program's name in output(), "Application Error" warnings shrink to their description and are
 * only counted, and any other message also goes to notices().
 */
#include "cli/cliprompter.h"

QString CliPrompter::reportDescription(const QString &text)
{
    // The last CR LF "in " marks the cut, so "x\r\nin y" gives "x", and a text without it stays
    // whole.
    const qsizetype location = text.lastIndexOf(QStringLiteral("\r\nin "));
    return location < 0 ? text : text.left(location);
}

MessageAnswer CliPrompter::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    const bool report = icon == MessageIcon::Warning && title == QLatin1String("Application Error");
    QString lines = report ? reportDescription(text) : title + QStringLiteral(": ") + text;
    // The box's CR LF and CR CR line ends read as plain lines on a terminal.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString told = QStringLiteral("brimwell-cli: ") + lines + QLatin1Char('\n');
    m_output += told;
    if (report)
        ++m_errorReports;
    else
        m_notices += told;
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}
