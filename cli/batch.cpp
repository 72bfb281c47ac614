#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

void processInListOrder(const QStringList &paths, int jobs,
    const std::function<FileOutcome(const QString &)> &process,
    const std::function<void(int, const FileOutcome &)> &report)
{
    const int count = int(paths.size());
    const int workerCount = std::clamp(jobs, 1, std::max(count, 1));
    // Only outcomes still waiting for an earlier one are held, and a worker starts no drawing
    // more than this far ahead of the one reported last, so memory stays flat however long the
    // list and however slow one drawing is.
    const int ahead = 4 * workerCount;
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
                reported.wait(lock, [&] { return index < nextReport + ahead; });
            }
            FileOutcome outcome = process(paths[index]);
            {
                std::lock_guard lock(mutex);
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
            nextReport = index + 1;
        }
        reported.notify_all();
        report(index, outcome);
    }
    for (std::thread &worker : workers)
        worker.join();
}
