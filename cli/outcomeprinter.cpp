#include "cli/outcomeprinter.h"

#include "cli/batch.h"
#include "cli/runsummary.h"

#include "core/counted.h"
#include "core/failure.h"
#include "core/nativename.h"
#include "run/records.h"

#include <QJsonArray>

#include <cerrno>
#include <cstring>

OutcomePrinter::OutcomePrinter(std::FILE *out, std::FILE *err, bool json, bool progress)
    : m_out(out)
    , m_err(err)
    , m_json(json)
    , m_progress(progress)
{ }

QString OutcomePrinter::line(const BatchDrawing &drawing, const FileOutcome &outcome)
{
    if (outcome.binaryMatches > 0)
        return drawing.path + QStringLiteral(": ") + binaryMatchesText(outcome.binaryMatches);
    QString notes;
    for (const QString &note : outcome.notes)
        notes += QStringLiteral(" (") + note + QLatin1Char(')');
    return drawing.path + QStringLiteral(": ") + counted(outcome.replacements, u"replacement")
        + outcome.detail + notes
        + (outcome.failures > 0 ? QStringLiteral(", ") + counted(outcome.failures, u"failure")
                                : QString());
}

QJsonObject OutcomePrinter::record(const BatchDrawing &drawing, const FileOutcome &outcome)
{
    QJsonObject places;
    for (const auto &[place, count] : outcome.byPlace)
        places.insert(place, count);
    QJsonArray messages;
    for (const QString &line : outcome.messages.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages.append(line);
    QJsonObject object { { QStringLiteral("type"), QStringLiteral("drawing") },
        { QStringLiteral("path"), drawing.path },
        { QStringLiteral("replacements"), outcome.replacements },
        { QStringLiteral("places"), places }, { QStringLiteral("failures"), outcome.failures },
        { QStringLiteral("messages"), messages }, { QStringLiteral("written"), outcome.written },
        { QStringLiteral("binary_matches"), outcome.binaryMatches } };
    if (!outcome.notes.isEmpty())
        object.insert(QStringLiteral("notes"), QJsonArray::fromStringList(outcome.notes));
    return object;
}

void OutcomePrinter::error(const QString &text)
{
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
    error(outcome.messages);
    clearProgress();
    writeOut(m_json ? Records::jsonLine(record(drawing, outcome))
                    : NativeName::encode(line(drawing, outcome) + QLatin1Char('\n')));
    if (m_progress) {
        const QString progress = total ? QStringLiteral("[%1/%2]").arg(index + 1).arg(*total)
                                       : QStringLiteral("[%1]").arg(index + 1);
        error(progress);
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
    m_progressShown = false;
    std::fputs("\r\033[K", m_err);
}

void OutcomePrinter::writeOut(const QByteArray &bytes)
{
    // Each line is pushed out at once, so a reader of a pipe sees the run as it goes, and a
    // full disk or a closed pipe is known at the line it lost.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    if (std::fflush(m_out) != 0 || std::ferror(m_out)) {
        const int error = errno;
        std::clearerr(m_out);
        throw Failure(QStringLiteral("cannot write the results to standard output: ")
            + QString::fromLocal8Bit(std::strerror(error)));
    }
}
