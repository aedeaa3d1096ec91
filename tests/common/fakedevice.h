#pragma once

#include "io/iodevice.h"

#include <QList>
#include <QString>

// An in-memory byte-stream device: the test feeds bytes as if from the wire and reads back all
// that was written to it. It can refuse to open, drop, stall or fail writes, as real lines do.
class FakeDevice : public QObject, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)

public:
    explicit FakeDevice(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Bytes as if they arrived from below.
    void feed(const QByteArray &data) { read(data); }
    QByteArray written() const { return m_written.join(); }
    QList<QByteArray> writes() const { return m_written; }
    QList<QByteArray> reads() const { return m_read; }
    // Writes held back while stallWrites is on, in order.
    QList<QByteArray> stalled() const { return m_stalled; }
    bool isOpen() const { return m_open; }
    void clear()
    {
        m_written.clear();
        m_read.clear();
        m_stalled.clear();
    }

    // The line takes the held-back writes now, as a stalled line that drains again.
    void releaseStalled()
    {
        const QList<QByteArray> held = m_stalled;
        m_stalled.clear();
        for (const QByteArray &data : held)
            accept(data);
    }

    bool dropWrites = false;
    // open() fails and reports it.
    bool refuseOpen = false;
    // Writes are held until releaseStalled(): nothing is sent meanwhile and the caller is not blocked.
    bool stallWrites = false;
    // Writes fail: nothing is written, the error is reported.
    bool failWrites = false;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;
    void error(QString message);

public slots:
    bool open()
    {
        if (refuseOpen) {
            emit error(QStringLiteral("open refused"));
            return false;
        }
        m_open = true;
        return true;
    }
    void close() { m_open = false; }
    void read(QByteArray data) override
    {
        countRead(data);
        m_read.append(data);
        emit received(data);
    }
    void write(QByteArray data) override
    {
        if (dropWrites)
            return;
        if (failWrites) {
            emit error(QStringLiteral("write failed"));
            return;
        }
        if (stallWrites) {
            m_stalled.append(data);
            return;
        }
        accept(data);
    }

private:
    void accept(const QByteArray &data)
    {
        countWrite(data);
        m_written.append(data);
        emit sent(data);
    }

    QList<QByteArray> m_written;
    QList<QByteArray> m_read;
    QList<QByteArray> m_stalled;
    bool m_open = false;
};
