#pragma once

#include <functional>

class Form1;
class QWidget;

// The start-up steps that other parts of the program provide; the window fills an empty hook
// with the program's own step, so tests can put their own in its place. A hook that throws is
// reported at its own start-up statement and start-up goes on.
struct StartupHooks
{
    // First step: the skin and the colours that go with it.
    std::function<void(Form1 &)> applySkin;
    // Runs only while the stored "Snapshot" is empty: records the sample drawings.
    std::function<void(Form1 &)> recordSampleList;
    // Last step: tells the user when Visio cannot be started.
    std::function<void(Form1 &)> checkVisioInstalled;
    // Not a start-up step: gives the Load Sets dialog the button-face colours each time it
    // opens.
    std::function<void(QWidget &)> applyButtonFaceColours;
};
