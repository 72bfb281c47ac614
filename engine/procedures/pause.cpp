#include "engine/procedures/pause.h"

#include "engine/procedures/waiter.h"

namespace Main {

void Pause(double seconds, Waiter &waiter)
{
    const double start = waiter.secondsSinceMidnight();
    for (;;) {
        const double now = waiter.secondsSinceMidnight();
        // Past midnight the clock reads less than at the start: the wait is over.
        if (now < start || now - start >= seconds)
            return;
        waiter.processEvents();
    }
}

} // namespace Main
