#pragma once

// What a folder scan needs from the window it runs in.
class ScanWindow
{
public:
    virtual ~ScanWindow() = default;
    // The window's busy pointer on, or back to the default pointer.
    virtual void setBusyPointer(bool busy) = 0;
    // Lets pending window events run, so the window stays usable during a long scan.
    virtual void processEvents() = 0;
    // True once the window was closed: the program is ending and the scan stops.
    virtual bool programEnding() const = 0;
};
