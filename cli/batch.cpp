#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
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
            FileOutcome outcome = process(drawing);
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
        report(index, done.drawing, done.outcome);
    }
    for (std::thread &worker : workers)
        worker.join();
    if (listFailure)
        std::rethrow_exception(listFailure);
}
