#pragma once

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
// file system holds them.
class OutcomePrinter
{
public:
    OutcomePrinter(std::FILE *out, std::FILE *err, bool json, bool progress);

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
    bool m_progressShown = false;
};
