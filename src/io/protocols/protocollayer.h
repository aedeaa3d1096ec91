#pragma once

#include "io/commandprocessor.h"
#include "io/iodevice.h"

#include <QByteArray>
#include <QMap>
#include <QPointer>

// Sits between one port below (the slave) and addressed devices above (the masters); passes bytes through.
class ProtocolLayer : public CommandProcessor, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(QString slave READ getSlave WRITE setSlave)
    Q_PROPERTY(QString master READ getMaster WRITE setMaster)

public:
    Q_INVOKABLE explicit ProtocolLayer(QObject *parent = nullptr);

    // Non-owning; guarded so that a destroyed port or device reads as none.
    QPointer<QObject> slave;
    // Ordered by address bytes; the n-th mark belongs to the n-th master.
    QMap<QByteArray, QPointer<QObject>> masters;
    QMap<QByteArray, bool> checksumMarks;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;

    void setSlave(QString path);
    QString getSlave();
    // An entry is path~address, the address percent-encoded, with "#" at its end for the checksum mark.
    void setMaster(QString entry);
    QString getMaster();
};
