#pragma once

#include "core/forwardingprompter.h"

#include <QString>

// Stands in for the prompter while one drawing is processed. The drawing's first "Application
// Error" is passed on; the reports after it are follow-ons of that failure (every later step
// meets the same missing document) and are only counted. Every other prompt is passed on as it
// is.
class DrawingReports final : public ForwardingPrompter
{
public:
    // How the first report is passed on: with the drawing named where its text does not name
    // it (the window, where one box must say which of many drawings failed), or as it is.
    enum class Naming { NameTheDrawing, AsGiven };

    DrawingReports(Prompter &prompter, const QString &path, Naming naming = Naming::NameTheDrawing);

    // Every "Application Error" of the drawing, the one shown and those only counted.
    int reports() const { return m_reports; }
    // The reports after the first.
    int followOns() const { return m_reports > 1 ? m_reports - 1 : 0; }
    // The follow-ons that are failures of their own, not the steps an earlier failure left
    // without their object (a drawing that could not be opened has none).
    int laterFailures() const { return m_laterFailures; }
    // The description the first report gave, with the drawing named and without the
    // statement it came from; empty when there was none.
    const QString &firstReport() const { return m_firstReport; }
    // The kind of the failure the first report told.
    FailureKind firstKind() const { return m_firstKind; }
    // The first report's description as the failure gave it, without the drawing named by
    // it or the statement it came from; empty when there was none.
    const QString &firstDescription() const { return m_firstDescription; }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;
    void failureKind(FailureKind kind) override;

private:
    QString m_fileName;
    Naming m_naming;
    int m_reports = 0;
    int m_laterFailures = 0;
    QString m_firstReport;
    QString m_firstDescription;
    FailureKind m_firstKind = FailureKind::Other;
    FailureKind m_pendingKind = FailureKind::Other;
};
