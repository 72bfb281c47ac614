/*
 * Runs libvisio's command-line tools on a drawing and turns what they print into strings and lists
 * a test can compare. output starts a tool with the path as its only argument and returns its
 * standard output only when it ends normally, with code 0, within a minute. The helpers that read
 * a drawing add a test failure when output gives nothing, then go on with an empty string, so the
 * test continues and sees empty results.
 */
#include "independentreader.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace IndependentReader {

std::optional<QString> output(const QString &tool, const QString &path)
{
    QProcess process;
    process.start(tool, { path });
    // A timeout, a crash and a nonzero exit code all give nullopt; standard error is never read.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString text(const QString &path)
{
    const std::optional<QString> shown = output(QStringLiteral("vsd2text"), path);
    if (!shown)
        ADD_FAILURE() << "vsd2text could not read " << path.toStdString();
    return shown.value_or(QString());
}

QStringList textLines(const QString &path)
{
    // Blank lines are dropped, so a failed read gives an empty list.
    return text(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList formattedRuns(const QString &xhtml)
{
    // Group 1 is the span's attribute text, compared as raw text: the same formatting with its
    // attributes in another order counts as a different run.
    static const QRegularExpression span(QStringLiteral("<svg:tspan([^>]*)>([^<]*)</svg:tspan>"));
    static const QRegularExpression space(QStringLiteral("\\s"));
    QStringList runs;
    QString format;
    for (auto it = span.globalMatch(xhtml); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString text = match.captured(2).remove(space);
        // Only the run just before can grow. Spans A "Main ", A "pump", B "x", A "y" give
        // "A|Mainpump", "B|x", "A|y".
        if (!runs.isEmpty() && match.captured(1) == format) {
            runs.last() += text;
            continue;
        }
        format = match.captured(1);
        runs << format + QLatin1Char('|') + text;
    }
    return runs;
}

QStringList formattedRunsOf(const QString &path)
{
    const std::optional<QString> xhtml = output(QStringLiteral("vsd2xhtml"), path);
    if (!xhtml)
        ADD_FAILURE() << "vsd2xhtml could not read " << path.toStdString();
    return formattedRuns(xhtml.value_or(QString()));
}

QStringList pageNames(const QString &path)
{
    const std::optional<QString> raw = output(QStringLiteral("vsd2raw"), path);
    if (!raw)
        ADD_FAILURE() << "vsd2raw could not read " << path.toStdString();
    // The lazy capture ends each name at the first ", svg:" that follows it.
    static const QRegularExpression page(QStringLiteral("startPage\\(draw:name: (.*?), svg:"));
    QStringList names;
    for (auto it = page.globalMatch(raw.value_or(QString())); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace IndependentReader
