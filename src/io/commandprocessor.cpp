#include "commandprocessor.h"
#include "io/iolog.h"

#include "command.h"

#include <QDebug>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <memory>

CommandProcessor::CommandProcessor(QObject *parent)
    : Object(parent)
{
}

void CommandProcessor::queue(Command *command, bool prepend)
{
    if (!command)
        return;
    if (QThread::currentThread() != thread()) {
        // The queue takes no lock: producers in other threads post their command to ours.
        QPointer<Command> guarded(command);
        QMetaObject::invokeMethod(
            this, [this, guarded, prepend] { queue(guarded.data(), prepend); }, Qt::QueuedConnection);
        return;
    }
    if (command->request().isEmpty())
        qCWarning(lcIo) << objectName() << "Komanda prazna";
    commands.removeAll(nullptr);
    if (commands.contains(command))
        qCWarning(lcIo) << objectName() << "Komanda vec postoji u buffer-u" << command->name();
    command->setState(Command::Queued);
    if (prepend)
        commands.prepend(command);
    else
        commands.append(command);
    emit queueSizeChanged(commands.size());
}

bool CommandProcessor::release(Command *command, int ms)
{
    if (!command)
        return true;
    const auto forget = [this, command] {
        if (current == command)
            current = nullptr;
        if (commands.removeAll(QPointer<Command>(command)) > 0)
            emit queueSizeChanged(commands.size());
    };
    QThread *own = thread();
    // In its own thread, or with no thread running it, nothing else uses the queue now.
    if (own == QThread::currentThread() || !own || !own->isRunning()) {
        forget();
        return true;
    }
    // A guarded pointer is not enough across threads: the command could go while this processor's thread is using
    // it. That thread lets go of it, behind whatever is pending there, the call handing this command over included.
    auto taken = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        this,
        [forget, taken] {
            forget();
            taken->release();
        },
        Qt::QueuedConnection);
    return taken->tryAcquire(1, ms);
}

void CommandProcessor::requeue(bool prepend)
{
    if (!current)
        return;
    Command *command = current;
    current = nullptr;
    queue(command, prepend);
}

void CommandProcessor::nextCommand()
{
    current = nullptr;
    while (!commands.isEmpty() && !current) {
        current = commands.takeFirst();
        if (!current)
            qCWarning(lcIo) << objectName() << "Komanda obrisana dok je cekala u redu, preskacem je";
    }
}

void CommandProcessor::clearQueue()
{
    commands.clear();
}
