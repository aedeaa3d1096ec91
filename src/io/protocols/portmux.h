/*
 * Lets several users share one device, each on a channel of its own. In the signals and slots
 * without a channel number, a lone QByteArray means the shared stream with its framing, and a char
 * beside it means the data of one channel.
 */
#pragma once

#include "io/iodevice.h"

#include <QByteArray>
#include <QMap>
#include <QObject>

// Up to ten byte streams, channels "0" to "9", over one device: "~" and the channel select, "~" in data doubled.
class PortMUX : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)

public:
    Q_INVOKABLE explicit PortMUX(QObject *parent);
    Q_INVOKABLE PortMUX();

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void received(QByteArray data, char channel);
    void received0(QByteArray data);
    void received1(QByteArray data);
    void received2(QByteArray data);
    void received3(QByteArray data);
    void received4(QByteArray data);
    void received5(QByteArray data);
    void received6(QByteArray data);
    void received7(QByteArray data);
    void received8(QByteArray data);
    void received9(QByteArray data);
    // The data before framing; the framed bytes follow in the other sent.
    void sent(QByteArray data, char channel);

public slots:
    void read(QByteArray data) override;
    // Straight to the shared device, no channel selected.
    void write(QByteArray data) override;
    void write(QByteArray data, char channel);
    void write0(QByteArray data) { write(data, '0'); }
    void write1(QByteArray data) { write(data, '1'); }
    void write2(QByteArray data) { write(data, '2'); }
    void write3(QByteArray data) { write(data, '3'); }
    void write4(QByteArray data) { write(data, '4'); }
    void write5(QByteArray data) { write(data, '5'); }
    void write6(QByteArray data) { write(data, '6'); }
    void write7(QByteArray data) { write(data, '7'); }
    void write8(QByteArray data) { write(data, '8'); }
    void write9(QByteArray data) { write(data, '9'); }
    // Only re-emits its arguments as received: the channel buffers and the numbered signals are
    // not involved.
    void read(QByteArray data, char channel);

private:
    void readChar(char byte);
    void passUp(quint8 channel, const QByteArray &data);

    QMap<quint8, QByteArray> m_channels;
    // 0 until a select arrives. Kept between reads, as a peer need not repeat the select.
    quint8 m_receiveChannel = 0;
    // Kept between reads, so a "~" pair split over two of them is still one data byte.
    bool m_escape = false;
};
