#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

struct termios;
class QTcpSocket;
class QUdpSocket;

// Older port of six kinds (placeholder, parallel, serial, TCP client, UDP, program): bytes go out through
// PosaljiPaket and every chunk that arrives leaves through StigaoPaket; a serial line is read by the port's
// own thread, one byte per chunk.
class CPort : public QThread
{
    Q_OBJECT

public:
    enum Vrsta { KindNULL = 0, KindLPT = 1, KindRS232 = 2, KindTCPIP = 3, KindUDP = 4, KindTerminal = 5 };
    // Modem line bits as TIOCMGET reports them.
    enum Line { LineDTR = 0x002, LineRTS = 0x004, LineCTS = 0x020, LineDCD = 0x040, LineRNG = 0x080, LineDSR = 0x100 };

    // The private LAN address of a new port and of the network rows the port table is seeded with.
    static const QString defaultAddress;
    // The loaded ports by their table ID.
    static QMap<int, CPort *> mapa;

    explicit CPort(QObject *parent = nullptr);
    // Stops the serial thread (within its 100 ms poll) and releases the descriptor and the process.
    ~CPort() override;

    void Otvori();
    void Zatvori();
    quint32 GetStatus();
    int GetCTS();
    int GetDSR();
    void SetStatus(int raise, int drop);
    void SetDTR(bool on);
    void SetRTS(bool on);
    void SetEhoRX(bool on) { ehoRX = on; }
    void SetEhoTX(bool on) { ehoTX = on; }
    int brojPrijemnika();

    // The raw line of the serial kind: speed by Baud (other rates keep the line's), parity by Parity (0 none,
    // 1 even, any other odd), always 8 data bits and one stop bit, reads of at least one byte.
    static void lineSettings(termios *tio, qint64 baud, int parity);
    // The serial descriptor, -1 while closed.
    int descriptor() const { return m_fd.load(); }

    int ID = -1;
    int VrstaID = KindNULL;
    QString Opis;
    QString Adresa;
    quint32 Port = 4204;
    qint64 Baud = 9600;
    int DataBits = 8;
    int Parity = 0;
    int StopBits = 0;
    std::atomic<bool> otvoren { false };
    std::atomic<bool> logRX { false };
    std::atomic<bool> logTX { false };
    std::atomic<bool> ehoRX { false };
    std::atomic<bool> ehoTX { false };
    std::atomic<bool> DTR { false };
    std::atomic<bool> RTS { false };
    std::atomic<bool> CTS { false };
    std::atomic<bool> DSR { false };
    std::atomic<bool> RNG { false };
    std::atomic<bool> DCD { false };
    // The chunk being handed out; an owner may fill it and call ObradiPaket on a placeholder port.
    QByteArray rxb;

    // Times of the last reception and sending; null until then. Safe from any thread.
    QDateTime lastRX() const;
    QDateTime lastTX() const;

signals:
    void StigaoPaket(QByteArray pkt);
    void PoslatPaket(QByteArray pkt);
    void OnDSR(bool set);
    void OnCTS(bool set);
    void OnDCD(bool set);
    void OnRTS(bool set);
    void OnDTR(bool set);
    void OnRNG(bool set);

public slots:
    void Otvoren();
    void Zatvoren();
    void ObradiPaket();
    void PosaljiZnak(char znak);
    void PosaljiPaket(const char *buff, int koliko);
    void PosaljiPaket(QByteArray *txb);
    void PosaljiPaket(QByteArray txb);
    void ReEmitujPaket(QByteArray *txb);
    void TCPGreska(QAbstractSocket::SocketError error);
    void NovoStanje(QAbstractSocket::SocketState state);
    void prcError(QProcess::ProcessError error);
    void prcFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void prcReadyReadStandardError() { }
    void prcReadyReadStandardOutput() { }
    void prcReadyRead();
    void prcStarted() { }
    void prcStateChanged(QProcess::ProcessState newState);

protected:
    void run() override;

private:
    void openSerial();
    void openTcp();
    void openUdp();
    void runTerminal();
    // Closes the descriptor under the transmit lock.
    void closeDescriptor();
    void stampRX();
    void logReception(const QByteArray &bytes);
    // Sleeps up to ms, woken early by the destructor.
    void pause(int ms);
    bool inPortThread() const { return QThread::currentThread() == this; }

    std::atomic<int> m_fd { -1 };
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_closeRequested { false };
    char m_cell = 0;
    // Guards the descriptor against a close while a sending writes to it, and the transmit buffer.
    QMutex m_txLock;
    QByteArray m_txb;
    mutable QMutex m_timeLock;
    QDateTime m_lastRX;
    QDateTime m_lastTX;
    QMutex m_pauseLock;
    QWaitCondition m_wake;
    QTcpSocket *m_tcp = nullptr;
    QUdpSocket *m_udp = nullptr;
    QProcess *m_process = nullptr;
};
