#pragma once

class Waiter;

namespace Main {

// Waits the given number of seconds while letting pending window events run. A wait that
// the clock's midnight restart interrupts ends at the first check after midnight.
void Pause(double seconds, Waiter &waiter);

} // namespace Main
