#pragma once

#include "parking/parkinggate.h"

#include <QDateTime>

class QTimer;

// A parking gate whose lines live on a remote input/output peer, reached through short text payloads
// ('u' inputs, 'i' outputs, 's' status, '?' asks for an answer) inside addressed frames.
class PiParkingGate : public ParkingGate
{
    Q_OBJECT
    Q_PROPERTY(QString inputMask READ inputMask WRITE setInputMask NOTIFY inputMaskChanged)

public:
    Q_INVOKABLE explicit PiParkingGate(QObject *parent = nullptr);

    QString inputMask() const { return m_inputMask; }
    QString peerStatus() const { return m_peerStatus; }
    // Before this moment no roll call runs; invalid until the first one.
    QDateTime nextRollCall() const { return m_nextRollCall; }

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void inputMaskChanged(QString inputMask);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void connectIO(QString path) override;
    virtual void receiveInput(QString field);
    virtual void receiveOutput(QString field);
    virtual void ack();
    void processInput() override;
    void receiveStatus(QString status);
    void rollCall() override;
    void setInputMask(QString inputMask);
    void red();
    void green();

private:
    // Drives one motor line towards the barrier's end position in pulses; the other line is released.
    void drive(DigitalOutput *line, DigitalOutput *other, State end);
    // With no roll-call interval the gate waits single-shot for its next roll-call time instead of spinning.
    void scheduleWake();

    QString m_inputMask = QStringLiteral("000110");
    QDateTime m_nextRollCall;
    QString m_peerStatus = QStringLiteral("R");
    // A first roll call has run: from then on the gate keeps rolling.
    bool m_rolling = false;
    QTimer *m_wake;
};
