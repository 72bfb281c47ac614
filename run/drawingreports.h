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
    // The description the first report gave, with the drawing named and without the
    // statement it came from; empty when there was none.
    const QString &firstReport() const { return m_firstReport; }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;

private:
    QString m_fileName;
    Naming m_naming;
    int m_reports = 0;
    QString m_firstReport;
};
