#pragma once

#include "core/object.h"

#include <QString>

// The address and port of a pigpio daemon; its pin operations do nothing.
class PiPLC : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(int port READ port WRITE setPortNumber NOTIFY portChanged)

public:
    Q_INVOKABLE explicit PiPLC(QObject *parent = nullptr);

    QString address() const { return m_address; }
    int port() const { return m_port; }

signals:
    void addressChanged(QString address);
    void portChanged(int port);

public slots:
    void setAddress(QString address);
    void setPin(int gpio, bool pullUp);
    void setPin(int gpio);
    void setPort(int gpio, bool value);
    void setPort(int gpio);
    void start();

private:
    // Writing the port has no effect.
    void setPortNumber(int port) { Q_UNUSED(port) }

    QString m_address = QStringLiteral("127.0.0.1");
    int m_port = 8888;
};
