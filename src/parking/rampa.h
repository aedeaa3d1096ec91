/*
 * Keeps the last report of a barrier controller and offers it as properties. Incoming packets
 * drive the setters, while the hold, stop and pulse slots send commands, and rollCall() chooses
 * among the hold and stop ones. Received bytes enter through receive() or read(), and outgoing
 * frames leave as the sent() signal. The flags hold what the controller last said, not what was
 * last asked of it.
 */
#pragma once

#include "io/iodevice.h"
#include "parking/barrier.h"

#include <QByteArray>

class InductionLoop;

// A barrier controller speaking CRC-framed packets with sequence numbers: the roll call turns the barrier's
// command into hold and stop commands of its outputs, every valid packet updates the flags and the state.
class Rampa : public Barrier, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(bool gateIsOpen READ getGateIsOpen WRITE setGateIsOpen NOTIFY gateIsOpenChanged)
    Q_PROPERTY(bool gateIsClosed READ getGateIsClosed WRITE setGateIsClosed NOTIFY gateIsClosedChanged)
    Q_PROPERTY(bool gateSafety READ getGateSafety WRITE setGateSafety NOTIFY gateSafetyChanged)
    Q_PROPERTY(bool button READ getButton WRITE setButon NOTIFY buttonChanged)
    Q_PROPERTY(bool accessSensor READ getAccessSensor WRITE setAccessSensor NOTIFY accessSensorChanged)
    Q_PROPERTY(bool passSensor READ getPassSensor WRITE setPassSensor NOTIFY passSensorChanged)
    Q_PROPERTY(bool outOpen READ getOutOpen WRITE setOutOpen NOTIFY outOpenChanged)
    Q_PROPERTY(bool outClose READ getOutClose WRITE setOutClose NOTIFY outCloseChanged)
    Q_PROPERTY(bool outAvailable READ getOutAvailable WRITE setOutAvailable NOTIFY outAvailableChanged)

public:
    Q_INVOKABLE explicit Rampa(QObject *parent = nullptr);
    ~Rampa() override;

    // Also the destination of commands and polls; packets from the next address, 0x11, are
    // accepted too.
    static constexpr uchar controllerAddress = 0x10;
    // A packet reaching this size is dropped, so the longest one taken has 63 bytes, 54 of them
    // data.
    static constexpr int bufferSize = 64;
    // A pause longer than this between two bytes drops the frame being collected.
    static constexpr int byteGapMs = 200;

    bool getGateIsOpen() const { return m_gateIsOpen; }
    bool getGateIsClosed() const { return m_gateIsClosed; }
    bool getGateSafety() const { return m_gateSafety; }
    bool getButton() const { return m_button; }
    bool getAccessSensor() const { return m_accessSensor; }
    bool getPassSensor() const { return m_passSensor; }
    bool getOutOpen() const { return m_outOpen; }
    bool getOutClose() const { return m_outClose; }
    bool getOutAvailable() const { return m_outAvailable; }

    uchar sequence() const { return m_sequence; }
    quint16 value() const { return m_value; }
    InductionLoop *accessLoop() const { return m_accessLoop; }
    InductionLoop *passLoop() const { return m_passLoop; }
    // The frame ack() built last.
    QByteArray sendBuffer() const { return m_send; }

signals:
    // Sent when the pass loop clears while the barrier is not reported closed.
    void passed();
    // Repeated for each packet with the button bit set, unless the command is cmdOpen.
    void button();
    void buttonSafe();
    void LogTekst(QString text);
    // Ends the handling of a packet: the flags are up to date by then.
    void StanjeLPT(uchar status);
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void outAvailableChanged(bool value);
    void outCloseChanged(bool value);
    void outOpenChanged(bool value);
    void passSensorChanged(bool value);
    void accessSensorChanged(bool value);
    void buttonChanged(bool value);
    void gateSafetyChanged(bool value);
    void gateIsClosedChanged(bool value);
    void gateIsOpenChanged(bool value);

public slots:
    void pulseOpen();
    void pulseClose();
    void holdOpen();
    void holdClose();
    void stopOpen();
    void stopClose();
    void green();
    void red();
    void ack();
    void readChar(uchar byte);
    void read(QByteArray data) override;
    void write(QByteArray data) override;
    void open() override;
    void close() override;
    // Goes the same way as read().
    void receive(QByteArray message) override;
    void rollCall() override;
    // Calling this or the setters below changes only the local copy and sends no command to the
    // controller.
    void setOutAvailable(bool value);
    void setOutClose(bool value);
    void setOutOpen(bool value);
    void setPassSensor(bool value);
    void setAccessSensor(bool value);
    void setButon(bool value);
    void setGateSafety(bool value);
    void setGateIsClosed(bool value);
    void setGateIsOpen(bool value);

private:
    // Builds a frame to the destination with the given sequence bytes; no command bytes make a poll.
    QByteArray frame(uchar destination, uchar first, uchar second, const QByteArray &command);
    void sendCommand(uchar a, uchar b, uchar c);
    void poll();
    // Expects a complete packet with a checked CRC; returns false when it holds fewer than five
    // data bytes.
    bool handlePacket(const QByteArray &packet);

    bool m_gateIsOpen = false;
    bool m_gateIsClosed = false;
    bool m_gateSafety = false;
    bool m_button = false;
    bool m_accessSensor = false;
    bool m_passSensor = false;
    // True when the controller's output bit is 0, as for m_outClose.
    bool m_outOpen = false;
    bool m_outClose = false;
    bool m_outAvailable = false;

    // Second sequence byte of the last packet; frame() turns 0 into 1.
    uchar m_sequence = 1;
    // Source of the last packet that asked for an answer.
    uchar m_ackDestination = controllerAddress;
    // The frame built last, be it a command, a poll or an answer.
    QByteArray m_send;
    // Empty between packets; otherwise it starts with 0xAA.
    QByteArray m_receive;
    // Clock::elapsed() at the last byte, for the gap test.
    qint64 m_lastByte = 0;
    quint16 m_value = 0;
    // Both loops are owned here and deleted by the destructor.
    InductionLoop *m_accessLoop;
    InductionLoop *m_passLoop;
};
