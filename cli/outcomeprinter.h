#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <optional>

struct BatchDrawing;
struct FileOutcome;
struct RunSummary;

// Tells a run as it goes, on the streams it is given: each drawing's messages on the error
// stream and its line (or its --json record) on the output stream, a progress line on the
// error stream while that is a terminal, and the summary at the end. Names are written as the
// file system holds them, shell-quoted when they hold control characters.
class OutcomePrinter
{
public:
    // How much of a run the lines tell: Quiet the failures and the closing line, Normal also
    // the drawings changed and those with notes, Verbose every drawing and every skip. --json
    // gives every drawing whatever it is.
    enum class Verbosity { Quiet, Normal, Verbose };
    // The version of the --json records, raised when a field changes its meaning or goes.
    static constexpr int jsonSchemaVersion = 1;

    OutcomePrinter(std::FILE *out, std::FILE *err, bool json, bool progress,
        Verbosity verbosity = Verbosity::Normal);

    Verbosity verbosity() const { return m_verbosity; }

    // Writes text to the error stream, on a line of its own when a progress line stands there.
    void error(const QString &text);
    // As error, from any thread, in one write: a worker tells what it waits for as it begins.
    void notice(const QString &text) const;
    // The messages and the line of drawing number index, then the progress line, which counts
    // the drawings of the run once total is known. Throws a Failure when the output stream
    // cannot be written: what the run found would be lost.
    void outcome(int index, const BatchDrawing &drawing, const FileOutcome &outcome,
        std::optional<int> total);
    // The closing line or JSON summary. Throws a Failure as outcome does.
    void summary(const RunSummary &summary);

    // Whether a drawing's line is printed at the verbosity asked (its --json record always is).
    static bool shows(const FileOutcome &outcome, Verbosity verbosity);
    // "[812/3006] 27%, 45.2/s, 0:18 elapsed, about 0:48 left"; without a total, "[812] 45.2/s,
    // 0:18 elapsed".
    static QString progressText(int done, std::optional<int> total, qint64 elapsedMs);

    // "a.vsdx: 4 replacements: 3 text, 1 data, 1 failure"; for a binary drawing that holds
    // matches "a.vsd: 3 matches in a binary drawing, not changed"
    static QString line(const BatchDrawing &drawing, const FileOutcome &outcome);
    // The --json object of one drawing.
    static QJsonObject record(const BatchDrawing &drawing, const FileOutcome &outcome);

private:
    void clearProgress();
    void writeOut(const QByteArray &bytes);

    std::FILE *m_out;
    std::FILE *m_err;
    bool m_json;
    bool m_progress;
    Verbosity m_verbosity;
    QElapsedTimer m_clock;
    bool m_progressShown = false;
};
