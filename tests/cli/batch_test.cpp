#include "cli/batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

TEST(Batch, OutcomesArriveInListOrderWhateverOrderWorkersFinish)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << QString::number(i);
    std::vector<int> order;
    processInListOrder(
        paths, 3,
        [](const QString &path) {
            // Early entries take longest, so later ones finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(12 - path.toInt()));
            return FileOutcome { path.toInt(), 0, path };
        },
        [&](int index, const FileOutcome &outcome) {
            EXPECT_EQ(outcome.messages, paths[index]);
            order.push_back(outcome.replacements);
        });
    EXPECT_EQ(order, std::vector<int>({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
}

// Runs count drawings with 2 workers, the first taking 300 ms, each giving outcome(); returns
// how many had started when the first ended, how many in all, and what was reported.
struct SlowFirst
{
    int startedWhileFirstRan = 0;
    int started = 0;
    int reports = 0;
    int changes = 0; // in the outcomes reported
};

SlowFirst runWithASlowFirst(int count, const std::function<FileOutcome()> &outcome)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QString::number(i);
    std::atomic<int> started = 0;
    SlowFirst result;
    processInListOrder(
        paths, 2,
        [&](const QString &path) {
            ++started;
            if (path == QLatin1String("0")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                result.startedWhileFirstRan = started;
            }
            return outcome();
        },
        [&](int, const FileOutcome &reported) {
            ++result.reports;
            result.changes += int(reported.changes.size());
        });
    result.started = started;
    return result;
}

// A slow drawing must not let the other workers run ahead through the whole list, holding every
// outcome until it is done: memory would grow with the list. Nor should they stop after a few
// drawings: the second core would idle while a large drawing is worked through.
TEST(Batch, WorkersGoOnBesideASlowDrawingButNotThroughTheWholeList)
{
    const SlowFirst run = runWithASlowFirst(2000, [] { return FileOutcome {}; });
    EXPECT_GT(run.startedWhileFirstRan, 32);
    EXPECT_LE(run.startedWhileFirstRan, 128);
    EXPECT_EQ(run.started, 2000);
}

// Outcomes that hold much (a report of thousands of changed texts) stop the run-ahead sooner.
TEST(Batch, LargeWaitingOutcomesStopTheOtherWorkers)
{
    const SlowFirst run = runWithASlowFirst(100, [] {
        FileOutcome outcome;
        outcome.changes.resize(1);
        outcome.changes.front().before = QString(512 * 1024, QLatin1Char('x')); // 1 MiB
        return outcome;
    });
    EXPECT_LE(run.startedWhileFirstRan, 7);
    EXPECT_EQ(run.reports, 100);
    EXPECT_EQ(run.changes, 100);
}

TEST(Batch, AnEmptyListReportsNothing)
{
    int reports = 0;
    processInListOrder(
        {}, 4, [](const QString &) { return FileOutcome {}; },
        [&](int, const FileOutcome &) { ++reports; });
    EXPECT_EQ(reports, 0);
}
