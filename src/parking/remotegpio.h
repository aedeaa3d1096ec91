#pragma once

#include "io/digitaloutput.h"

class PigpioClient;
class QTimer;

// An output pin of a Raspberry Pi: each wish is written through the pigpio daemon on a connection of its own;
// a negative pin number inverts the line; pulses switch it on for a while.
class RemoteGPIO : public DigitalOutput
{
    Q_OBJECT
    Q_PROPERTY(int gpio READ gpio WRITE setGpio NOTIFY gpioChanged)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(int pullMode READ pullMode WRITE setPullMode NOTIFY pullModeChanged)
    Q_PROPERTY(int callback READ callback WRITE setCallback NOTIFY callbackChanged)

public:
    Q_INVOKABLE explicit RemoteGPIO(QObject *parent = nullptr);

    static constexpr int defaultPulseMs = 500;

    int gpio() const { return m_gpio; }
    QString ip() const { return m_ip; }
    int mode() const { return m_mode; }
    int pullMode() const { return m_pullMode; }
    int callback() const { return m_callback; }
    QTimer *pulseTimer() const { return m_pulseTimer; }
    // The daemon's client; the real one unless a test sets its own.
    void setClient(PigpioClient *client) { m_client = client; }

signals:
    void gpioChanged(int gpio);
    void ipChanged(QString ip);
    void modeChanged(int mode);
    void pullModeChanged(int pullMode);
    void callbackChanged(int callback);

public slots:
    void pulse(int interval);
    void pulse();
    void setGpio(int gpio);
    void setIp(QString ip);
    void sendValue() override;
    void setMode(int mode);
    void setPullMode(int pullMode);
    void setCallback(int callback);

private:
    int m_gpio = 0;
    QString m_ip = QStringLiteral("127.0.0.1");
    int m_mode = 0;
    int m_pullMode = 0;
    int m_callback = 0;
    QTimer *m_pulseTimer;
    PigpioClient *m_client;
};
