/*
 * Declares a pin that exists only in memory, with its number, direction, value and inversion as Qt
 * properties. Configurations can set these like those of a real pin and follow the change signals.
 */
#pragma once

#include <QObject>

// A simulated pin with no hardware behind it: it only logs and signals, for trying out configurations.
class SingleGPIO : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int gpio READ gpio WRITE setGpio NOTIFY gpioChanged)
    Q_PROPERTY(bool direction READ direction WRITE setDirection NOTIFY directionChanged)
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted NOTIFY invertedChanged)

public:
    Q_INVOKABLE explicit SingleGPIO(QObject *parent = nullptr);

    int gpio() const { return m_gpio; }
    bool direction() const { return m_direction; }
    bool value() const { return m_value; }
    bool inverted() const { return m_inverted; }

signals:
    void gpioChanged(int arg);
    void directionChanged(bool arg);
    void valueChanged(bool arg);
    void invertedChanged(bool inverted);
    void onTrue();
    void onFalse();

public slots:
    void setGpio(int gpio);
    void setDirection(bool direction);
    // Emits valueChanged on each call, even for the same value, so receivers must cope with
    // repeats.
    void setValue(bool value);
    void setInverted(bool inverted);
    void setTrue();
    void setFalse();
    void toggle();

private:
    // Starts at -1 rather than 0, so choosing pin 0 still counts as a change and is logged and
    // signalled.
    int m_gpio = -1;
    bool m_direction = false;
    bool m_value = false;
    bool m_inverted = false;
};
