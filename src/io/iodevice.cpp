/*
 * Links two byte-stream objects by path and keeps traffic totals for each direction.
 */
#include "iodevice.h"
#include "io/iolog.h"

#include "core/clock.h"
#include "registry/objectmodel.h"

#include <QDebug>

QObject *IODevice::ioObject()
{
    // A cross cast from the interface to the QObject side of the same instance; null if the class
    // has none.
    return dynamic_cast<QObject *>(this);
}

void IODevice::connectIO(QString path)
{
    QObject *self = ioObject();
    QObject *other = ObjectModel::instance()->findObject(path);
    if (!other) {
        qCCritical(lcIo) << self->objectName() << ": " << path << " nije pronadjen";
        return;
    }
    if (!other->qt_metacast("IODevice")) {
        qCCritical(lcIo) << self->objectName() << ": " << other->objectName() << " nije klase IODevice,";
        return;
    }
    // Bytes sent here are written to the other object, and what it receives is read here.
    QObject::connect(self, SIGNAL(sent(QByteArray)), other, SLOT(write(QByteArray)));
    QObject::connect(other, SIGNAL(received(QByteArray)), self, SLOT(read(QByteArray)));
}

void IODevice::countRead(const QByteArray &data)
{
    // An empty chunk leaves the time of the last traffic untouched.
    if (data.isEmpty())
        return;
    rxTime = Clock::now();
    rxCount += data.size();
}

void IODevice::countWrite(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    txTime = Clock::now();
    txCount += data.size();
}
