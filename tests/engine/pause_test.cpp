#include "engine/pause.h"

#include "scriptedwaiter.h"

#include <gtest/gtest.h>

TEST(Pause, WaitsUntilTheSecondsHavePassedLettingEventsRun)
{
    ScriptedWaiter waiter({100.0, 100.0, 100.5, 101.9, 102.0});
    Main::Pause(2, waiter);
    EXPECT_EQ(waiter.events(), 3);
    EXPECT_EQ(waiter.readingsLeft(), 0u);
}

TEST(Pause, ZeroSecondsReturnsAtTheFirstCheckWithoutEvents)
{
    ScriptedWaiter waiter({500.0, 500.0});
    Main::Pause(0, waiter);
    EXPECT_EQ(waiter.events(), 0);
    EXPECT_EQ(waiter.readingsLeft(), 0u);
}

TEST(Pause, AWaitSpanningMidnightEndsAtTheFirstCheckAfterMidnight)
{
    // Without the rule the elapsed time would stay negative and the wait would never end.
    ScriptedWaiter waiter({86399.0, 86399.5, 86399.99, 0.2, 0.4, 5.0});
    Main::Pause(2, waiter);
    EXPECT_EQ(waiter.events(), 2);
    EXPECT_EQ(waiter.readingsLeft(), 2u);
}

TEST(Pause, AWaitEndingJustBeforeMidnightIsAnOrdinaryWait)
{
    ScriptedWaiter waiter({86397.0, 86397.0, 86398.5, 86399.0, 86399.5});
    Main::Pause(2, waiter);
    EXPECT_EQ(waiter.events(), 2);
    EXPECT_EQ(waiter.readingsLeft(), 1u);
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
