#pragma once

#include <QByteArray>
#include <QObject>

// Driver of a KMUX fuel dispenser controller that multiplexes up to six dispensers (TA 1-6) on one line, every
// byte sent as a pair of the dispenser's address character and the byte. It answers the dispensers' requests,
// sends the price set when a nozzle is lifted (the block command for a blocked nozzle), acknowledges their
// reports and keeps a trace of the exchange with each of them.
class Neksan : public QObject
{
    Q_OBJECT

public:
    static constexpr uchar STX = 0x02;
    static constexpr uchar ETX = 0x03;
    static constexpr uchar ENQ = 0x05;
    static constexpr uchar ACK = 0x06;
    static constexpr uchar DC1 = 0x11;
    static constexpr uchar FILLER = 0xFF;
    static constexpr int receiveSize = 128;
    static constexpr int packetSize = 256;
    static constexpr int traceSize = 1024;
    static constexpr int nozzles = 6;
    // Sale counter value meaning no sale yet.
    static constexpr uchar noSale = 16;

    explicit Neksan(QObject *parent = nullptr);

    // The byte of a hexadecimal digit: the value low, its complement high.
    static uchar digitByte(int digit);
    // The digit of a byte, -1 when the byte is no valid digit.
    static int digitOf(uchar byte);
    // The address character of a dispenser.
    static char addressOf(int ta) { return char(ta + 47); }

    // Bytes of the queued packet of a dispenser (STX to ETX), empty when none.
    QByteArray queuedPacket(int ta) const;
    int enqCount(int ta) const;
    int traceIndex(int ta) const;
    uchar lastSale(int ta) const;
    // The dispenser whose pair is in progress; 0 when the next byte is an address character.
    int current() const { return m_current; }
    // Blocked nozzles get the block command instead of the price set.
    void setBlocked(int ta, int nozzle, bool blocked);

signals:
    void sent(QByteArray data);
    void received(QByteArray data);

public slots:
    void read(QByteArray data);
    void write(QByteArray data);
    void sendData(int kome);
    void sendChar(char znak, int kome);
    void ack(int kome);
    void giveLine(int kome);
    bool sendPrices(int rbrTA);
    void block(int rbrTA);
    void processData(int oodKoga);
    bool saveCount(int oodKoga);
    void nextEvent(int kome, uchar znak);

private:
    struct Dispenser
    {
        uchar receive[receiveSize] = {};
        int index = 0;
        uchar sum = 0;
        bool inPacket = false;
        bool checksumDue = false;
        bool corrupt = false;
        int fillers = 1;
        int enq = 0;
        bool ackEcho = false;
        bool lineEcho = false;
        uchar packet[packetSize] = {};
        int packetLength = 0;
        uchar lastSale = noSale;
        bool blocked[nozzles] = {};
        uchar trace[traceSize] = {};
        int traceIndex = 0;
        // Bytes stored since STX, byte 0 included; past the buffer they are counted only.
        int length = 0;
    };

    // Dispensers are numbered 1 to 6; the tables hold 8.
    static bool valid(int ta) { return ta >= 1 && ta <= 6; }
    void handle(uchar byte);
    void handleByte(int ta, uchar byte);
    void store(Dispenser &d, uchar byte);
    void queue(int ta, const QByteArray &digits);
    // The digit at a position of the packet just received, -1 past its end or for a byte that is no digit.
    int digitAt(const Dispenser &d, int position) const;

    Dispenser m_ta[8];
    int m_current = 0;
};
