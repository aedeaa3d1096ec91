#pragma once

#include "core/object.h"

#include <QByteArray>

// A device driven by messages: sends them by a signal, receives them by a slot.
class RemoteDevice : public Object
{
    Q_OBJECT

public:
    explicit RemoteDevice(QObject *parent = nullptr);

signals:
    void send(QByteArray message);

public slots:
    virtual void receive(QByteArray message) = 0;
    virtual void rollCall();
};

// Placeholder type kept for configurations that name it; it holds nothing.
class PollDevice
{
public:
    PollDevice() = default;
};
