#pragma once

// The clock and the event pump a wait runs on; tests give a scripted one so they never sleep.
class Waiter
{
public:
    virtual ~Waiter() = default;
    // The time of day in seconds since midnight, with fractions; it restarts at 0 at midnight.
    virtual double secondsSinceMidnight() = 0;
    // Lets pending window events run.
    virtual void processEvents() = 0;
};
