#pragma once

#include "protocollayer.h"

#include <QPointer>

// Addressed frames "~", address, payload, carriage return between one port and many devices.
class TildeProtocol : public ProtocolLayer
{
    Q_OBJECT
    Q_PROPERTY(QString addressDelimiter READ addressDelimiter WRITE setAddressDelimiter NOTIFY addressDelimiterChanged)
    Q_PROPERTY(int bufferSize READ bufferSize WRITE setBufferSize NOTIFY bufferSizeChanged)

public:
    Q_INVOKABLE explicit TildeProtocol(QObject *parent = nullptr);

    QString addressDelimiter() const { return m_addressDelimiter; }
    int bufferSize() const { return m_bufferSize; }

    // The most bytes an incoming frame part may hold before it is dropped.
    static constexpr int maxFrameBytes = 64 * 1024;

signals:
    void addressDelimiterChanged(QString arg);
    void bufferSizeChanged(int bufferSize);

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void readV1(QByteArray data);
    void writeV1(QByteArray data);
    void receivedData();

    void setAddressDelimiter(QString arg);
    // Values below 1 are refused.
    void setBufferSize(int bufferSize);

private:
    enum ParserState { Idle, Address, Data, Checksum };

    bool senderAddress(QByteArray *address, bool *mark);
    void startFrame();
    // Appends a wire byte to a frame part; past the bound everything up to the next "~" is dropped.
    void append(QByteArray &part, char byte);
    void readChar(char byte);
    void readCharV1(char byte);
    // Hands a payload to the current master's read slot and passes it up.
    void deliver(const QByteArray &payload);

    QString m_addressDelimiter;
    int m_bufferSize = 64;
    int m_state = Idle;
    QByteArray m_address;
    QByteArray m_payload;
    QByteArray m_checksum;
    QPointer<QObject> m_master;
    bool m_overflow = false;
};
