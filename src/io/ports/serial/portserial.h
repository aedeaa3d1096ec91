#pragma once

#include "io/iodevice.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <atomic>

class QTimer;

// Raw termios port in its own thread; bytes in and out as an IODevice. Writes never block the caller:
// what the line does not take at once waits in a bounded queue that the port's thread drains.
class PortSerial : public QThread, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)
    Q_PROPERTY(QString address READ getAddress WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(int baudRate READ getBaudRate WRITE setBaudRate NOTIFY baudRateChanged)
    Q_PROPERTY(int parity READ getParity WRITE setParity NOTIFY parityChanged)
    Q_PROPERTY(int stopBits READ getStopBits WRITE setStopBits NOTIFY stopBitsChanged)
    Q_PROPERTY(int byteSize READ getByteSize WRITE setByteSize NOTIFY byteSizeChanged)
    Q_PROPERTY(int comMask READ comMask WRITE setComMask NOTIFY comMaskChanged)
    Q_PROPERTY(int rxBufferSize READ rxBufferSize WRITE setRxBufferSize NOTIFY rxBufferSizeChanged)
    Q_PROPERTY(int rxBufferTimeout READ rxBufferTimeout WRITE setRxBufferTimeout NOTIFY rxBufferTimeoutChanged)

public:
    enum State { StateClosed = 1, StateClosing = 2, StateOpening = 3, StateOpen = 4 };
    Q_ENUM(State)

    // Bytes that may wait for the line; a write that would go past it is refused and reported.
    static constexpr int writeQueueLimit = 1 << 20;

    Q_INVOKABLE explicit PortSerial(QObject *parent = nullptr);
    ~PortSerial() override;

    State state() const { return m_state; }

    QString getAddress() const;
    int getBaudRate() const;
    int getParity() const;
    int getStopBits() const;
    int getByteSize() const;
    int comMask() const { return int(m_comMask); }
    // Most bytes grouped before they go up; a larger size from configuration is refused.
    static constexpr int MaxRxBufferSize = 64 * 1024;
    int rxBufferSize() const;
    int rxBufferTimeout() const;
    // Bytes written but not yet taken by the line.
    int queuedBytes() const;

public slots:
    void run() override;
    void write(QByteArray data) override;
    void read(QByteArray data) override;
    virtual void open();
    virtual void close();
    virtual void work();
    void rxBufferSend();

    void setAddress(QString address);
    void setBaudRate(int baudRate);
    void setParity(int parity);
    void setStopBits(int stopBits);
    void setByteSize(int byteSize);
    void setComMask(int comMask);
    void setRxBufferSize(int size);
    void setRxBufferTimeout(int timeout);

signals:
    void sent(QByteArray data) override;
    void received(QByteArray data) override;

    void addressChanged(QString address);
    void baudRateChanged(int baudRate);
    void parityChanged(int parity);
    void stopBitsChanged(int stopBits);
    void byteSizeChanged(int byteSize);
    void comMaskChanged(int comMask);
    void rxBufferSizeChanged(int size);
    void rxBufferTimeoutChanged(int timeout);
    // A write that was refused (queue full) or failed on the line.
    void error(QString message);

private:
    // Waits up to ms milliseconds; returns early, and true, when the thread is asked to stop.
    bool pause(int ms);
    void wake();
    void drainWake();
    void restartFlushTimer();
    bool setLineValue(int &field, int value);
    // Writes what the line takes now; with m_fdLock held for reading. Finished blocks go to done,
    // failed ones to failed.
    void drainQueue(int fd, QList<QByteArray> *done, QList<QByteArray> *failed);
    void reportWrites(const QList<QByteArray> &done, const QList<QByteArray> &failed);

    QTimer *m_flushTimer = nullptr;
    QByteArray m_rxBuffer;
    int m_rxBufferSize = 0;
    int m_rxBufferTimeout = 0;
    quint32 m_comMask = 0;
    std::atomic<State> m_state { StateClosed };
    QString m_address = QStringLiteral("/dev/ptmx");
    int m_baudRate = 9600;
    int m_parity = 0;
    int m_stopBits = 0;
    int m_byteSize = 8;
    int m_fd = -1;

    // Line settings, set on the owner's thread and read by open() on the reading thread.
    mutable QMutex m_settingsLock;
    // Held shared while the descriptor is used and exclusively while it changes, so a write never meets
    // a closing descriptor, and a write that blocks on a full line does not hold up the reader.
    QReadWriteLock m_fdLock;
    // The receive buffer and its size and time-out, shared by the reading thread and the flush.
    mutable QMutex m_bufferLock;
    // Wakes the reading thread out of its waits on close and destruction.
    int m_wakeFd = -1;
    std::atomic<bool> m_stop { false };

    // Blocks waiting for the line, the first one partly written up to m_writeOffset.
    mutable QMutex m_writeLock;
    QList<QByteArray> m_writeQueue;
    int m_writeOffset = 0;
    int m_queuedBytes = 0;
};
