#pragma once

#include "parking/parkinggate.h"

class Rampa;

// A parking gate whose inputs come from a CRC-frame barrier controller it owns; its byte stream passes
// through that controller, which also takes the light and pulse commands.
class EmiParkingGate : public ParkingGate
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit EmiParkingGate(QObject *parent = nullptr);

    Rampa *controller() const { return m_controller; }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void open() override;
    void close() override;
    void sendOpen() override;
    void sendClose() override;
    void sendCheck() override;
    void red();
    void green();
    void inputReceived();
    void processInput() override;

private:
    Rampa *m_controller;
};
