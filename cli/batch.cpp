#include "cli/batch.h"

#include "cli/messages.h"
#include "core/failure.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// About what an outcome holds while it waits for an earlier one.
qsizetype heldBytes(const FileOutcome &outcome)
{
    qsizetype bytes
        = qsizetype(sizeof outcome) + 2 * (outcome.messages.size() + outcome.detail.size());
    for (const ChangeRow &row : outcome.changes) {
        bytes += qsizetype(sizeof row)
            + 2
                * (row.file.size() + row.page.size() + row.shapeId.size() + row.shapeName.size()
                    + row.place.size() + row.cell.size() + row.before.size() + row.after.size());
    }
    return bytes;
}

// The outcome of a drawing whose processing threw: a failure of that drawing alone, told like
// any other, so the run goes on and ends with its summary.
FileOutcome unexpectedFailure(const BatchDrawing &drawing, const std::exception_ptr &thrown)
{
    QString reason;
    try {
        std::rethrow_exception(thrown);
    } catch (const Failure &failure) {
        reason = failure.description();
    } catch (const std::bad_alloc &) {
        reason = QStringLiteral("not enough memory");
    } catch (const std::exception &error) {
        reason = QString::fromLocal8Bit(error.what());
    } catch (...) {
        reason = QStringLiteral("an unknown error");
    }
    FileOutcome outcome;
    outcome.failures = 1;
    outcome.messages
        = Messages::aboutFile(drawing.path, QStringLiteral("could not be processed: ") + reason);
    outcome.kind = QString::fromLatin1(failureKindName(FailureKind::Other));
    return outcome;
}

} // namespace

void processInListOrder(const std::function<std::optional<BatchDrawing>()> &next, int jobs,
    const std::function<FileOutcome(const BatchDrawing &)> &process,
    const std::function<void(int, const BatchDrawing &, const FileOutcome &)> &report)
{
    const int workerCount = std::max(jobs, 1);
    // A worker starts no drawing more than this far ahead of the one reported last, nor while
    // the outcomes waiting for an earlier one hold more than this many bytes, so memory stays
    // flat however long the list and however slow one drawing is. The window is wide enough
    // that the other workers keep going while one works through a drawing a hundred times the
    // size of the rest.
    const int ahead = 64 * workerCount;
    const qsizetype heldLimit = qsizetype(4) << 20;

    struct Done
    {
        BatchDrawing drawing;
        FileOutcome outcome;
    };
    std::mutex mutex;
    std::condition_variable startable; // a drawing may be started, or the list has ended
    std::condition_variable finished; // an outcome has come in
    std::deque<std::pair<int, BatchDrawing>> waiting; // given out, not yet started
    std::map<int, Done> outcomes; // done, not yet reported
    qsizetype held = 0;
    int nextReport = 0;
    bool listEnded = false;

    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // The drawing reported next is always started, so the run cannot stall.
            startable.wait(lock, [&] {
                return (waiting.empty() && listEnded)
                    || (!waiting.empty()
                        && (waiting.front().first == nextReport || held < heldLimit));
            });
            if (waiting.empty())
                return;
            auto [index, drawing] = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            FileOutcome outcome;
            try {
                outcome = process(drawing);
            } catch (...) {
                // Left to the thread, it would end the program with no word of what was done.
                outcome = unexpectedFailure(drawing, std::current_exception());
            }
            lock.lock();
            held += heldBytes(outcome);
            outcomes.emplace(index, Done { std::move(drawing), std::move(outcome) });
            finished.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back(work);
    auto endList = [&] {
        {
            std::lock_guard lock(mutex);
            listEnded = true;
        }
        startable.notify_all();
    };

    std::exception_ptr listFailure;
    std::exception_ptr reportFailure;
    int given = 0;
    for (int index = 0;; ++index) {
        // Only this thread changes listEnded, so it reads it without the lock.
        while (!listEnded && given < index + ahead) {
            std::optional<BatchDrawing> drawing;
            try {
                drawing = next();
            } catch (...) {
                listFailure = std::current_exception();
            }
            if (!drawing) {
                endList();
                break;
            }
            {
                std::lock_guard lock(mutex);
                waiting.emplace_back(given++, std::move(*drawing));
            }
            startable.notify_one();
        }
        if (listEnded && index == given)
            break;
        Done done;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return outcomes.count(index) > 0; });
            auto ready = outcomes.find(index);
            done = std::move(ready->second);
            outcomes.erase(ready);
            held -= heldBytes(done.outcome);
            nextReport = index + 1;
        }
        startable.notify_all();
        try {
            report(index, done.drawing, done.outcome);
        } catch (...) {
            if (reportFailure)
                continue;
            // The run stops: what no worker has begun is dropped; what they have is finished,
            // as a drawing cannot be left half saved, and reported as far as report can.
            reportFailure = std::current_exception();
            {
                std::lock_guard lock(mutex);
                // Workers take the drawings in order, so those begun are the ones before.
                if (!waiting.empty())
                    given = waiting.front().first;
                waiting.clear();
                listEnded = true;
            }
            startable.notify_all();
        }
    }
    for (std::thread &worker : workers)
        worker.join();
    if (reportFailure)
        std::rethrow_exception(reportFailure);
    if (listFailure)
        std::rethrow_exception(listFailure);
}
