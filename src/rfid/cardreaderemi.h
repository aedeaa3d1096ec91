#pragma once

#include "rfid/cardreader.h"

#include <QByteArray>

// Proximity card reader that sends fixed 11-byte packets under a CRC-8 when a card is presented; the host
// answers with an accept or a refuse packet. Wired straight to a port.
class CardReaderEMI : public CardReader
{
    Q_OBJECT
    Q_PROPERTY(bool unsafe READ unsafe WRITE setUnsafe NOTIFY unsafeChanged)

public:
    static constexpr int packetSize = 11;
    // The longest quiet spell inside a packet before its bytes are dropped.
    static constexpr qint64 maxPauseMs = 500;

    Q_INVOKABLE CardReaderEMI();

    bool unsafe() const { return m_unsafe; }

    // One received byte through the packet parser.
    void readChar(char byte);

signals:
    void received(QByteArray data);
    void sent(QByteArray data);
    void unsafeChanged(bool unsafe);

public slots:
    virtual void accept();
    virtual void refuse();
    virtual void read(QByteArray data);
    virtual void write(QByteArray data);
    void setUnsafe(bool unsafe);

private:
    QByteArray answer(uchar kind, const char (&tail)[6]) const;
    void judge();

    bool m_unsafe = false;
    uchar m_packet[packetSize] = {};
    int m_count = 0;
    qint64 m_lastByte = 0;
    QByteArray m_lenient;
};
