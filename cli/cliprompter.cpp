#include "cli/cliprompter.h"

#include "core/errorreport.h"

CliPrompter::CliPrompter(Reports reports)
    : m_reports(reports)
{ }

QString CliPrompter::output() const
{
    const int followOns = m_errorReports - 1;
    if (m_reports == Reports::All || followOns < 1)
        return m_output;
    return m_output
        + QStringLiteral("  and %1 follow-on report%2 of the same drawing\n")
              .arg(followOns)
              .arg(followOns == 1 ? QString() : QStringLiteral("s"));
}

MessageAnswer CliPrompter::message(
    const QString &title, const QString &text, MessageButtons buttons, MessageIcon icon)
{
    QString lines = text;
    if (icon == MessageIcon::Warning && title == QLatin1String("Application Error")) {
        ++m_errorReports;
        if (m_reports == Reports::FirstInFull && m_errorReports > 1)
            return MessageAnswer::Ok;
        if (lines.endsWith(supportRequestText()))
            lines.chop(supportRequestText().size());
    }
    // The box's CR LF and CR CR line ends read as plain lines on a terminal.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_output += title + QStringLiteral(": ") + lines + QLatin1Char('\n');
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
}

QString CliPrompter::input(const QString &, const QString &, const QString &)
{
    return {};
}

QStringList CliPrompter::openFiles(const QString &, const QString &, const QString &)
{
    return {};
}

QString CliPrompter::openFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString CliPrompter::saveFile(const QString &, const QString &, const QString &)
{
    return {};
}

QString CliPrompter::browseFolder(const QString &, const QString &)
{
    return {};
}

void CliPrompter::showModal(QObject &) { }

void CliPrompter::openExternal(const QString &) { }
