#pragma once

#include "engine/procedures/waiter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A clock that never sleeps. By default it stands at noon and moves a quarter of a second each
// time events are processed; given readings, it returns them in order and fails the test when
// asked for more.
class ScriptedWaiter final : public Waiter
{
public:
    ScriptedWaiter() = default;
    explicit ScriptedWaiter(std::vector<double> readings)
        : m_readings(std::move(readings))
        , m_scripted(true)
    { }

    double secondsSinceMidnight() override
    {
        ++m_reads;
        if (!m_scripted)
            return m_now;
        if (m_next < m_readings.size())
            return m_readings[m_next++];
        ADD_FAILURE() << "the clock was read more often than scripted";
        // Far ahead, so a wait that ignores the script still ends.
        return 1e12;
    }

    void processEvents() override
    {
        ++m_events;
        m_now += 0.25;
        if (m_onEvents)
            m_onEvents();
    }

    void setOnEvents(std::function<void()> onEvents) { m_onEvents = std::move(onEvents); }
    int events() const { return m_events; }
    int reads() const { return m_reads; }
    size_t readingsLeft() const { return m_readings.size() - m_next; }

private:
    std::vector<double> m_readings;
    bool m_scripted = false;
    size_t m_next = 0;
    double m_now = 12 * 3600.0;
    int m_events = 0;
    int m_reads = 0;
    std::function<void()> m_onEvents;
};
