#include "cli/cliprompter.h"

#include "core/errorreport.h"

MessageAnswer CliPrompter::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    QString lines = text;
    if (icon == MessageIcon::Warning && title == QLatin1String("Application Error")) {
        ++m_errorReports;
        if (lines.endsWith(supportRequestText()))
            lines.chop(supportRequestText().size());
    }
    // The box's CR LF and CR CR line ends read as plain lines on a terminal.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_output += title + QStringLiteral(": ") + lines + QLatin1Char('\n');
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}
