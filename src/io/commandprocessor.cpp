#include "commandprocessor.h"
#include "io/iolog.h"

#include "command.h"

#include <QDebug>
#include <QPointer>
#include <QThread>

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
