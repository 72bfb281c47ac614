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
    // Only outcomes still waiting for an earlier one are held, so memory stays flat however
    // long the list.
    std::map<int, FileOutcome> outcomes;
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<int> next = 0;

    auto work = [&] {
        for (int index = next++; index < count; index = next++) {
            FileOutcome outcome = process(paths[index]);
            {
                std::lock_guard lock(mutex);
                outcomes.emplace(index, std::move(outcome));
            }
            done.notify_one();
        }
    };

    std::vector<std::thread> workers;
    const int workerCount = std::clamp(jobs, 1, std::max(count, 1));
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
        }
        report(index, outcome);
    }
    for (std::thread &worker : workers)
        worker.join();
}
