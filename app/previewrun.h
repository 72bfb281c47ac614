#pragma once

#include "run/changepreview.h"

#include <QString>

#include <optional>

class ReplaceRunDisplay;
class ReplaceRunInputs;
class Waiter;

namespace Automation {
class ApplicationFactory;
}

// The dry run behind "Start Replacing" with "Preview changes first": every drawing of the list,
// in order, through the document procedure of the selected tab without saving, a drawing at a
// time with progress on the window and its events let through in between. What each drawing
// would change is collected; failures are kept with the drawing instead of being shown.
class PreviewRun
{
public:
    PreviewRun(ReplaceRunInputs &inputs, ReplaceRunDisplay &display,
        Automation::ApplicationFactory &factory, Waiter &waiter);

    // What a run over the list would change; none when the program began to end meanwhile, or
    // when a preview is already being collected (a click that arrives while it lets events
    // through). A drawing listed twice is looked at once, where it first appears.
    std::optional<ChangePreview> collect();

    bool isRunning() const { return m_running; }

    // Asks the preview in progress to stop once the drawing being looked at is done with: what
    // was gathered so far is what it gives.
    void requestStop() { m_stopRequested = m_running; }
    bool stopRequested() const { return m_stopRequested; }

    // One drawing's dry run with the inputs' pair or sets and Match Case, added to preview.
    static void previewDrawing(const QString &path, const ReplaceRunInputs &inputs,
        Automation::ApplicationFactory &factory, Waiter &waiter, ChangePreview &preview);

private:
    ReplaceRunInputs &m_inputs;
    ReplaceRunDisplay &m_display;
    Automation::ApplicationFactory &m_factory;
    Waiter &m_waiter;
    bool m_running = false;
    bool m_stopRequested = false;
};
