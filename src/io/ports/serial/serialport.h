/*
 * Puts a QSerialPort behind the slots and signals of IODevice: write() passes data out, and what
 * arrives comes up through read(). The address must be set before start(), which makes the first
 * attempt to open the line.
 */
#pragma once

#include "core/object.h"
#include "io/iodevice.h"

#include <QSerialPort>

class QTimer;

// Serial line through QSerialPort on the owner's event loop; reopens itself after any error.
class SerialPort : public Object, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int baudRate READ baudRate WRITE setBaudRate NOTIFY baudRateChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)

public:
    Q_INVOKABLE explicit SerialPort(QObject *parent = nullptr);

    int baudRate() const { return m_baudRate; }
    QString address() const { return m_address; }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void baudRateChanged(int baudRate);
    void addressChanged(QString address);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void setAddress(QString address);
    void setBaudRate(int baudRate);
    void start();
    void open();
    void close();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

private:
    // Declared before m_baudRate, which the constructor initialises from this port's own rate;
    // members are initialised in declaration order.
    QSerialPort *m_port;
    QTimer *m_reopenTimer;
    int m_baudRate;
    QString m_address;
};
