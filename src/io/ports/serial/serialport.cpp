/*
 * Runs a serial line on the event loop of its thread. Incoming data goes from readyRead through
 * onReadyRead() and read() to the received signal. A failed open or an error on the line starts a
 * timer that calls open() until it succeeds, so start() need not be repeated after a failure.
 */
#include "serialport.h"
#include "io/iolog.h"

#include <QDebug>
#include <QMetaEnum>
#include <QTimer>

SerialPort::SerialPort(QObject *parent)
    : Object(parent)
    , m_port(new QSerialPort(this))
    , m_reopenTimer(new QTimer(this))
    , m_baudRate(m_port->baudRate())
{
    is(QStringLiteral("QSerialPort"), m_port);
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialPort::onError);
    m_reopenTimer->setInterval(5000);
    connect(m_reopenTimer, &QTimer::timeout, this, &SerialPort::open);
}

void SerialPort::setAddress(QString address)
{
    if (m_address == address)
        return;
    m_address = address;
    m_port->setPortName(address);
    emit addressChanged(address);
}

void SerialPort::setBaudRate(int baudRate)
{
    if (m_baudRate == baudRate)
        return;
    m_baudRate = baudRate;
    m_port->setBaudRate(baudRate, QSerialPort::AllDirections);
    emit baudRateChanged(baudRate);
}

void SerialPort::start()
{
    open();
}

void SerialPort::open()
{
    if (m_port->open(QIODevice::ReadWrite)) {
        qCInfo(lcIo) << objectName() << "Otvoren serijski port " << m_address << m_baudRate;
        // The timer repeats, so without this it would call open() on the open port every 5
        // seconds.
        m_reopenTimer->stop();
    } else {
        qCCritical(lcIo) << objectName() << "Greska otvaranja serijskog porta " << m_address << m_baudRate
                         << m_port->errorString();
        m_reopenTimer->start();
    }
}

void SerialPort::close()
{
    qCWarning(lcIo) << objectName() << "closing port (user)";
    if (m_port->isOpen())
        m_port->close();
    else
        qCWarning(lcIo) << objectName() << "Port nije bio otvoren";
}

void SerialPort::read(QByteArray data)
{
    emit received(data);
}

void SerialPort::write(QByteArray data)
{
    // Emitted before the port gets the data, so it marks the request and not a completed write.
    emit sent(data);
    m_port->write(data);
    // Out now, without waiting for the write notifier behind the events queued before it (a screen's repaint).
    m_port->flush();
}

void SerialPort::onReadyRead()
{
    read(m_port->readAll());
}

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    // QSerialPort also raises errorOccurred with NoError when it clears its error; that must not
    // start a reopen.
    if (error == QSerialPort::NoError)
        return;
    qCWarning(lcIo) << objectName() << "Error occured "
                    << QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(error);
    // QSerialPort refuses to open a port that is still open, so the timer's open() needs it closed
    // first.
    if (m_port->isOpen()) {
        qCWarning(lcIo) << objectName() << "closing port (error)";
        m_port->close();
    }
    m_reopenTimer->start();
}
