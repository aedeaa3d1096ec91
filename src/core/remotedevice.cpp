#include "remotedevice.h"

RemoteDevice::RemoteDevice(QObject *parent)
    : Object(parent)
{
}

void RemoteDevice::rollCall() { }
