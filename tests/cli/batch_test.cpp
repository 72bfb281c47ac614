#include "cli/batch.h"

#include "core/failure.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

// Gives the paths one at a time, counting how many it has given.
std::function<std::optional<BatchDrawing>()> listOf(const QStringList &paths, int *given = nullptr)
{
    auto count = std::make_shared<int>(0);
    return [paths, count, given]() -> std::optional<BatchDrawing> {
        if (*count == paths.size())
            return std::nullopt;
        const QString path = paths[(*count)++];
        if (given)
            *given = *count;
        return BatchDrawing { path, path };
    };
}

} // namespace

TEST(Batch, OutcomesArriveInListOrderWhateverOrderWorkersFinish)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths << QString::number(i);
    std::vector<int> order;
    processInListOrder(
        listOf(paths), 3,
        [](const BatchDrawing &drawing) {
            // Early entries take longest, so later ones finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(12 - drawing.path.toInt()));
            FileOutcome outcome;
            outcome.replacements = drawing.path.toInt();
            outcome.messages = drawing.path;
            return outcome;
        },
        [&](int index, const BatchDrawing &drawing, const FileOutcome &outcome) {
            EXPECT_EQ(drawing.path, paths[index]);
            EXPECT_EQ(outcome.messages, paths[index]);
            order.push_back(outcome.replacements);
        });
    EXPECT_EQ(order, std::vector<int>({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
}

// Runs count drawings with 2 workers, each giving outcome(); the first ends only once
// waitForStarted drawings have started (or ten seconds have passed) and 300 ms more, time enough
// for the other worker to run ahead as far as it may. Returns how many had started when the
// first ended, how many in all, and what was reported.
struct SlowFirst
{
    int startedWhileFirstRan = 0;
    int started = 0;
    int reports = 0;
    int changes = 0; // in the outcomes reported
    int givenWhenFirstReported = 0; // paths asked of the list when the first was reported
};

SlowFirst runWithASlowFirst(
    int count, const std::function<FileOutcome()> &outcome, int waitForStarted = 0)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QString::number(i);
    std::atomic<int> started = 0;
    int given = 0;
    SlowFirst result;
    processInListOrder(
        listOf(paths, &given), 2,
        [&](const BatchDrawing &drawing) {
            ++started;
            if (drawing.path == QLatin1String("0")) {
                // A loaded machine may give the other worker little time: the first waits
                // for it rather than for a time.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (started < waitForStarted && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                result.startedWhileFirstRan = started;
            }
            return outcome();
        },
        [&](int, const BatchDrawing &, const FileOutcome &reported) {
            if (result.reports == 0)
                result.givenWhenFirstReported = given;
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
    const SlowFirst run = runWithASlowFirst(
        2000, [] { return FileOutcome {}; }, 33);
    EXPECT_GT(run.startedWhileFirstRan, 32);
    EXPECT_LE(run.startedWhileFirstRan, 128);
    EXPECT_EQ(run.started, 2000);
    // Nor is the list read further than the workers may go.
    EXPECT_LE(run.givenWhenFirstReported, 128);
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
        listOf({}), 4, [](const BatchDrawing &) { return FileOutcome {}; },
        [&](int, const BatchDrawing &, const FileOutcome &) { ++reports; });
    EXPECT_EQ(reports, 0);
}

// A list that cannot be read on ends the run: what it gave before is still worked through and
// reported, and the failure reaches the caller after that.
TEST(Batch, AListThatFailsHasWhatItGaveReportedAndThenItsFailureThrown)
{
    int asked = 0;
    auto next = [&]() -> std::optional<BatchDrawing> {
        if (++asked > 5)
            throw Failure(QStringLiteral("cannot read the list of files"));
        return BatchDrawing { QString::number(asked), {} };
    };
    QStringList reported;
    try {
        processInListOrder(
            next, 2, [](const BatchDrawing &) { return FileOutcome {}; },
            [&](int, const BatchDrawing &drawing, const FileOutcome &) {
                reported << drawing.path;
            });
        ADD_FAILURE() << "the list's failure was not thrown on";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.description(), QStringLiteral("cannot read the list of files"));
    }
    EXPECT_EQ(reported,
        QStringList({ QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"), QStringLiteral("5") }));
    EXPECT_EQ(asked, 6);
}

// Whatever a drawing's processing throws stays that drawing's failure: left to its worker
// thread it would end the program with no summary.
TEST(Batch, WhatADrawingThrowsIsThatDrawingsFailureAndTheRunGoesOn)
{
    const QStringList paths = { QStringLiteral("a.vsdx"), QStringLiteral("memory.vsdx"),
        QStringLiteral("library.vsdx"), QStringLiteral("failure.vsdx"), QStringLiteral("odd.vsdx"),
        QStringLiteral("z.vsdx") };
    QStringList reported;
    std::vector<FileOutcome> outcomes;
    processInListOrder(
        listOf(paths), 2,
        [](const BatchDrawing &drawing) {
            if (drawing.path == QLatin1String("memory.vsdx"))
                throw std::bad_alloc();
            if (drawing.path == QLatin1String("library.vsdx"))
                throw std::runtime_error("zip: broken central directory");
            if (drawing.path == QLatin1String("failure.vsdx"))
                throw Failure(QStringLiteral("the drawing went away"));
            if (drawing.path == QLatin1String("odd.vsdx"))
                throw 7;
            FileOutcome outcome;
            outcome.replacements = 2;
            outcome.written = true;
            return outcome;
        },
        [&](int, const BatchDrawing &drawing, const FileOutcome &outcome) {
            reported << drawing.path;
            outcomes.push_back(outcome);
        });
    ASSERT_EQ(reported, paths);
    const char *messages[]
        = { "", "brimwell-cli: memory.vsdx: could not be processed: not enough memory\n",
              "brimwell-cli: library.vsdx: could not be processed: zip: broken central directory\n",
              "brimwell-cli: failure.vsdx: could not be processed: the drawing went away\n",
              "brimwell-cli: odd.vsdx: could not be processed: an unknown error\n", "" };
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const bool threw = messages[i][0] != '\0';
        EXPECT_EQ(outcomes[i].messages.toStdString(), messages[i]);
        EXPECT_EQ(outcomes[i].failures, threw ? 1 : 0) << i;
        EXPECT_EQ(outcomes[i].replacements, threw ? 0 : 2) << i;
        EXPECT_EQ(outcomes[i].written, !threw) << i;
    }
}

// A report that cannot be made (standard output lost) stops the run: the list is asked no
// further, no drawing is begun after it, and every drawing begun before it is still handed to
// report.
TEST(Batch, AReportThatThrowsStopsTheRunAfterTheDrawingsBegun)
{
    QStringList paths;
    for (int i = 0; i < 1000; ++i)
        paths << QString::number(i);
    std::mutex mutex;
    std::condition_variable reportedFirst;
    bool reported = false;
    std::atomic<int> started = 0;
    int given = 0;
    int reports = 0;
    try {
        processInListOrder(
            listOf(paths, &given), 2,
            [&](const BatchDrawing &drawing) {
                ++started;
                // The drawings after the first wait for its report, so the run cannot be
                // through before it stops.
                if (drawing.path != QLatin1String("0")) {
                    std::unique_lock lock(mutex);
                    EXPECT_TRUE(reportedFirst.wait_for(
                        lock, std::chrono::seconds(60), [&] { return reported; }));
                }
                return FileOutcome {};
            },
            [&](int, const BatchDrawing &, const FileOutcome &) {
                ++reports;
                {
                    std::lock_guard lock(mutex);
                    reported = true;
                }
                reportedFirst.notify_all();
                throw Failure(QStringLiteral("cannot write the results to standard output"));
            });
        ADD_FAILURE() << "the report's failure was not thrown on";
    } catch (const Failure &failure) {
        EXPECT_EQ(
            failure.description(), QStringLiteral("cannot write the results to standard output"));
    }
    // No further than the workers could run ahead of the first report.
    EXPECT_LE(given, 128);
    EXPECT_LE(started, given);
    EXPECT_EQ(reports, started);
}

// The bytes an outcome holds while it waits are given back once it is reported: else, past the
// limit, every worker but the one on the next drawing to report would stand idle for the rest
// of the run. Pairs of drawings wait for each other, so a pair only gets through when both run
// side by side.
TEST(Batch, BytesHeldByReportedOutcomesAreGivenBackSoWorkersStillRunSideBySide)
{
    QStringList paths;
    for (int i = 0; i < 24; ++i)
        paths << QString::number(i);
    std::mutex mutex;
    std::condition_variable arrived;
    std::map<int, int> atMeeting; // pair -> drawings of it that arrived
    std::atomic<bool> gaveUp = false;
    std::vector<int> metAlone;
    qsizetype passed = 0;
    processInListOrder(
        listOf(paths), 2,
        [&](const BatchDrawing &drawing) {
            const int pair = drawing.path.toInt() / 2;
            std::unique_lock lock(mutex);
            ++atMeeting[pair];
            arrived.notify_all();
            // The deadline only keeps a broken run from hanging the suite.
            if (!gaveUp && !arrived.wait_for(lock, std::chrono::seconds(60), [&] {
                    return atMeeting[pair] == 2;
                })) {
                gaveUp = true;
                metAlone.push_back(pair);
            }
            lock.unlock();
            FileOutcome outcome;
            outcome.changes.resize(1);
            outcome.changes.front().before = QString(512 * 1024, QLatin1Char('x')); // 1 MiB
            return outcome;
        },
        [&](int, const BatchDrawing &, const FileOutcome &outcome) {
            passed += outcome.changes.front().before.size() * 2;
        });
    EXPECT_TRUE(metAlone.empty()) << "pair " << metAlone.front() << " never ran side by side";
    // Far more than the few MiB the waiting outcomes may hold.
    EXPECT_GE(passed, qsizetype(24) << 20);
}
