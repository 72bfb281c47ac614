#pragma once

#include "core/prompter.h"

#include <QString>

// Stands in for the prompter while one drawing is processed. The drawing's first "Application
// Error" is shown, its text naming the drawing; the reports after it are follow-ons of that
// failure (every later step meets the same missing document) and are only counted. Every other
// prompt is passed on as it is.
class DrawingReports final : public Prompter
{
public:
    DrawingReports(Prompter &prompter, const QString &path);

    // Every "Application Error" of the drawing, the one shown and those only counted.
    int reports() const { return m_reports; }
    // The description the first report gave, with the drawing named; empty when there was none.
    const QString &firstReport() const { return m_firstReport; }

    MessageAnswer message(const QString &title, const QString &text, MessageButtons buttons,
        MessageIcon icon) override;
    MessageAnswer noticeWithDetails(
        const QString &title, const QString &text, const QString &details) override;
    QString input(const QString &title, const QString &prompt, const QString &proposed) override;
    QStringList openFiles(
        const QString &title, const QString &folder, const QString &filter) override;
    QString openFile(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFile(const QString &title, const QString &folder, const QString &filter) override;
    QString browseFolder(const QString &title, const QString &startFolder) override;
    void showModal(QObject &window) override;
    void openExternal(const QString &target) override;

private:
    Prompter &m_prompter;
    QString m_fileName;
    int m_reports = 0;
    QString m_firstReport;
};
