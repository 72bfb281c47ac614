#pragma once

#include "app/replaceruninputs.h"

#include <QStringList>

// The window's inputs with its file list narrowed to the drawings a preview listed, so that
// the run after the preview works on exactly those; everything else is read from the window.
class ListedDrawings final : public ReplaceRunInputs
{
public:
    ListedDrawings(const ReplaceRunInputs &window, QStringList drawings);

    int rowCount() const override;
    std::optional<QString> rowText(int row) const override;
    int selectedTab() const override;
    QString findText() const override;
    QString replaceText() const override;
    const SetsSource &sets() const override;
    bool matchCase() const override;
    MatchOptions matchOptions() const override;
    unsigned places() const override;
    bool programEnding() const override;

private:
    const ReplaceRunInputs &m_window;
    QStringList m_drawings;
};
