/*
 * Carries the wanted state of an output to a pin through the pigpio daemon. sendValue reads the
 * wish, opens a connection, applies the inversion, writes the level and closes the connection
 * again; the stored value changes only when the write succeeded. A pulse is a turnOn followed by a
 * turnOff from a timer.
 */
#include "remotegpio.h"
#include "parking/parkinglog.h"
#include "parking/pigpioclient.h"

#include <QDebug>
#include <QTimer>

namespace {

QString level(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

RemoteGPIO::RemoteGPIO(QObject *parent)
    : DigitalOutput(parent)
    , m_pulseTimer(new QTimer(this))
    , m_client(PigpioClient::daemon())
{
    // Single shot, so one pulse leads to one turnOff rather than a repeating series.
    m_pulseTimer->setSingleShot(true);
    connect(m_pulseTimer, &QTimer::timeout, this, &DigitalOutput::turnOff);
}

void RemoteGPIO::setGpio(int gpio)
{
    // The sign is handled before the comparison: going from 17 to -17 flips the inversion although
    // the pin stays 17 and gpioChanged isn't emitted.
    setInverted(gpio < 0);
    if (gpio < 0)
        gpio = -gpio;
    if (gpio == m_gpio)
        return;
    m_gpio = gpio;
    emit gpioChanged(gpio);
}

void RemoteGPIO::setIp(QString ip)
{
    if (ip == m_ip)
        return;
    m_ip = ip;
    emit ipChanged(ip);
}

void RemoteGPIO::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged(mode);
}

void RemoteGPIO::setPullMode(int pullMode)
{
    if (pullMode == m_pullMode)
        return;
    m_pullMode = pullMode;
    emit pullModeChanged(pullMode);
}

void RemoteGPIO::setCallback(int callback)
{
    if (callback == m_callback)
        return;
    m_callback = callback;
    emit callbackChanged(callback);
}

void RemoteGPIO::pulse(int interval)
{
    // Pin 0 is the initial value and counts as not set.
    if (m_gpio == 0) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral("Gpio nije ispravno postavljen");
        return;
    }
    turnOn();
    // Starting a running timer restarts it, so a pulse of 500 ms repeated after 300 ms ends at 800
    // ms.
    m_pulseTimer->start(interval);
}

void RemoteGPIO::pulse()
{
    pulse(defaultPulseMs);
}

void RemoteGPIO::sendValue()
{
    // Anything but '0' or '1' means there is nothing to write, and no connection is opened.
    const char wish = charWanted();
    if (wish != '0' && wish != '1') {
        qCDebug(lcParking).noquote() << objectName()
                + QStringLiteral("Konekcija se ne uspostavlja ako se vrijednost ne mijenja");
        return;
    }
    const int pi = m_client->start(m_ip.toLatin1());
    if (pi < 0) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral("Greska povezivanja sa udaljenim Raspberry Pi")
                                        << pi;
        return;
    }
    // With inversion a wish of '1' gives true != true, so 0 is written, and a wish of '0' writes
    // 1.
    const bool on = (wish == '1') != inverted();
    const int result = m_client->write(pi, unsigned(m_gpio), on ? 1 : 0);
    if (result != 0) {
        qCCritical(lcParking).noquote() << objectName() + QStringLiteral("Greska ") + QString::number(result)
                + QStringLiteral(" nije uspjelo postavljanje ") + level(on) + QStringLiteral(" na pin")
                + QString::number(m_gpio);
    } else {
        qCDebug(lcParking).noquote() << objectName() + QStringLiteral(" Postavljena vrijednost ") + level(on)
                + QStringLiteral(" na pin") + QString::number(m_gpio);
        // Stores the logical wish, not the pin level, so readers needn't know about the inversion.
        setValue(wish == '1');
    }
    // Reached after success and failure alike, so every opened connection is closed.
    m_client->stop(pi);
}
