#pragma once

#include "io/iodevice.h"
#include "parking/barrier.h"

#include <QList>

class DigitalInput;
class DigitalOutput;
class Timer;

// A parking lane's barrier as six input and four output lines: ticket request, car passed, roll-call timer
// and drive pulse times; the subclasses move the lines to and from the hardware.
class ParkingGate : public Barrier, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(bool safeTicket READ safeTicket WRITE setSafeTicket NOTIFY safeTicketChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(QString pwm READ pwm WRITE setPwm NOTIFY pwmChanged)

public:
    Q_INVOKABLE explicit ParkingGate(QObject *parent = nullptr);

    bool safeTicket() const { return m_safeTicket; }
    int interval() const;
    QString pwm() const;
    int pulseOn() const { return m_pulseOn; }
    int pulseOff() const { return m_pulseOff; }
    // How long the opposite drive line must have been released before a drive line is switched on.
    static constexpr int reversalPause = 1000;

    DigitalInput *button() const { return m_button; }
    DigitalInput *frontLoop() const { return m_frontLoop; }
    DigitalInput *passLoop() const { return m_passLoop; }
    DigitalInput *gateSafety() const { return m_gateSafety; }
    DigitalInput *gateOpen() const { return m_gateOpen; }
    DigitalInput *gateClosed() const { return m_gateClosed; }
    DigitalOutput *semaphore() const { return m_semaphore; }
    DigitalOutput *openLine() const { return m_open; }
    DigitalOutput *closeLine() const { return m_close; }
    DigitalOutput *status() const { return m_status; }
    // button, frontLoop, passLoop, gateOpen, gateClosed, gateSafety: the order the subclasses number them.
    const QList<DigitalInput *> &inputs() const { return m_inputs; }
    Timer *rollCallTimer() const { return m_rollCallTimer; }

signals:
    void carPassed();
    void ticketRequest();
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void safeTicketChanged(bool safeTicket);
    void intervalChanged(int interval);
    void pwmChanged(QString pwm);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void updateCommand();
    void receive(QByteArray message) override;
    void setSafeTicket(bool safeTicket);
    void checkTicketRequest();
    virtual void sendOpen();
    virtual void sendClose();
    virtual void sendCheck();
    virtual void processInput();
    void setInterval(int interval);
    void setPwm(QString pwm);

private:
    DigitalInput *input(const QString &path);
    DigitalOutput *output(const QString &path);

    DigitalInput *m_button;
    DigitalInput *m_frontLoop;
    DigitalInput *m_passLoop;
    DigitalInput *m_gateSafety;
    DigitalInput *m_gateOpen;
    DigitalInput *m_gateClosed;
    DigitalOutput *m_semaphore;
    DigitalOutput *m_open;
    DigitalOutput *m_close;
    DigitalOutput *m_status;
    QList<DigitalInput *> m_inputs;
    Timer *m_rollCallTimer;
    bool m_safeTicket = false;
    int m_pulseOn = 1000;
    int m_pulseOff = 1000;
};
