/*
 * Drives Main::Pause with a ScriptedWaiter whose clock readings come from a list, then checks how
 * many event pumps ran and how many readings were never taken. The first reading is the start.
 * Each later reading ends the wait once the seconds have passed or once it falls below the start.
 */
#include "engine/procedures/pause.h"

#include "scriptedwaiter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Pause, WaitsUntilTheSecondsHavePassedReadingTheClockAsScripted)
{
    // Traced for the midnight case: the start is 86399.0, and 86399.5 and 86399.99 each pump
    // events. The reading 0.2 lies below the start and ends the wait, leaving 0.4 and 5.0 unread.
    const struct
    {
        const char *name;
        int seconds;
        std::vector<double> readings;
        int events;
        size_t readingsLeft;
    } cases[] = {
        { "an ordinary wait lets events run until the seconds have passed", 2,
            { 100.0, 100.0, 100.5, 101.9, 102.0 }, 3, 0 },
        { "zero seconds returns at the first check without events", 0, { 500.0, 500.0 }, 0, 0 },
        // Without the rule the elapsed time would stay negative and the wait would never end.
        { "a wait spanning midnight ends at the first check after midnight", 2,
            { 86399.0, 86399.5, 86399.99, 0.2, 0.4, 5.0 }, 2, 2 },
        { "a wait ending just before midnight is an ordinary wait", 2,
            { 86397.0, 86397.0, 86398.5, 86399.0, 86399.5 }, 2, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWaiter waiter(c.readings);
        Main::Pause(c.seconds, waiter);
        EXPECT_EQ(waiter.events(), c.events);
        EXPECT_EQ(waiter.readingsLeft(), c.readingsLeft);
    }
}

TEST(Pause, EventsRunWhileWaiting)
{
    ScriptedWaiter waiter;
    int handled = 0;
    waiter.setOnEvents([&] { ++handled; });
    Main::Pause(2, waiter);
    // The default clock moves a quarter second per event pump.
    EXPECT_EQ(handled, 8);
}
