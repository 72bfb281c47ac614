#pragma once

#include "engine/procedures/waiter.h"

// A clock that moves on a second at every look, so that a wait after opening ends at once.
class InstantWaiter final : public Waiter
{
public:
    double secondsSinceMidnight() override { return m_now += 1; }
    void processEvents() override { }

private:
    double m_now = 0;
};
