/*
 * Builds a ticket as a run of printer command bytes and hands it to the assigned port in one
 * frame. The methods for fonts, text, barcodes, cuts and bank transfers only append to one shared
 * buffer, so the order of calls is the order on the ticket. Init starts a ticket by emptying that
 * buffer and PotvrdiStampu ends it, as TestPrint shows.
 */
#include "custom.h"

#include "io/crccalc.h"
#include "legacylog.h"

Custom::Custom(VrstaCustom vrsta)
    : m_vrsta(vrsta)
{
}

// Sending leaves the buffer filled, so without this call the next ticket would begin with the
// previous one.
void Custom::Init()
{
    m_buffer.clear();
    m_buffer += "\x1B\x40";
}

void Custom::FontWideBold()
{
    m_buffer += "\x1B\x21\x28\x1B\x61\x31";
}

void Custom::FontNormal()
{
    m_buffer += "\x1B\x21\x02\n\n";
}

void Custom::FontSmall()
{
    m_buffer += "\x1B\x21\x01\n\n";
}

void Custom::AlignCenter(QString txt)
{
    qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" Ne korisnti se parametar txt ") + txt;
    m_buffer += "\x1B\x61\x31";
}

void Custom::Tekst(QString txt)
{
    m_buffer += txt.toUtf8();
}

void Custom::BarKod(QString txt)
{
    m_buffer += QByteArray("\x1D\x7C\x34\x1D\x77\x02\x1D\x68\xA0\x1D\x48\x32\x1D\x6B\x45\x08");
    m_buffer += txt.toUtf8();
}

void Custom::DjelimicnoRezanje()
{
    m_buffer += "\x1B\x6D";
}

void Custom::PotpunoRezanje()
{
    m_buffer += "\x1B\x69";
}

void Custom::PrebaciRamUBanku(unsigned char banka)
{
    m_buffer += "\x1B\xFE";
    m_buffer += char(banka);
}

void Custom::PrebaciBankuURam(unsigned char banka)
{
    m_buffer += "\x1B\xFC";
    m_buffer += char(banka);
}

void Custom::PosaljiRamBanku(unsigned int duzina)
{
    // The count goes out in two-byte words, low byte first: 1000 bytes are 500 words, 0x01F4, sent
    // as F4 01.
    const unsigned int words = duzina / 2;
    m_buffer += "\x1B\xFB";
    m_buffer += char(words & 0xFF);
    m_buffer += char((words >> 8) & 0xFF);
    m_bankLength = duzina;
    m_bankReceived = 0;
    m_bankWritten = 0;
}

void Custom::ProcitajBanku(unsigned char banka, unsigned int duzina)
{
    PrebaciBankuURam(banka);
    PosaljiRamBanku(duzina);
}

QByteArray Custom::frame(const QByteArray &commands)
{
    // The explicit length keeps the zero byte of the header, where a plain C string would end.
    QByteArray framed("\xAA\x55\x11\x00\x01\x02", 6);
    framed += char(commands.size() & 0xFF);
    framed += commands;
    // The CRC covers the header and the length byte too, and follows low byte first.
    const quint16 crc = CRCCalc::CRC16MCURampa(framed);
    framed += char(crc & 0xFF);
    framed += char(crc >> 8);
    return framed;
}

// Also false when no port is assigned; true means handed to the port, not printed.
bool Custom::PotvrdiStampu()
{
    m_busy = true;
    emit busyChanged(true);
    bool sent = false;
    if (m_buffer.size() > maxBuffer) {
        // The length byte would describe another ticket than the one sent.
        qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" predugacak tiket: ")
                + QString::number(m_buffer.size()) + QStringLiteral(" bajtova, nije poslat");
    } else if (m_port) {
        m_port->PosaljiPaket(frame(m_buffer));
        sent = true;
    }
    m_busy = false;
    emit busyChanged(false);
    return sent;
}

void Custom::TestPrint()
{
    Init();
    FontWideBold();
    Tekst(QStringLiteral("NASLOV\n"));
    FontNormal();
    Tekst(QStringLiteral("Tekst\n"));
    DjelimicnoRezanje();
    BarKod(QStringLiteral("01234567"));
    FontSmall();
    Tekst(QStringLiteral("Tekst\n"));
    PotpunoRezanje();
    PotvrdiStampu();
}
