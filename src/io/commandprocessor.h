#pragma once

#include "core/object.h"
#include "core/workerthread.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

class Command;

// The queue of commands of a driver that talks to its device one exchange at a time.
class CommandProcessor : public Object
{
    Q_OBJECT
    Q_PROPERTY(int queueSize READ queueSize NOTIFY queueSizeChanged)

public:
    Q_INVOKABLE explicit CommandProcessor(QObject *parent = nullptr);

    int queueSize() const { return commands.size(); }

    // Lets go of a command its owner is about to delete, waiting or current, in this processor's thread. From
    // another thread it waits at most ms for that thread to take the call: false when it did not, and the command
    // may still be in use there.
    bool release(Command *command, int ms = WorkerThread::defaultStopMs);

    // Guarded: a command deleted while it waits is dropped from the queue instead of being used.
    QPointer<Command> current;
    QDateTime lastSent;
    QList<QPointer<Command>> commands;

signals:
    void queueSizeChanged(int size);

public slots:
    // Called from another thread, the command is handed over to this processor's thread.
    void queue(Command *command, bool prepend = false);
    void requeue(bool prepend = false);
    void nextCommand();
    void clearQueue();
};
