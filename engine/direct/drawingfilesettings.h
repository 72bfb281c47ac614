#pragma once

#include <QByteArray>
#include <QDateTime>

#include <chrono>
#include <functional>

class FileHooks;

// How the built-in engine opens and saves drawing files. The defaults are the program's; tests
// pass hooks of their own.
struct DrawingFileSettings
{
    // How long opening a drawing waits while another Brimwell process edits it.
    std::chrono::milliseconds lockWait = std::chrono::minutes(2);
    // The system calls of opening and saving, the system's own when null.
    FileHooks *hooks = nullptr;
    // Damages each newly written archive before it is read back, as a fault in libzip or in
    // memory would; empty in the program.
    std::function<void(QByteArray &archive)> damageBeforeReadBack;
    // The time a changed drawing says it was saved at; the system clock when empty. Tests that
    // compare the bytes of two runs give both the same time.
    std::function<QDateTime()> clock;
};
