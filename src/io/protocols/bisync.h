#pragma once

#include "protocollayer.h"

// DLE STX ... DLE ETX frames with a CRC-16/MODBUS, DLE doubling and run-length packed answers, for one peer.
class Bisync : public ProtocolLayer
{
    Q_OBJECT

public:
    explicit Bisync(QObject *parent = nullptr);

    // The most bytes one incoming frame may hold before it is dropped.
    static constexpr int maxFrameBytes = 64 * 1024;

public slots:
    void read(QByteArray data) override;
    void write(QByteArray data) override;

private:
    void readChar(char byte);
    void completeFrame();

    QByteArray m_frame;
    bool m_escape = false;
    int m_crcCountdown = 0;
    bool m_overflow = false;
};
