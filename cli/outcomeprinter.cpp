/*
 * Prints a run as it goes. outcome writes one drawing's messages to the error stream and its text
 * line or JSON record to the output stream, then redraws the progress line; summary ends the run.
 * The progress line carries no newline and is wiped with a carriage return and erase-line before
 * anything else goes to either stream through this printer, with m_progressShown tracking whether
 * one stands. Output is flushed line by line, and a failed write throws a Failure.
 */
#include "cli/outcomeprinter.h"

#include "cli/batch.h"
#include "cli/messages.h"
#include "cli/runsummary.h"

#include "core/counted.h"
#include "core/failure.h"
#include "core/nativename.h"
#include "run/records.h"

#include <QJsonArray>

#include <cerrno>
#include <cstring>

OutcomePrinter::OutcomePrinter(
    std::FILE *out, std::FILE *err, bool json, bool progress, Verbosity verbosity)
    : m_out(out)
    , m_err(err)
    , m_json(json)
    , m_progress(progress)
    , m_verbosity(verbosity)
{
    // The clock runs from construction, so the elapsed time and the rate include any time before
    // the first drawing.
    m_clock.start();
}

bool OutcomePrinter::shows(const FileOutcome &outcome, Verbosity verbosity)
{
    // Failures show at every verbosity, Quiet included.
    if (outcome.failures > 0 || verbosity == Verbosity::Verbose)
        return true;
    // Normal shows a drawing with replacements or notes; Quiet shows no drawing that did not fail.
    return verbosity == Verbosity::Normal && (outcome.replacements > 0 || !outcome.notes.isEmpty());
}

QString OutcomePrinter::progressText(int done, std::optional<int> total, qint64 elapsedMs)
{
    auto clock = [](qint64 seconds) {
        // Hours appear only from 3600 seconds on: 3725 gives 1:02:05, and 65 gives 1:05.
        return seconds >= 3600
            ? QStringLiteral("%1:%2:%3")
                  .arg(seconds / 3600)
                  .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                  .arg(seconds % 60, 2, 10, QLatin1Char('0'))
            : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    };
    const double seconds = double(elapsedMs) / 1000.0;
    // 812 done in 18000 ms gives about 45.11/s, printed as 45 because one decimal is kept only
    // below 10; 9 done in 2000 ms prints 4.5.
    const double rate = seconds > 0 ? done / seconds : 0.0;
    // The percentage is worked in 64 bits so that large counts cannot overflow, and a total of 0
    // shows 100%. With 812 of 3006 done, 81200 / 3006 gives 27.
    QString text = total ? QStringLiteral("[%1/%2] %3%")
                               .arg(done)
                               .arg(*total)
                               .arg(*total > 0 ? qint64(done) * 100 / *total : 100)
                         : QStringLiteral("[%1]").arg(done);
    text += QStringLiteral(", %1/s, %2 elapsed")
                .arg(rate, 0, 'f', rate < 10 ? 1 : 0)
                .arg(clock(elapsedMs / 1000));
    // Only while work remains and the rate is above 0. (3006 - 812) / 45.11 ≈ 48.6, and adding 0.5
    // then truncating gives 49, shown as 0:49.
    if (total && rate > 0 && *total > done)
        text += QStringLiteral(", about %1 left").arg(clock(qint64((*total - done) / rate + 0.5)));
    return text;
}

QString OutcomePrinter::line(const BatchDrawing &drawing, const FileOutcome &outcome)
{
    const QString path = Messages::shownPath(drawing.path);
    // A binary drawing's line tells only its matches, leaving out detail, notes and failures.
    if (outcome.binaryMatches > 0)
        return path + QStringLiteral(": ") + binaryMatchesText(outcome.binaryMatches);
    QString notes;
    for (const QString &note : outcome.notes)
        notes += QStringLiteral(" (") + note + QLatin1Char(')');
    // detail follows the count directly, so it carries its own separator, like the ": " that
    // placeCounts starts with.
    return path + QStringLiteral(": ") + counted(outcome.replacements, u"replacement")
        + outcome.detail + notes
        + (outcome.failures > 0 ? QStringLiteral(", ") + counted(outcome.failures, u"failure")
                                : QString());
}

QJsonObject OutcomePrinter::record(const BatchDrawing &drawing, const FileOutcome &outcome)
{
    QJsonObject places;
    for (const auto &[place, count] : outcome.byPlace)
        places.insert(place, count);
    // The lines without the program's name and the path, which the record holds already.
    const QString prefix = Messages::aboutFile(drawing.path, QString()).chopped(1);
    QJsonArray messages;
    for (const QString &line : outcome.messages.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages.append(line.startsWith(prefix) ? line.mid(prefix.size()) : line);
    QJsonObject object { { QStringLiteral("schema_version"), jsonSchemaVersion },
        { QStringLiteral("type"), QStringLiteral("drawing") },
        { QStringLiteral("kind"),
            outcome.kind.isEmpty() ? QJsonValue() : QJsonValue(outcome.kind) },
        { QStringLiteral("path"), drawing.path },
        { QStringLiteral("replacements"), outcome.replacements },
        { QStringLiteral("places"), places }, { QStringLiteral("failures"), outcome.failures },
        { QStringLiteral("messages"), messages }, { QStringLiteral("written"), outcome.written },
        { QStringLiteral("binary_matches"), outcome.binaryMatches } };
    // The notes field appears only when there are notes.
    if (!outcome.notes.isEmpty())
        object.insert(QStringLiteral("notes"), QJsonArray::fromStringList(outcome.notes));
    return object;
}

void OutcomePrinter::error(const QString &text)
{
    // Empty messages leave the progress line standing.
    if (text.isEmpty())
        return;
    clearProgress();
    // Nothing is left to tell a failure of the error stream to.
    const QByteArray bytes = NativeName::encode(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

void OutcomePrinter::notice(const QString &text) const
{
    // A progress line may stand there: the notice takes its place, and the next outcome draws
    // it anew.
    const QByteArray bytes
        = (m_progress ? QByteArrayLiteral("\r\033[K") : QByteArray()) + NativeName::encode(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

void OutcomePrinter::outcome(
    int index, const BatchDrawing &drawing, const FileOutcome &outcome, std::optional<int> total)
{
    // What a drawing that did not fail tells (a wait it had) is no failure.
    if (m_verbosity != Verbosity::Quiet || outcome.failures > 0)
        error(outcome.messages);
    // Cleared again because error returns without clearing when the messages are empty.
    clearProgress();
    if (m_json)
        writeOut(Records::jsonLine(record(drawing, outcome)));
    else if (shows(outcome, m_verbosity))
        writeOut(NativeName::encode(line(drawing, outcome) + QLatin1Char('\n')));
    if (m_progress) {
        // index counts from 0, so index + 1 drawings are done. Setting m_progressShown afterwards
        // makes the next write erase this line.
        error(progressText(index + 1, total, m_clock.elapsed()));
        m_progressShown = true;
    }
}

void OutcomePrinter::summary(const RunSummary &summary)
{
    clearProgress();
    writeOut(m_json ? Records::jsonLine(summary.json())
                    : NativeName::encode(summary.line() + QLatin1Char('\n')));
}

void OutcomePrinter::clearProgress()
{
    if (!m_progressShown)
        return;
    // Reset first, so each progress line is erased only once.
    m_progressShown = false;
    std::fputs("\r\033[K", m_err);
}

void OutcomePrinter::writeOut(const QByteArray &bytes)
{
    // Each line is pushed out at once, so a reader of a pipe sees the run as it goes, and a
    // full disk or a closed pipe is known at the line it lost.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    if (std::fflush(m_out) != 0 || std::ferror(m_out)) {
        // errno is saved before clearerr and the building of the Failure's text. clearerr clears
        // the stream's error flag, so a later write is checked on its own.
        const int error = errno;
        std::clearerr(m_out);
        throw Failure(QStringLiteral("cannot write the results to standard output: ")
            + QString::fromLocal8Bit(std::strerror(error)));
    }
}
