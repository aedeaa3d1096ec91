#pragma once

#include "legacy/cport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

// Older thermal ticket printer driver: the operations append printer commands to a buffer and PotvrdiStampu
// sends it in one frame, AA 55, a fixed header, the length, the commands and a CRC-16.
class Custom : public QObject
{
    Q_OBJECT

public:
    enum VrstaCustom { CustomTG = 0, CustomKiosk = 1 };
    // The length byte of the frame describes at most 255 command bytes.
    static constexpr int maxBuffer = 255;

    explicit Custom(VrstaCustom vrsta = CustomTG);

    void DodijeliPort(CPort *port) { m_port = port; }
    CPort *port() const { return m_port; }
    bool zauzet() const { return m_busy; }
    QByteArray buffer() const { return m_buffer; }

    void Init();
    void FontWideBold();
    void FontNormal();
    void FontSmall();
    void AlignCenter(QString txt);
    void Tekst(QString txt);
    void BarKod(QString txt);
    void DjelimicnoRezanje();
    void PotpunoRezanje();
    void PrebaciRamUBanku(unsigned char banka);
    void PrebaciBankuURam(unsigned char banka);
    void PosaljiRamBanku(unsigned int duzina);
    void ProcitajBanku(unsigned char banka, unsigned int duzina);

    // False when the buffer is too long for the frame: nothing is sent.
    bool PotvrdiStampu();
    void TestPrint();

    // The print frame of a command buffer.
    static QByteArray frame(const QByteArray &commands);

signals:
    // Busy while a print frame is being handed to the port.
    void busyChanged(bool busy);

private:
    QPointer<CPort> m_port;
    bool m_busy = false;
    VrstaCustom m_vrsta;
    QByteArray m_buffer;
    quint32 m_bankLength = 0;
    quint32 m_bankReceived = 0;
    quint32 m_bankWritten = 0;
};
