#pragma once

#include "rfid/cardreader.h"
#include "rfid/pn532interface.h"

#include <QByteArray>
#include <QString>

#include <memory>

class PN532;
class Timer;

// Card reader for an NFC controller on a serial line in its high-speed UART mode: at every poll wakes the
// controller, reads its firmware once, configures it and lists one type A card, whose UID becomes the code.
// It is the controller driver's transport: frames go out through sent, bytes come back through read.
class PN532Reader : public CardReader, public PN532Interface
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(QString chip READ chip WRITE setChip NOTIFY chipChanged)
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY versionChanged)

public:
    static constexpr int ackTimeoutMs = 10;
    static constexpr int uidSize = 7;

    Q_INVOKABLE explicit PN532Reader(QObject *parent = nullptr);
    ~PN532Reader() override;

    int interval() const { return m_interval; }
    QString chip() const { return m_chip; }
    QString version() const { return m_version; }
    bool polling() const { return m_polling; }

    void begin() override;
    void wakeup() override;
    int8_t writeCommand(const uint8_t *header, uint8_t hlen, const uint8_t *body = nullptr, uint8_t blen = 0) override;
    int16_t readResponse(uint8_t buf[], uint8_t len, uint16_t timeout = 1000) override;

signals:
    void sent(QByteArray data);
    void waitComplete();
    void received(QByteArray data);
    void intervalChanged(int interval);
    void chipChanged(QString chip);
    void versionChanged(QString version);

public slots:
    void write(QByteArray data);
    void read(QByteArray data);
    void start();
    void readTag();
    void setInterval(int interval);
    void setChip(QString chip);
    void setVersion(QString version);

private:
    // Waits up to timeout ms for count bytes and takes them out; -2 when they did not come.
    int receive(QByteArray &out, int count, uint16_t timeout);

    int m_interval = 300;
    QString m_chip;
    QString m_version;
    std::unique_ptr<PN532> m_driver;
    Timer *m_timer = nullptr;
    QByteArray m_buffer;
    int m_expected = 0;
    uint8_t m_lastCommand = 0;
    // A poll waits in nested event loops; a tick meanwhile must not start another.
    bool m_polling = false;
};
