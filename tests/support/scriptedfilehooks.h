#pragma once

#include "core/filehooks.h"

#include <functional>

// File hooks whose answers a test sets as functions, for tables of faults; the system calls
// themselves stay the system's.
class ScriptedFileHooks : public FileHooks
{
public:
    std::function<int(Step step, qint64 offset, qint64 &length)> onFault;
    std::function<void()> onWaitingForLock;

    int fault(Step step, qint64 offset, qint64 &length) override
    {
        return onFault ? onFault(step, offset, length) : 0;
    }
    void waitingForLock() override
    {
        if (onWaitingForLock)
            onWaitingForLock();
    }
};
