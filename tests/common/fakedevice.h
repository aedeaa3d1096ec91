#pragma once

#include "io/iodevice.h"

#include <QList>

// An in-memory byte-stream device: the test feeds bytes as if from the wire and reads back all
// that was written to it. It can be told to drop writes.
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
    void clear()
    {
        m_written.clear();
        m_read.clear();
    }

    bool dropWrites = false;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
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
        countWrite(data);
        m_written.append(data);
        emit sent(data);
    }

private:
    QList<QByteArray> m_written;
    QList<QByteArray> m_read;
};
