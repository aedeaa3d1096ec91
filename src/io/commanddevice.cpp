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
