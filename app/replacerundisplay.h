#pragma once

#include <QString>

// What the replace run shows on the main window.
class ReplaceRunDisplay
{
public:
    virtual ~ReplaceRunDisplay() = default;
    // The progress bar's value, from 0 to 100.
    virtual void setProgressValue(int percent) = 0;
    // The text shown on the progress bar.
    virtual void setProgressText(const QString &text) = 0;
    // The window's busy pointer on, or back to the default pointer.
    virtual void setBusyPointer(bool busy) = 0;
    // Lets pending window events run, so the bar repaints and the window stays usable.
    virtual void processEvents() = 0;
};
