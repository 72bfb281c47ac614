#pragma once

#include "engine/procedures/waiter.h"

// The real clock and the application's event loop.
class SystemWaiter final : public Waiter
{
public:
    double secondsSinceMidnight() override;
    // Runs pending events, then rests a moment so a wait does not spin a core.
    void processEvents() override;
};
