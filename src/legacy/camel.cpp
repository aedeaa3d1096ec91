/*
 * Drives a printer over a port from a ring of queued commands. PotvrdiRacun() sets the ring going,
 * and each Prozivka() step may then send the command at m_read, once the previous send has been
 * answered. Received bytes pass through PrimiPaket() and PrimiZnak(), which rebuild a frame or a
 * single control byte for ObradiPaket(). That reads the answer in the light of m_lastFrame and
 * advances m_read, leaves the command for another send or ends the run through PonistiRacun(). No
 * timer is started here, so Prozivka() has to be called repeatedly.
 */
#include "camel.h"

#include "core/clock.h"
#include "legacylog.h"

namespace {

constexpr unsigned char STX = 0x02;
constexpr unsigned char ETX = 0x03;
constexpr unsigned char EOT = 0x04;
constexpr unsigned char ENQ = 0x05;
constexpr unsigned char ACK = 0x06;
constexpr unsigned char DC1 = 0x11;
constexpr unsigned char NAK = 0x15;
constexpr unsigned char ETB = 0x17;

// Two digits of a number, as the printer's ID field takes it.
QByteArray twoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0').right(2);
}

} // namespace

Camel::Camel()
{
    // The first command asks for the printer's state, and its answer decides whether the printer
    // must be opened first.
    askStatus2();
    PotvrdiRacun();
}

void Camel::setPort(CPort *port)
{
    if (m_port)
        disconnect(m_port, &CPort::StigaoPaket, this, &Camel::PrimiPaket);
    m_port = port;
    // The port announces whole chunks; the receiver takes them byte by byte.
    if (port)
        connect(port, &CPort::StigaoPaket, this, &Camel::PrimiPaket);
}

QByteArray Camel::frame(const QByteArray &command)
{
    // Single control bytes and an empty command go out bare, without STX, ETX and LRC.
    if (command.isEmpty() || command.at(0) < 0x20)
        return command;
    QByteArray framed;
    framed.reserve(command.size() + 3);
    framed += char(STX);
    framed += command;
    framed += char(ETX);
    // The LRC is the XOR of the bytes after STX, ETX included: "S1" gives 0x53 ^ 0x31 ^ 0x03 =
    // 0x61.
    char lrc = 0;
    for (int i = 1; i < framed.size(); ++i)
        lrc ^= framed.at(i);
    framed += lrc;
    return framed;
}

// Returns a copy with the password starred out, from a bare command or a framed one: "o0112345"
// becomes "o01*****". The offsets follow the layouts built in OtvoriStampac() and PrijaviKasira()
// and must change with them.
QByteArray Camel::masked(const QByteArray &packet)
{
    const int start = packet.startsWith(char(STX)) ? 1 : 0;
    const QByteArray command = packet.mid(start);
    // Where the five password digits sit: after "o" and the printer ID, after "5", after "PC" and the cashier ID.
    int at = -1;
    if (command.startsWith('o'))
        at = 3;
    else if (command.startsWith('5'))
        at = 1;
    else if (command.startsWith("PC"))
        at = 4;
    if (at < 0)
        return packet;
    QByteArray hidden = packet;
    for (int i = start + at; i < start + at + 5 && i < hidden.size(); ++i) {
        // The frame's closing bytes stay as they are.
        if (start && i >= hidden.size() - 2)
            break;
        hidden[i] = '*';
    }
    return hidden;
}

void Camel::queue(const QByteArray &command)
{
    QByteArray copy = command;
    DodajKomandu(&copy);
}

void Camel::askStatus1()
{
    queue(QByteArray(1, char(ENQ)));
}

void Camel::askStatus2()
{
    queue(QByteArray(1, char(DC1)));
}

void Camel::askInfo1()
{
    queue("S1");
}

void Camel::askInfo2()
{
    queue("S2");
}

void Camel::askInfo3()
{
    queue("S3");
}

void Camel::askX()
{
    // The escape \xE0 ends at X because X is no hex digit; a letter from A to F there would be
    // swallowed by it.
    queue(QByteArray("I\xE0X"));
}

void Camel::askZ()
{
    queue(QByteArray("I\xE0Z"));
}

void Camel::askArtikli()
{
    queue(QByteArray("I\xE0P"));
}

void Camel::OtvoriStampac(int ids, QString pass)
{
    Q_UNUSED(pass)
    qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" Ne korisnti se parametar ids, pass ")
            + QString::number(ids);
    queue("o" + twoDigits(m_printerId) + m_operatorPassword.toLatin1());
}

void Camel::ZatvoriStampac()
{
    queue("zz");
}

void Camel::PrijaviKasira(QString pass)
{
    Q_UNUSED(pass)
    qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" Ne korisnti se parametar pass");
    queue("5" + m_cashierPassword.toLatin1());
}

void Camel::OdjaviKasira()
{
    queue("6");
}

void Camel::PonistiGreske()
{
    queue("e");
}

void Camel::DodajArtikal(unsigned long id, float kolicina)
{
    qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" Ne korisnti se parametar id, kolicina ")
            + QString::number(id) + QLatin1Char(' ') + QString::number(double(kolicina));
    queue("*0000100000001");
}

// The leading "1" is what ObradiPaket() looks for on an acknowledge to announce the receipt as
// printed.
void Camel::PotvrdiPlacanje(char vrsta)
{
    queue(QByteArray("1") + vrsta);
}

bool Camel::DodajKomandu(QByteArray *komanda)
{
    // A 128th command would make the ring read as empty.
    if (pending() >= ringSize - 1) {
        qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" red komandi pun, komanda odbijena");
        return false;
    }
    m_ring[m_write] = komanda ? *komanda : QByteArray();
    m_write = quint8((m_write + 1) % ringSize);
    return true;
}

void Camel::PosaljiKomandu(QByteArray *komanda)
{
    // Time and frame are recorded before the port is written, so an answer arriving during that
    // call is already matched to this frame.
    m_lastSend = Clock::now();
    m_lastFrame = frame(komanda ? *komanda : QByteArray());
    if (m_port)
        m_port->PosaljiPaket(m_lastFrame);
    emit PoslatPaket(m_lastFrame);
}

void Camel::IdiNaSledecuKomandu()
{
    // On an empty ring m_read must stay put, or it would step past m_write and old slots would
    // count as queued.
    if (m_read == m_write)
        return;
    m_read = quint8((m_read + 1) % ringSize);
    m_retries = 0;
}

void Camel::PotvrdiRacun()
{
    emit StampacZauzet(true);
    m_active = true;
    m_retries = 0;
}

// Ends the run, whether it failed or the ring simply ran empty. Setting m_write to m_read discards
// the commands still queued, and a receipt number not yet cleared by an acknowledged payment is
// reported as not printed.
void Camel::PonistiRacun()
{
    m_active = false;
    m_write = m_read;
    m_retries = 0;
    emit StampacZauzet(false);
    emit StampaRacuna(brojRacuna, false);
    brojRacuna = 0;
}

// DSR sets povezan and CTS sets spreman; Prozivka() goes by these two flags, not by the return
// value.
bool Camel::TestPort()
{
    const auto fail = [this](const char *text) {
        qCCritical(lcLegacy).noquote() << objectName() + QLatin1Char(' ') + QString::fromLatin1(text);
        emit StigaoPaket(QByteArray("?") + text);
        return false;
    };
    if (!m_port)
        return fail("Stampac nema port!");
    if (!m_port->GetDSR()) {
        povezan = false;
        spreman = false;
        return fail("Stampac nije povezan!");
    }
    povezan = true;
    if (m_port->GetCTS()) {
        spreman = true;
        return true;
    }
    spreman = false;
    return fail("Stampac nije spreman!");
}

void Camel::startOver()
{
    m_length = 0;
    m_inFrame = false;
    m_etx = false;
}

// Rebuilds an answer byte by byte: STX opens a frame, ETX or ETB marks its end, and the byte after
// that is the LRC. Outside a frame m_length stays 0, so a lone control byte sits at m_rx[0], where
// ObradiPaket() looks for the kind of answer.
void Camel::PrimiZnak(uchar znak)
{
    if (m_port) {
        const QDateTime rx = m_port->lastRX();
        if (m_lastAnswer.isNull() || m_lastAnswer.addSecs(500) < rx) {
            startOver();
            m_lastAnswer = Clock::now();
        }
    }
    m_rx[m_length] = znak;
    bool outside = false;
    if (m_inFrame) {
        // The byte that would be the 256th drops the frame and is itself judged as the first byte
        // outside one.
        if (m_length + 1 > 255) {
            startOver();
            m_rx[0] = znak;
            outside = true;
        } else {
            ++m_length;
        }
    }
    if (m_etx && !outside) {
        m_lastAnswer.setTime(Clock::time());
        unsigned char sum = 0;
        for (int i = 1; i < m_length; ++i)
            sum ^= m_rx[i];
        // The received LRC is part of the sum, so an intact frame gives 0.
        if (m_length >= 2 && sum != 0) {
            qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" LRC greska FP paketa");
            return;
        }
        ObradiPaket(m_rx, qMax(m_length - 2, 0));
        return;
    }
    if (znak > ETB)
        return;
    switch (znak) {
    case EOT:
    case ENQ:
    case ACK:
    case NAK:
        ObradiPaket(m_rx, 0);
        break;
    case ETX:
    case ETB:
        m_etx = true;
        break;
    case STX:
        m_inFrame = true;
        m_length = 1;
        break;
    default:
        break;
    }
}

void Camel::PrimiPaket(QByteArray pkt)
{
    for (const char byte : qAsConst(pkt))
        PrimiZnak(uchar(byte));
}

void Camel::statusAnswer(const unsigned char *paket)
{
    const unsigned char first = paket[1];
    const unsigned char second = paket[2];
    otvorenFiskalni = first & 0x01;
    otvorenNefiskalni = first & 0x02;
    bufferPun = first & 0x04;
    memorijaPuna = first & 0x08;
    memorijaPriKraju = first & 0x10;
    fiskalniMod = first & 0x20;
    // Above 0x40 the second byte reports an error: bits 0 and 1 stand alone, bits 2 and 3 number
    // the error within the class chosen by bit 5 or bit 4. 0x64 has bit 5 and group 1, so
    // errGreskaMemorije is set.
    if (second > 0x40) {
        errOpstaGreska = true;
        errPapir = second & 0x01;
        errDisplej = second & 0x02;
        const int group = (second >> 2) & 0x03;
        if (second & 0x20) {
            errFiskalnaGreska = group == 0;
            errGreskaMemorije = group == 1 || group == 2;
            errMemorijaPuna = group == 3;
        }
        if (second & 0x10) {
            errIznos = group == 0;
            errPorez = group == 1;
            errKorisnik = group == 2;
            errKomanda = group == 3;
        }
    } else {
        errOpstaGreska = errPapir = errDisplej = false;
        errFiskalnaGreska = errGreskaMemorije = errMemorijaPuna = false;
        errIznos = errPorez = errKorisnik = errKomanda = false;
    }
    m_answer = "SS";
    // A bare ACK was sent after a rejected command, so the run ends here; the ring is then empty
    // and the advance below does nothing.
    if (m_lastFrame == QByteArray(1, char(ACK)))
        PonistiRacun();
    // While the printer reports an error the status request stays and is asked again.
    if (!errOpstaGreska)
        IdiNaSledecuKomandu();
}

void Camel::ObradiPaket(unsigned char *paket, int duzina)
{
    m_lastAnswer = Clock::now();
    m_answer.clear();
    if (paket[0] == STX && m_port)
        m_port->PosaljiZnak(char(ACK));
    const unsigned char sent = m_lastFrame.isEmpty() ? 0 : uchar(m_lastFrame.at(0));
    if (!m_lastFrame.isEmpty() && sent == STX) {
        switch (paket[0]) {
        case STX:
            IdiNaSledecuKomandu();
            break;
        case ACK:
            if (m_lastFrame.size() > 1 && m_lastFrame.at(1) == '1') {
                if (brojRacuna)
                    emit StampaRacuna(brojRacuna, true);
                qCCritical(lcLegacy).noquote()
                    << objectName() + QStringLiteral(" Racun ") + QString::number(brojRacuna);
                brojRacuna = 0;
            }
            m_answer = "ACK";
            IdiNaSledecuKomandu();
            break;
        case NAK:
            // m_read is left alone, so a later poll step can send the command again; the sixth NAK
            // counted ends the run.
            if (++m_retries > 5) {
                qCCritical(lcLegacy).noquote() << objectName()
                        + QStringLiteral(" Stampac ne prima ispravne pakete \r\n\t\t(provjeriti vezu do stampaca)");
                PonistiRacun();
            }
            m_answer = "NAK";
            break;
        case ENQ: {
            const QByteArray rejected = masked(m_ring[m_read]);
            qCCritical(lcLegacy).noquote()
                << objectName() + QStringLiteral(" Greska u komandi: ") + QString::fromLatin1(rejected);
            m_answer = "?Pogresna  komanda: " + rejected;
            // This ACK becomes m_lastFrame, which routes the printer's next answer to
            // statusAnswer().
            QByteArray ack(1, char(ACK));
            PosaljiKomandu(&ack);
            break;
        }
        default:
            break;
        }
    } else if (!m_lastFrame.isEmpty() && (sent == ENQ || sent == ACK)) {
        statusAnswer(paket);
    } else if (!m_lastFrame.isEmpty() && sent == DC1) {
        m_answer = "S0";
        fpOtvoren = paket[1] & 0x01;
        senzorFioke = paket[1] & 0x08;
        nemaFirme = paket[1] & 0x20;
        if (fpOtvoren) {
            IdiNaSledecuKomandu();
        } else {
            // Open the printer and log the cashier in ahead of the unanswered request.
            const quint8 write = m_write;
            // Stepping back two slots makes room for both commands: with m_read 5 and m_write 7
            // they go into 3 and 4, and the status request in 5 is asked again after them. Adding
            // ringSize keeps the index from going negative near 0.
            m_read = quint8((m_read + ringSize - 2) % ringSize);
            m_write = m_read;
            OtvoriStampac(1, QString());
            PrijaviKasira(QString());
            PotvrdiRacun();
            m_write = write;
        }
    } else {
        qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" Nije obradjena komanda na stampacu ")
                + QString::fromLatin1(masked(m_lastFrame).toHex(' '));
        PonistiRacun();
    }
    // Just the counters are reset; paket points into m_rx, whose bytes are still there for the
    // append below.
    startOver();
    m_answer.append(reinterpret_cast<const char *>(paket + 1), qBound(0, duzina, 255));
    emit StigaoPaket(m_answer);
}

// Not on the request engine: a missing answer is asked for with a status request (ENQ every 5 s), not by sending
// the same bytes again; a NAK repeats the command only from the next poll step, and only while the port's DSR and
// CTS are up; what an answer means depends on the frame sent last, and a closed printer rewinds the ring to put
// the open and the login ahead of the unanswered command. The ring is the queue and this step the sender.
void Camel::Prozivka()
{
    const QDateTime now = Clock::now();
    if (now == m_lastPoll)
        return;
    m_lastPoll = now;
    if (!m_active)
        return;
    if (m_read == m_write) {
        PonistiRacun();
        return;
    }
    const bool awaiting = m_lastSend.isValid() && (m_lastAnswer.isNull() || m_lastAnswer < m_lastSend);
    if (awaiting) {
        if (m_lastSend.addSecs(5) < now) {
            qCCritical(lcLegacy).noquote() << objectName() + QStringLiteral(" Stampac ne odgovara 5 sek");
            // Sending ENQ restarts the 5 seconds and makes the next answer a status; one without
            // an error then moves the ring past the command left unanswered.
            QByteArray enq(1, char(ENQ));
            PosaljiKomandu(&enq);
        }
        return;
    }
    if (m_lastAnswer.isNull() || m_lastAnswer < now) {
        // A lost DSR ends the run, while a lost CTS alone keeps the queue for a later step. The
        // command sent stays in its slot until an answer moves m_read on.
        TestPort();
        if (!povezan)
            PonistiRacun();
        else if (spreman)
            PosaljiKomandu(&m_ring[m_read]);
    }
}
