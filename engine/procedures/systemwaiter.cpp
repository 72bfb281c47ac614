/*
 * Gives Waiter the local wall clock and the Qt event loop, for Pause's waits.
 */
#include "engine/procedures/systemwaiter.h"

#include <QCoreApplication>
#include <QThread>
#include <QTime>

double SystemWaiter::secondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void SystemWaiter::processEvents()
{
    QCoreApplication::processEvents();
    QThread::msleep(10);
}
