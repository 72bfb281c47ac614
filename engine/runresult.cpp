/*
 * Builds the end-of-run summaries from the recorded outcomes: state() classifies each drawing, the
 * totals are sums over drawings, and details(), csv() and jsonLines() render the same list as text
 * for the window, as CSV or as JSON Lines; listFor() picks between the last two by the file name's
 * extension.
 */
#include "engine/runresult.h"

#include "engine/filename.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Appends "s" for every count but 1: counted(1, "drawing") is "1 drawing", counted(0, "drawing")
// is "0 drawings".
QString counted(int count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word
        + (count == 1 ? QString() : QStringLiteral("s"));
}

// Quotes a field only when it holds a comma, a quote, CR or LF, doubling inner quotes: a"b becomes
// "a""b".
QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n')
        && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QByteArray jsonLine(const QJsonObject &object)
{
    // One compact record per line, so each drawing is one line of JSON Lines.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A report's line breaks read as blanks on a line of the list.
QString oneLine(const QString &text)
{
    QString line = text;
    // CR LF goes first so a Windows line break becomes one blank, not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace

QString DrawingOutcome::state() const
{
    // An unwritten drawing is unchanged only when it has no report at all.
    if (written)
        return QStringLiteral("changed");
    return report.isEmpty() ? QStringLiteral("unchanged") : QStringLiteral("failed");
}

// Counts by comparing state() strings, so only "changed", "unchanged" and "failed" give non-zero
// totals.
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
    // First line, e.g. "3 drawings processed: 1 changed, 1 unchanged, 1 failed; 5 replacements in
    // all."
    QString text = counted(int(drawings.size()), QStringLiteral("drawing"))
        + QStringLiteral(" processed: %1 changed, %2 unchanged, %3 failed; %4 in all.\n")
              .arg(count(QStringLiteral("changed")))
              .arg(count(QStringLiteral("unchanged")))
              .arg(count(QStringLiteral("failed")))
              .arg(counted(replacements(), QStringLiteral("replacement")));
    if (stopped) {
        // Names the file of the last processed drawing, or says none was begun when there are no
        // outcomes.
        text += (drawings.empty() ? QStringLiteral("Stopped before the first drawing")
                                  : QStringLiteral("Stopped after ")
                            + Main::GetFileName(drawings.back().path))
            + QStringLiteral(" as asked; ") + counted(notBegun, QStringLiteral("drawing"))
            + (notBegun == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
            + QStringLiteral(" not begun.\n");
    }
    if (const int followOns = followOnReports(); followOns > 0) {
        text += counted(followOns, QStringLiteral("follow-on report"))
            + QStringLiteral(" of the failed drawings ")
            + (followOns == 1 ? QStringLiteral("was") : QStringLiteral("were"))
            + QStringLiteral(" counted, not shown.\n");
    }
    // A blank line separates the totals from the per-drawing lines.
    text += QLatin1Char('\n');
    for (const DrawingOutcome &drawing : drawings) {
        text += drawing.path + QStringLiteral(": ") + drawing.state();
        // The replacement count is shown only for written drawings; unwritten ones show just their
        // state and report.
        if (drawing.written)
            text += QStringLiteral(", ")
                + counted(drawing.replacements, QStringLiteral("replacement"));
        if (!drawing.report.isEmpty())
            text += QStringLiteral(": ") + oneLine(drawing.report);
        if (drawing.followOnReports > 0)
            text += QStringLiteral(" (and ")
                + counted(drawing.followOnReports, QStringLiteral("follow-on report"))
                + QLatin1Char(')');
        for (const QString &note : drawing.notes)
            text += QStringLiteral(" (") + note + QLatin1Char(')');
        text += QLatin1Char('\n');
    }
    return text;
}

QByteArray RunResult::csv() const
{
    // The header line and every record end in CR LF; the numeric columns never need quoting.
    QByteArray bytes = "file,result,replacements,report,follow_on_reports\r\n";
    for (const DrawingOutcome &drawing : drawings) {
        // The replacements column is written for every drawing, written or not.
        bytes += csvField(drawing.path) + ',' + csvField(drawing.state()) + ','
            + QByteArray::number(drawing.replacements) + ',' + csvField(drawing.report) + ','
            + QByteArray::number(drawing.followOnReports) + "\r\n";
    }
    return bytes;
}

QByteArray RunResult::jsonLines() const
{
    QByteArray bytes;
    for (const DrawingOutcome &drawing : drawings) {
        bytes += jsonLine({ { QStringLiteral("type"), QStringLiteral("drawing") },
            { QStringLiteral("path"), drawing.path }, { QStringLiteral("result"), drawing.state() },
            { QStringLiteral("replacements"), drawing.replacements },
            { QStringLiteral("written"), drawing.written },
            { QStringLiteral("report"), drawing.report },
            { QStringLiteral("follow_on_reports"), drawing.followOnReports } });
    }
    // The summary record comes after all drawing records and repeats the totals details() shows,
    // plus stopped and not_begun.
    bytes += jsonLine({ { QStringLiteral("type"), QStringLiteral("summary") },
        { QStringLiteral("drawings"), int(drawings.size()) },
        { QStringLiteral("changed"), count(QStringLiteral("changed")) },
        { QStringLiteral("unchanged"), count(QStringLiteral("unchanged")) },
        { QStringLiteral("failed"), count(QStringLiteral("failed")) },
        { QStringLiteral("replacements"), replacements() },
        { QStringLiteral("follow_on_reports"), followOnReports() },
        { QStringLiteral("stopped"), stopped }, { QStringLiteral("not_begun"), notBegun } });
    return bytes;
}

QByteArray RunResult::listFor(const QString &path) const
{
    // The extension is compared lower-cased, so "Report.JSON" also gets JSON Lines; any other
    // name, or none, gets CSV.
    const QString lower = path.toLower();
    const bool json = lower.endsWith(QLatin1String(".jsonl"))
        || lower.endsWith(QLatin1String(".ndjson")) || lower.endsWith(QLatin1String(".json"));
    return json ? jsonLines() : csv();
}
