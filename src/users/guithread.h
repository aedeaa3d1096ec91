#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

// Runs a function on the application's thread and waits for it; at once when already there or when there is
// no application. The process-wide models are created through it, so they always live on that thread.
template<typename Function> void runOnGuiThread(Function function)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        function();
        return;
    }
    QMetaObject::invokeMethod(application, function, Qt::BlockingQueuedConnection);
}
