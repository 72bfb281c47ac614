#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

void processInListOrder(const QStringList &paths, int jobs,
    const std::function<FileOutcome(const QString &)> &process,
    const std::function<void(int, const FileOutcome &)> &report)
{
    const int count = int(paths.size());
    const int workerCount = std::clamp(jobs, 1, std::max(count, 1));
    // Only outcomes still waiting for an earlier one are held, and a worker starts no drawing
    // more than this far ahead of the one reported last, nor while the waiting outcomes hold
    // more than this many bytes, so memory stays flat however long the list and however slow
    // one drawing is. The window is wide enough that the other workers keep going while one
    // works through a drawing a hundred times the size of the rest.
    const int ahead = 64 * workerCount;
    const qsizetype heldLimit = qsizetype(4) << 20;
    qsizetype held = 0;
    std::map<int, FileOutcome> outcomes;
    std::mutex mutex;
    std::condition_variable done;
    std::condition_variable reported;
    int nextReport = 0;
    std::atomic<int> next = 0;

    auto work = [&] {
        for (int index = next++; index < count; index = next++) {
            {
                std::unique_lock lock(mutex);
                // The drawing reported next is always started, so the run cannot stall.
                reported.wait(lock, [&] {
                    return index == nextReport || (index < nextReport + ahead && held < heldLimit);
                });
            }
            FileOutcome outcome = process(paths[index]);
            {
                std::lock_guard lock(mutex);
                held += heldBytes(outcome);
                outcomes.emplace(index, std::move(outcome));
            }
            done.notify_one();
        }
    };

    std::vector<std::thread> workers;
    for (int i = 0; i < workerCount; ++i)
        workers.emplace_back(work);

    for (int index = 0; index < count; ++index) {
        FileOutcome outcome;
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return outcomes.count(index) > 0; });
            auto ready = outcomes.find(index);
            outcome = std::move(ready->second);
            outcomes.erase(ready);
            held -= heldBytes(outcome);
            nextReport = index + 1;
        }
        reported.notify_all();
        report(index, outcome);
    }
    for (std::thread &worker : workers)
        worker.join();
}
