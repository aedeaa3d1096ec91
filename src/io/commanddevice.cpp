#include "commanddevice.h"
#include "io/iolog.h"

#include "command.h"
#include "commandprocessor.h"
#include "registry/objectmodel.h"

#include <QDebug>

CommandDevice::CommandDevice(QObject *parent)
    : QObject(parent)
    , command(new Command(this))
{
}

CommandDevice::~CommandDevice()
{
    // The processor may run in another thread, with the command waiting there, in use or on its way: it lets go of
    // it there first. One that does not answer in time may still use it, so the command is left undeleted.
    CommandProcessor *processor = processorObject.data();
    if (processor && !processor->release(command)) {
        qCCritical(lcIo) << objectName() << "Procesor komandi ne odgovara, komanda nije obrisana";
        command->setParent(nullptr);
    }
}

void CommandDevice::setProcessor(QString processor)
{
    if (processor == m_processor)
        return;
    auto *found
        = ObjectModel::instance()->findAs<CommandProcessor>(processor, nullptr, QStringLiteral("CommandProcessor"));
    if (!found)
        return;
    processorObject = found;
    m_processor = processor;
    emit processorChanged(processor);
}

void CommandDevice::sendCommand()
{
    if (!processorObject) {
        qCCritical(lcIo) << objectName() << "Nije dodijeljen procesor za komande, ne moze se poslati";
        return;
    }
    processorObject->queue(command, false);
}
