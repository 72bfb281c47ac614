#include "cli/batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A slow drawing must not let the other workers run ahead through the whole list, holding every
// outcome until it is done: memory would grow with the list. Nor should they stop after a few
// drawings: the second core would idle while a large drawing is worked through.
TEST(Batch, WorkersGoOnBesideASlowDrawingButNotThroughTheWholeList)
{
    QStringList paths;
    for (int i = 0; i < 2000; ++i)
        paths << QString::number(i);
    std::atomic<int> started = 0;
    int startedWhileFirstRan = 0;
    processInListOrder(
        paths, 2,
        [&](const QString &path) {
            ++started;
            if (path == QLatin1String("0")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                startedWhileFirstRan = started;
            }
            return FileOutcome {};
        },
        [](int, const FileOutcome &) {});
    EXPECT_GT(startedWhileFirstRan, 32);
    EXPECT_LE(startedWhileFirstRan, 128);
    EXPECT_EQ(started, 2000);
}

// Outcomes that hold much (a report of thousands of changed texts) stop the run-ahead sooner.
TEST(Batch, LargeWaitingOutcomesStopTheOtherWorkers)
{
    QStringList paths;
    for (int i = 0; i < 100; ++i)
        paths << QString::number(i);
    std::atomic<int> started = 0;
    int startedWhileFirstRan = 0;
    int reports = 0;
    processInListOrder(
        paths, 2,
        [&](const QString &path) {
            ++started;
            if (path == QLatin1String("0")) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                startedWhileFirstRan = started;
            }
            FileOutcome outcome;
            outcome.changes.resize(1);
            outcome.changes.front().before = QString(512 * 1024, QLatin1Char('x')); // 1 MiB
            return outcome;
        },
        [&](int, const FileOutcome &outcome) {
            EXPECT_EQ(outcome.changes.size(), 1u);
            ++reports;
        });
    EXPECT_LE(startedWhileFirstRan, 7);
    EXPECT_EQ(reports, 100);
}

TEST(Batch, AnEmptyListReportsNothing)
{
    int reports = 0;
    processInListOrder(
        {}, 4, [](const QString &) { return FileOutcome {}; },
        [&](int, const FileOutcome &) { ++reports; });
    EXPECT_EQ(reports, 0);
}
