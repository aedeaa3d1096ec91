#pragma once

#include "rfid/cardreader.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The older framing of the hex-line reader: "~", one address byte, then command lines that end at a byte that is
// neither a letter nor a digit; a lower-case letter starts the next command. Its state lasts between chunks.
class HexLineFramer
{
public:
    // The longest line kept; a longer one is dropped and the parser waits for the next "~".
    static constexpr int maxLine = 1024;

    // The complete lines in the bytes, for the device at the address; overflowed tells of a dropped line.
    QList<QByteArray> feed(const QByteArray &bytes, uchar address, bool *overflowed = nullptr);

private:
    enum State { Idle, Address, Data };
    int m_state = Idle;
    QByteArray m_line;
};

// Proximity card reader that speaks short ASCII lines: "k" and the card code in hex, "t" for its button; the
// host answers with one- or two-letter commands. Sits above a tilde layer, or straight on a port (older framing).
class CardReaderHEX : public CardReader
{
    Q_OBJECT
    Q_PROPERTY(bool checksum READ checksum WRITE setChecksum NOTIFY checksumChanged)
    Q_PROPERTY(bool wiegand READ wiegand WRITE setWiegand NOTIFY wiegandChanged)

public:
    Q_INVOKABLE explicit CardReaderHEX(QObject *parent = nullptr);

    bool checksum() const { return m_checksum; }
    bool wiegand() const { return m_wiegand; }

    // What one line means, before anything is done about it.
    struct Line
    {
        enum Kind { Code, Button, Ignored, Unknown, BadChecksum, BadLength, BadWiegand };
        Kind kind = Unknown;
        // The code for checkCode, or the code text of a rejected card line.
        QString code;
    };
    static Line interpret(const QByteArray &line, bool checksum, bool wiegand);

signals:
    void buttonPressed();
    void received(QByteArray data);
    void sent(QByteArray data);
    void checksumChanged(bool checksum);
    void wiegandChanged(bool wiegand);

public slots:
    virtual void read(QByteArray data);
    virtual void write(QByteArray data);
    void execute(QByteArray line);
    void readOld(QByteArray data);
    void accept();
    void refuse();
    void blink();
    void identify();
    void bell();
    void unlock();
    void acceptOld();
    void refuseOld();
    void setChecksum(bool checksum);
    void setWiegand(bool wiegand);

private:
    bool m_checksum = true;
    bool m_wiegand = false;
    HexLineFramer m_old;
};
