#pragma once

#include "benchload.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <vector>

// The median time, in milliseconds, from posting a call to an object of another thread until the call runs there,
// the other thread asleep in its event loop for idleUs each time: what a queued signal between two threads of a
// driver costs.
inline double benchThreadHopMs(int hops = 1000, int idleUs = 200)
{
    QThread thread;
    QObject receiver;
    receiver.moveToThread(&thread);
    thread.start();
    std::vector<qint64> times;
    times.reserve(size_t(hops));
    for (int i = 0; i < hops + 50; ++i) {
        std::atomic<qint64> ranAt { 0 };
        const qint64 start = nowNs();
        QMetaObject::invokeMethod(
            &receiver, [&ranAt] { ranAt = nowNs(); }, Qt::QueuedConnection);
        while (ranAt.load() == 0)
            QThread::yieldCurrentThread();
        // The first hops warm the thread up.
        if (i >= 50)
            times.push_back(ranAt.load() - start);
        QThread::usleep(unsigned(idleUs));
    }
    thread.quit();
    thread.wait();
    return double(median(times)) / 1e6;
}
