/*
 * Holds the wiring settings of a reader as Qt properties with change signals; the class itself
 * opens no connection and reads no pins.
 */
#pragma once

#include <QObject>
#include <QString>

// Where a Wiegand reader is wired: its two pins and the host of the pigpio daemon.
class RemoteWiegand : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int gpio0 READ gpio0 WRITE setGpio0 NOTIFY gpio0Changed)
    Q_PROPERTY(int gpio1 READ gpio1 WRITE setGpio1 NOTIFY gpio1Changed)
    Q_PROPERTY(QString ip READ ip WRITE setIp NOTIFY ipChanged)

public:
    Q_INVOKABLE explicit RemoteWiegand(QObject *parent = nullptr);

    int gpio0() const { return m_gpio0; }
    int gpio1() const { return m_gpio1; }
    QString ip() const { return m_ip; }

signals:
    void gpio0Changed(int gpio0);
    void gpio1Changed(int gpio1);
    void ipChanged(QString ip);

public slots:
    void setGpio0(int gpio0);
    void setGpio1(int gpio1);
    void setIp(QString ip);

private:
    // Both pins start at 0, and the host starts as loopback, meaning a daemon on the same machine.
    int m_gpio0 = 0;
    int m_gpio1 = 0;
    QString m_ip = QStringLiteral("127.0.0.1");
};
