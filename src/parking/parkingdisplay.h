#pragma once

#include "io/iodevice.h"

#include <QObject>

// The free-places sign: sends its number as a short fixed-width frame down the chain on a periodic timer.
class ParkingDisplay : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(int number READ getNumber WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(int interval READ getInterval WRITE setInterval NOTIFY intervalChanged)

public:
    Q_INVOKABLE explicit ParkingDisplay(QObject *parent = nullptr);

    // The frame that shows a number; empty for a negative one.
    static QByteArray frame(int number);

signals:
    void numberChanged(int number);
    void intervalChanged(int interval);
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
    void sendData();
    int getNumber() const { return m_number; }
    int getInterval() const { return m_interval; }
    void setNumber(int number);
    void setInterval(int interval);
    void read(QByteArray data) override;
    void write(QByteArray data) override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    int m_number = 0;
    int m_interval = 0;
    int m_timer = 0;
};
