/*
 * Turns a run's outcomes into the texts the window shows and saves: the details report, a CSV list
 * and a JSON Lines list. Each drawing's state comes from DrawingOutcome::state, and the totals
 * count drawings by that state, so the report, the CSV rows and the JSON summary agree. Skipped
 * drawings follow the processed ones in every format, each named as skipped with the path it
 * repeated. listPath and listFor choose a saved list's name and format from the name typed and the
 * index of the filter chosen in listFileTypes.
 */
#include "run/runresult.h"

#include "core/counted.h"
#include "core/filename.h"
#include "run/records.h"

#include <QFileInfo>
#include <QJsonObject>

namespace {

// A report's line breaks read as blanks on a line of the list.
QString oneLine(const QString &text)
{
    QString line = text;
    // CR LF is replaced first, so that it becomes one blank rather than two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString skippedReport(const SkippedDrawing &drawing)
{
    return QStringLiteral("the same drawing as ") + drawing.earlierPath;
}

} // namespace

QString DrawingOutcome::state() const
{
    // Being written decides before any report, so a saved drawing with a report still counts as
    // changed.
    if (written)
        return QStringLiteral("changed");
    return report.isEmpty() ? QStringLiteral("unchanged") : QStringLiteral("failed");
}

int RunResult::count(const QString &state) const
{
    int total = 0;
    for (const DrawingOutcome &drawing : drawings)
        total += drawing.state() == state ? 1 : 0;
    return total;
}

int RunResult::replacements() const
{
    int total = 0;
    for (const DrawingOutcome &drawing : drawings)
        total += drawing.replacements;
    return total;
}

int RunResult::followOnReports() const
{
    int total = 0;
    for (const DrawingOutcome &drawing : drawings)
        total += drawing.followOnReports;
    return total;
}

QString RunResult::details() const
{
    // state gives only these three values, so the three counts add up to the number of drawings.
    QString text = counted(int(drawings.size()), u"drawing")
        + QStringLiteral(" processed: %1 changed, %2 unchanged, %3 failed; %4 in all.\n")
              .arg(count(QStringLiteral("changed")))
              .arg(count(QStringLiteral("unchanged")))
              .arg(count(QStringLiteral("failed")))
              .arg(counted(replacements(), u"replacement"));
    if (stopped) {
        // A stop names the last drawing begun by its file name alone, or says none was begun.
        text += (drawings.empty() ? QStringLiteral("Stopped before the first drawing")
                                  : QStringLiteral("Stopped after ")
                            + Main::GetFileName(drawings.back().path))
            + QStringLiteral(" as asked; ") + counted(notBegun, u"drawing")
            + (notBegun == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
            + QStringLiteral(" not begun.\n");
    }
    // The sum over the drawings is taken once and used for both the count and the choice of "was"
    // or "were".
    if (const int followOns = followOnReports(); followOns > 0) {
        text += counted(followOns, u"follow-on report") + QStringLiteral(" of the failed drawings ")
            + (followOns == 1 ? QStringLiteral("was") : QStringLiteral("were"))
            + QStringLiteral(" counted, not shown.\n");
    }
    if (!skipped.empty()) {
        text += counted(qint64(skipped.size()), u"row")
            + (skipped.size() == 1 ? QStringLiteral(" named a drawing")
                                   : QStringLiteral(" named drawings"))
            + QStringLiteral(" processed at an earlier row, and ")
            + (skipped.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"))
            + QStringLiteral(" skipped.\n");
    }
    // A blank line parts the counts from the lines of the drawings.
    text += QLatin1Char('\n');
    for (const DrawingOutcome &drawing : drawings) {
        text += drawing.path + QStringLiteral(": ") + drawing.state();
        // Replacements are shown only for written drawings.
        if (drawing.written)
            text += QStringLiteral(", ") + counted(drawing.replacements, u"replacement");
        if (!drawing.report.isEmpty())
            text += QStringLiteral(": ") + oneLine(drawing.report);
        if (drawing.followOnReports > 0)
            text += QStringLiteral(" (and ") + counted(drawing.followOnReports, u"follow-on report")
                + QLatin1Char(')');
        for (const QString &note : drawing.notes)
            text += QStringLiteral(" (") + note + QLatin1Char(')');
        text += QLatin1Char('\n');
    }
    for (const SkippedDrawing &drawing : skipped)
        text += drawing.path + QStringLiteral(": skipped, ") + skippedReport(drawing)
            + QLatin1Char('\n');
    return text;
}

QByteArray RunResult::csv() const
{
    // The header names the five columns in the order each csvLine below writes them.
    QByteArray bytes = "file,result,replacements,report,follow_on_reports\r\n";
    for (const DrawingOutcome &drawing : drawings) {
        bytes += Records::csvLine(
            { drawing.path, drawing.state(), QString::number(drawing.replacements), drawing.report,
                QString::number(drawing.followOnReports) });
    }
    for (const SkippedDrawing &drawing : skipped) {
        // A skipped row changed nothing, so it records zero replacements and zero follow-on
        // reports.
        bytes += Records::csvLine({ drawing.path, QStringLiteral("skipped"), QStringLiteral("0"),
            skippedReport(drawing), QStringLiteral("0") });
    }
    return bytes;
}

QByteArray RunResult::jsonLines() const
{
    QByteArray bytes;
    for (const DrawingOutcome &drawing : drawings) {
        // Every record carries a "type", "drawing" here and "summary" for the last, so a reader
        // can tell them apart.
        bytes += Records::jsonLine({ { QStringLiteral("type"), QStringLiteral("drawing") },
            { QStringLiteral("path"), drawing.path }, { QStringLiteral("result"), drawing.state() },
            { QStringLiteral("replacements"), drawing.replacements },
            { QStringLiteral("written"), drawing.written },
            { QStringLiteral("report"), drawing.report },
            { QStringLiteral("follow_on_reports"), drawing.followOnReports } });
    }
    for (const SkippedDrawing &drawing : skipped) {
        bytes += Records::jsonLine({ { QStringLiteral("type"), QStringLiteral("drawing") },
            { QStringLiteral("path"), drawing.path },
            { QStringLiteral("result"), QStringLiteral("skipped") },
            { QStringLiteral("replacements"), 0 }, { QStringLiteral("written"), false },
            { QStringLiteral("report"), skippedReport(drawing) },
            { QStringLiteral("follow_on_reports"), 0 } });
    }
    QJsonObject summary { { QStringLiteral("type"), QStringLiteral("summary") },
        { QStringLiteral("drawings"), int(drawings.size()) },
        { QStringLiteral("changed"), count(QStringLiteral("changed")) },
        { QStringLiteral("unchanged"), count(QStringLiteral("unchanged")) },
        { QStringLiteral("failed"), count(QStringLiteral("failed")) },
        { QStringLiteral("replacements"), replacements() },
        { QStringLiteral("follow_on_reports"), followOnReports() },
        { QStringLiteral("stopped"), stopped }, { QStringLiteral("not_begun"), notBegun } };
    // Told only where there were any, so a list without them reads as it always did.
    if (!skipped.empty())
        summary.insert(QStringLiteral("skipped"), int(skipped.size()));
    bytes += Records::jsonLine(summary);
    return bytes;
}

QString RunResult::listFileTypes()
{
    // Description and pattern pairs joined by bars; the pairs' order makes index 0 CSV and 1 JSON
    // Lines, the fileType that listPath and listFor take.
    return QStringLiteral("CSV (*.csv)|*.csv|JSON Lines (*.jsonl)|*.jsonl");
}

QString RunResult::listPath(const QString &path, int fileType)
{
    // A leading dot starts a hidden file's name, not its extension.
    const QString name = QFileInfo(path).fileName();
    // A dot past the name's first character means it has an extension, so the path is kept:
    // "list.txt" stays. ".profile" finds its dot at 0 and with type 0 becomes ".profile.csv".
    if (name.lastIndexOf(QLatin1Char('.')) > 0)
        return path;
    switch (fileType) {
    case 0:
        return path + QStringLiteral(".csv");
    case 1:
        return path + QStringLiteral(".jsonl");
    // An unknown type, -1 included, leaves the name without an extension.
    default:
        return path;
    }
}

QByteArray RunResult::listFor(const QString &path, int fileType) const
{
    // An extension typed with the name is what the file will be opened as, whatever type the
    // dialog was left at.
    if (Records::isJsonLinesName(path))
        return jsonLines();
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return csv();
    // A name of neither kind follows the type chosen; 0, -1 or any other value gives CSV.
    return fileType == 1 ? jsonLines() : csv();
}
