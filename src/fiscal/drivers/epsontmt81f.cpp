#include "epsontmt81f.h"

#include "catalogue/itemmodel.h"
#include "catalogue/taxmodel.h"
#include "core/clock.h"
#include "core/money.h"
#include "fiscal/printerlog.h"

#include <QMap>
#include <QStringList>

#include <climits>

namespace tmt81f {

QByteArray be(qint64 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = char(value & 0xFF);
        value >>= 8;
    }
    return out;
}

// A 4-byte value: the low 32 bits, two's complement when negative.
QByteArray be32(qint64 value)
{
    return be(qint64(qint32(quint32(quint64(value) & 0xFFFFFFFFu))), 4);
}

// A 5-byte value: the 32-bit number sign-extended to 40 bits.
QByteArray be40(qint64 value)
{
    return be(qint64(qint32(quint32(quint64(value) & 0xFFFFFFFFu))), 5);
}

QByteArray be16(qint64 value)
{
    return be(value, 2);
}

// An unsigned big-endian field; bytes past the end count as 0. Values past a 32-bit int give 0.
int field(const QByteArray &data, int offset, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        value <<= 8;
        if (offset + i < data.size())
            value |= uchar(data.at(offset + i));
    }
    return value > quint64(INT_MAX) ? 0 : int(value);
}

double amount(const QByteArray &data, int offset)
{
    return field(data, offset, 5) / 100.0;
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

// Packed BCD of a date as day, month, two-digit year and a zero byte.
QByteArray bcdDate(const QDateTime &moment)
{
    return QByteArray::fromHex(moment.toString(QStringLiteral("ddMMyy")).toLatin1()) + '\0';
}

const QByteArray ffff("\xFF\xFF", 2);
const QByteArray zeroWord("\x00\x00", 2);

bool ffffRule(const QByteArray &payload)
{
    return payload == ffff;
}

bool zeroWordFails(const QByteArray &payload)
{
    return payload == zeroWord;
}

bool firstWordFails(const QByteArray &payload)
{
    return payload.left(2) == zeroWord;
}

QString receiptErrorText(int code)
{
    static const QStringList texts = {
        QStringLiteral("Nema greške"),
        QStringLiteral("Nema starta računa"),
        QStringLiteral("Kod transakcije nije prepoznat (vidi komandu 2Eh)"),
        QStringLiteral("Transaction buffer is overflowed"),
        QStringLiteral("Greška u redosledu transakcije"),
        QStringLiteral("Prekoračenje u množenju"),
        QStringLiteral("Prekoračenje u računu"),
        QStringLiteral("PDV grupa neaktivna"),
        QStringLiteral("Negativni rezultat"),
        QStringLiteral("Preplaćen rezultat"),
        QStringLiteral("Parameter van dozvoljenog opsega ( Količina)"),
        QStringLiteral("Račun nije plaćen"),
        QStringLiteral("Rezultat je = 0"),
        QStringLiteral("PLU nije programiran"),
        QStringLiteral("Dnevni izveštaj je prekoračen"),
    };
    if (code >= 0 && code < texts.size())
        return texts.at(code);
    return QStringLiteral("Nepoznata greska") + QString::number(code);
}

QString printerErrorText(int code)
{
    static const QMap<int, QString> texts = {
        { 1, QStringLiteral("Rezervisano") },
        { 34, QStringLiteral("Rezervisano") },
        { 2, QStringLiteral("Nema papira") },
        { 5, QStringLiteral("Displej nije prikljucen") },
        { 15, QStringLiteral("Startovanje nije zavrseno") },
        { 16, QStringLiteral("Fiskalna greška 0. Error recording in fiscal memory") },
        { 17, QStringLiteral("Fiskalna greška 1. Record attempt in overflowed memory") },
        { 18, QStringLiteral("Fiskalna greška 2. Incorrect structure of fiscal unit 1") },
        { 19, QStringLiteral("Fiskalna greška 3. Incorrect check sum") },
        { 20, QStringLiteral("Fiskalna greška 4. Incorrect structure of fiscal unit 2") },
        { 21, QStringLiteral("Fiskalna greška 5. No connection to fiscal unit") },
        { 22, QStringLiteral("Fiskalna greška 6. Incorrect frame structure") },
        { 23, QStringLiteral("Fiskalna greška 7. Fiscal memory overfilled") },
        { 24, QStringLiteral("Fiskalna greška 7. Error in index") },
        { 32, QStringLiteral("Nema konekcije sa terminalom") },
        { 37, QStringLiteral("GSM module data reading error") },
        { 38, QStringLiteral("Greska  u memoriji terminala") },
        { 39, QStringLiteral("Ostecena memorija terminala") },
        { 41, QStringLiteral("Neispravna SD kartica") },
        { 42, QStringLiteral("Nedostaje SD kartica") },
        { 43, QStringLiteral("Greska u podacima na SD kartici") },
        { 44, QStringLiteral("Nova SD kartica stavljena, a nije uradjen dnevni fiskalni izvjestaj") },
        { 45, QStringLiteral("Nova SD kartica nije registrovana (fiskalni parametri se ne mogu mijenjati)") },
        { 46, QStringLiteral("Nova SD kartica stavljena, neophodna fiskalnizacija") },
        { 47, QStringLiteral("Stavljena SD kartica sa drugog FP, dozvoljeno samo citanje") },
    };
    return texts.value(code, QStringLiteral("Nepoznata greska kod: ") + QString::number(code));
}

} // namespace tmt81f

quint8 EpsonTMT81FFrames::checksum(const QByteArray &bytes, int from, int to)
{
    uint sum = 0;
    for (int i = from; i < to && i < bytes.size(); ++i)
        sum += uchar(bytes.at(i));
    return quint8((256 - sum % 256) % 256);
}

QByteArray EpsonTMT81FFrames::frame(quint8 seq, quint8 code, const QByteArray &data)
{
    QByteArray out("\xAA\x55\x00", 3);
    out.append(char(seq));
    out.append(char(code));
    out.append(char(data.size() & 0xFF));
    out.append(data);
    out.append(char(checksum(out, 3, out.size())));
    return out;
}

bool EpsonTMT81FFrames::valid(const QByteArray &frame)
{
    if (frame.size() < overhead || uchar(frame.at(0)) != 0xAA || uchar(frame.at(1)) != 0x55 || frame.at(2) != 0)
        return false;
    uint sum = 0;
    for (int i = 3; i < frame.size(); ++i)
        sum += uchar(frame.at(i));
    return sum % 256 == 0;
}

int EpsonTMT81FFrames::frameStart(const char *data, int size) const
{
    for (int i = 0; i < size; ++i) {
        if (uchar(data[i]) == 0xAA && (i + 1 == size || uchar(data[i + 1]) == 0x55))
            return i;
    }
    return -1;
}

FrameReader::Scan EpsonTMT81FFrames::scan(const char *data, int size, int &length) const
{
    if (size < 2)
        return More;
    if (uchar(data[0]) != 0xAA || uchar(data[1]) != 0x55)
        return Garbage;
    if (size < overhead)
        return More;
    length = uchar(data[5]) + overhead;
    return size < length ? More : Whole;
}

EpsonTMT81F::EpsonTMT81F(QObject *parent)
    : FiscalPrinter(parent)
    , m_engine(new RequestEngine(&m_frames, this))
{
    setPrintBarCode(0);
    setItemSize(40);
    setTextSize(38);
    setDisplaySize(40);
    setItemCount(78500);
    operatorLine = 3;
    sequence = 1;
    m_engine->setObjectName(QStringLiteral("EpsonTMT81F link"));
    // The engine gets only accepted frames; the deadlines and resends stay with the roll call.
    connect(m_engine, &RequestEngine::sent, this, &EpsonTMT81F::write);
    connect(m_engine, &RequestEngine::unsolicited, this, &EpsonTMT81F::obradiPaket);
    m_engine->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) {
        if (outcome == RequestEngine::Done)
            obradiPaket(reply);
    });
    qCDebug(lcPrinter).noquote() << objectName() << "Epson TMT81FSD MNE3.1";
}

EpsonTMT81F::~EpsonTMT81F()
{
    // The link's state goes with this part: a driver deleted while it runs ends its thread here first.
    stop();
}

void EpsonTMT81F::setIgnoreChecksum(int ignoreChecksum)
{
    if (m_ignoreChecksum == ignoreChecksum)
        return;
    m_ignoreChecksum = ignoreChecksum;
    emit ignoreChecksumChanged(m_ignoreChecksum);
}

void EpsonTMT81F::write(QByteArray data)
{
    if (!data.isEmpty()) {
        txTime = Clock::now();
        txCount += data.size();
    }
    emit sent(data);
}

void EpsonTMT81F::emptyRX() { }

void EpsonTMT81F::brojacSledeci()
{
    ++sequence;
    if (sequence == 0)
        ++sequence;
}

void EpsonTMT81F::writeCommand(uchar code, QByteArray data)
{
    setWaitingResponse(true);
    currentCommand.code = code;
    currentCommand.data = data;
    brojacSledeci();
    txFrame = EpsonTMT81FFrames::frame(sequence, code, data);
    qCDebug(lcPrinter).noquote() << objectName() << "Saljem komandu" << currentCommand;
    send();
    commandHistory.prepend(char(code));
}

void EpsonTMT81F::send()
{
    RequestEngine::Request request;
    request.bytes = txFrame;
    request.timeoutMs = qMax(int(currentCommand.timeout), 1);
    m_engine->cancel();
    m_engine->send(request);
}

void EpsonTMT81F::addCommand(const FiscalPrinterCommand &command, bool prepend)
{
    QMutexLocker lock(&printerLock);
    if (!prepend) {
        commands.append(command);
    } else if (waitingResponse() && !commands.isEmpty()) {
        commands.insert(1, command);
        qCDebug(lcPrinter) << "komanda se ubacije nakon obrade odgovora od tekuce komande, koji je brise iz liste";
    } else {
        commands.prepend(command);
    }
}

void EpsonTMT81F::queue(quint8 code, const QByteArray &data, int timeoutMs, int retries, bool prepend)
{
    command = FiscalPrinterCommand();
    command.code = code;
    command.data = data;
    command.timeout = quint16(timeoutMs);
    command.retries = quint16(retries);
    addCommand(command, prepend);
}

void EpsonTMT81F::rollCall()
{
    const QDateTime now = Clock::now();
    if (!waitingResponse()) {
        FiscalPrinterCommand head;
        {
            QMutexLocker lock(&printerLock);
            if (commands.isEmpty())
                return;
            head = commands.first();
        }
        emptyRX();
        currentCommand = head;
        retriesLeft = head.retries;
        replyDeadline = now.addMSecs(head.timeout ? head.timeout : defaultTimeout);
        // Once the payments go out, the printer may close the receipt.
        if (head.code == 0x2E && !head.data.isEmpty() && uchar(head.data.at(0)) >= 9 && !receiptMayBePrinted) {
            QMutexLocker lock(&printerLock);
            if (currentReceipt && currentReceipt->fiscal)
                noteClosing();
        }
        writeCommand(uchar(head.code & 0xFF), head.data);
        qCDebug(lcPrinter).noquote() << objectName() << "poslat paket " << tmt81f::hex(txFrame);
        return;
    }
    if (now < replyDeadline)
        return;
    if (txFrame.size() > 4 && uchar(txFrame.at(4)) == 0x33) {
        qCWarning(lcPrinter) << "Cekam odgovor za X/Z izvjestaj...";
        replyDeadline = now.addMSecs(currentCommand.timeout);
        return;
    }
    emptyRX();
    if (printerBusy) {
        printerBusy = false;
    } else {
        qCWarning(lcPrinter).noquote() << tr("Fiskalni stampac ne odgovara na komandu");
        if (retriesLeft <= 0) {
            setLastError(tr("Fiskalni stampac ne odgovara na komandu"));
            cancelAll();
            m_engine->cancel();
            return;
        }
        --retriesLeft;
    }
    qCDebug(lcPrinter).noquote() << objectName() << "ponavljam paket " << tmt81f::hex(txFrame);
    replyDeadline = now.addMSecs(currentCommand.timeout);
    send();
}

void EpsonTMT81F::read(QByteArray data)
{
    if (data.isEmpty())
        return;
    countRead(data);
    const QDateTime now = Clock::now();
    if (!rxFrame.isEmpty() && receivedAt.isValid() && receivedAt.secsTo(now) > maxGapSeconds) {
        qCWarning(lcPrinter).noquote() << objectName() << "preduga pauza u paketu, odbacujem podatke "
                                       << tmt81f::hex(rxFrame);
        rxFrame.clear();
    }
    receivedAt = now;
    rxFrame.append(data);
    while (!rxFrame.isEmpty()) {
        int skip = 0;
        while (skip < rxFrame.size()
               && !(uchar(rxFrame.at(skip)) == 0xAA
                    && (skip + 1 == rxFrame.size() || uchar(rxFrame.at(skip + 1)) == 0x55)))
            ++skip;
        if (skip > 0) {
            journalText.append(rxFrame.constData(), skip);
            rxFrame.remove(0, skip);
        }
        if (!journalText.isEmpty()) {
            const int zero = journalText.indexOf('\0');
            emit receivedKlen(QString::fromUtf8(zero < 0 ? journalText : journalText.left(zero)));
            journalText.clear();
        }
        if (rxFrame.size() < EpsonTMT81FFrames::overhead)
            return;
        const int n = uchar(rxFrame.at(5)) + EpsonTMT81FFrames::overhead;
        if (rxFrame.size() < n)
            return;
        const QByteArray frame = rxFrame.left(n);
        rxFrame.remove(0, n);
        if (EpsonTMT81FFrames::valid(frame)) {
            badFrames = 0;
        } else {
            ++badFrames;
            if (m_ignoreChecksum == 0 || badFrames < m_ignoreChecksum) {
                qCWarning(lcPrinter).noquote()
                    << objectName() << badFrames << "CRC greska paketa " << tmt81f::hex(frame);
                continue;
            }
            qCWarning(lcPrinter).noquote()
                << objectName() << badFrames << "ignorisana CRC greska paketa  " << tmt81f::hex(frame);
            badFrames = 0;
        }
        emit received(frame);
        // The engine hands the frame on to obradiPaket, as the answer or as a frame nobody asked for.
        m_engine->read(frame);
    }
}

void EpsonTMT81F::finish()
{
    setWaitingResponse(false);
    {
        QMutexLocker lock(&printerLock);
        if (commands.isEmpty()) {
            qCWarning(lcPrinter).noquote() << objectName() << "stigao zakasnjeli odgovor";
        } else {
            const FiscalPrinterCommand &head = commands.first();
            if (head.code == currentCommand.code && head.data == currentCommand.data) {
                commands.removeFirst();
                if (commands.isEmpty()) {
                    qCDebug(lcPrinter).noquote() << objectName() << "Izvrsena poslednja komanda " << currentCommand
                                                 << " par: " << tmt81f::hex(commandHistory);
                    commandHistory.clear();
                }
            }
        }
    }
    emit fastRollCall();
}

void EpsonTMT81F::keepWaiting()
{
    setWaitingResponse(true);
    emit fastRollCall();
}

void EpsonTMT81F::cancel()
{
    cancelAll();
    m_engine->cancel();
    emit fastRollCall();
}

void EpsonTMT81F::obradiPaket(const QByteArray &frame)
{
    if (frame.size() < EpsonTMT81FFrames::overhead)
        return;
    const quint8 cmd = uchar(frame.at(4));
    const quint8 length = uchar(frame.at(5));
    const QByteArray payload = frame.mid(6, length);
    if (cmd == 0x71) {
        qCDebug(lcPrinter).noquote() << objectName() << "zauzet...";
        replyDeadline = Clock::now().addMSecs(busyDelay);
        printerBusy = true;
        return;
    }
    if (frame == lastReply) {
        qCDebug(lcPrinter).noquote() << objectName() << "ponovljen odgovor";
        return;
    }
    lastReply = frame;
    if (frame == txFrame)
        qCWarning(lcPrinter).noquote() << objectName() << "Loopback " << tmt81f::hex(txFrame);
    qCDebug(lcPrinter).noquote() << " <- " << tmt81f::hex(frame);

    switch (cmd) {
    case 0x10:
        qCWarning(lcPrinter).noquote() << objectName() << payload.mid(8, 8) << payload.mid(0, 8);
        break;
    case 0x14:
        if (tmt81f::zeroWordFails(payload)) {
            qCCritical(lcPrinter).noquote() << objectName() << " Uplata/Isplata NIJE IZVRSENA";
            setLastError(QStringLiteral("Uplata/Isplata NIJE IZVRSENA"));
            cancel();
            return;
        }
        qCWarning(lcPrinter).noquote() << objectName() << " izvrsena Uplata/Isplata";
        break;
    case 0x15: {
        QByteArray text = payload.left(13);
        const int zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        pib = QString::fromUtf8(text).trimmed();
        qCWarning(lcPrinter).noquote() << objectName() << " PIB = " << pib;
        break;
    }
    case 0x18:
        if (tmt81f::zeroWordFails(payload)) {
            qCWarning(lcPrinter).noquote() << objectName() << " Komanda: Otvori tiket NIJE IZVRSENA";
            getReceiptInfo();
        } else {
            qCDebug(lcPrinter).noquote() << objectName() << " Otvoren tiket";
        }
        break;
    case 0x19:
        if (payload.size() == 18) {
            QList<double> rates;
            for (int i = 0; i < 6; ++i)
                rates.append(tmt81f::field(payload, 2 * i, 2) / 100.0);
            taxModel->setTaxList(rates);
        } else {
            qCWarning(lcPrinter).noquote()
                << objectName() << "pogresni podaci za poreske stope" << tmt81f::hex(payload);
        }
        break;
    case 0x1A:
        handleOperator(payload);
        break;
    case 0x20:
        itemProgrammed(tmt81f::field(currentCommand.data, 0, 4), !tmt81f::firstWordFails(payload));
        break;
    case 0x22:
        handleItem(length, payload);
        break;
    case 0x23:
        handleReportInfo(payload);
        break;
    case 0x29:
        qCDebug(lcPrinter).noquote() << objectName() << "Prikazan tekst na displeju";
        break;
    case 0x2A:
        qCDebug(lcPrinter).noquote() << objectName() << "Operater prijavljen";
        break;
    case 0x2C:
        handleReceiptInfo(payload);
        return;
    case 0x2D:
        if (tmt81f::ffffRule(payload))
            qCDebug(lcPrinter).noquote() << objectName() << "Otvoren fiskalni blok ";
        else
            qCCritical(lcPrinter).noquote() << objectName() << "Greska prilikom otvaranja fiskalnog bloka ";
        break;
    case 0x2E:
        if (tmt81f::firstWordFails(payload)) {
            const QString text = QStringLiteral(" Komanda: 0x2E NIJE IZVRSENA, kod greske = 0x")
                + QString::fromLatin1(payload.mid(2, 2).toHex());
            setLastError(text);
            qCWarning(lcPrinter).noquote() << objectName() << text;
            cancel();
            return;
        }
        qCDebug(lcPrinter).noquote() << objectName() << " Izvrsena transakcija " << tmt81f::hex(payload);
        break;
    case 0x2F:
        if (tmt81f::zeroWordFails(payload)) {
            qCWarning(lcPrinter).noquote() << objectName() << " Komanda: Zatvori tiket NIJE IZVRSENA";
            getReceiptInfo();
        } else {
            qCDebug(lcPrinter).noquote() << objectName() << " Zatvoren tiket";
            completeReceipt(true);
        }
        break;
    case 0x31:
        if (tmt81f::ffffRule(payload))
            qCDebug(lcPrinter).noquote() << objectName() << "Otvorena fioka za novac";
        else
            qCWarning(lcPrinter).noquote()
                << objectName() << "Fioka za novac NIJE otvorena, da li je otvoren fiskalni blok?";
        break;
    case 0x33:
        handleReport(payload);
        break;
    case 0x34:
        if (tmt81f::ffffRule(payload))
            qCInfo(lcPrinter).noquote() << objectName() << "Artikli uspjesno obrisani";
        else
            qCWarning(lcPrinter).noquote() << objectName() << "GRESKA BRISANJA ARTIKALA";
        break;
    case 0x36:
        if (tmt81f::ffffRule(payload))
            qCInfo(lcPrinter).noquote() << objectName() << "Poreske stope uspjesno programirane";
        else
            qCWarning(lcPrinter).noquote() << objectName() << "GRESKA PROGRAMIRANJA PORESKIH STOPA";
        break;
    case 0x39:
        if (tmt81f::zeroWordFails(payload)) {
            qCCritical(lcPrinter).noquote() << objectName() << " Ljetnje/Zimsko racunaje vremena NIJE PODESENO";
            setLastError(QStringLiteral("Ljetnje/Zimsko racunaje vremena NIJE PODESENO"));
            getDatum();
            cancel();
            return;
        }
        qCWarning(lcPrinter).noquote() << objectName() << " Podeseno Ljetnje/Zimsko racunaje vremena";
        getDatum();
        break;
    case 0x3C:
        qCDebug(lcPrinter).noquote() << objectName() << "Printer Model=" << tmt81f::field(payload, 0, 2)
                                     << payload.mid(2);
        break;
    case 0x3D:
        if (tmt81f::zeroWordFails(payload)) {
            qCCritical(lcPrinter).noquote() << objectName() << "Datum i vrijeme NISU uspjesno podeseni";
            getDatum();
        } else {
            qCWarning(lcPrinter).noquote() << objectName() << "Podeseni datum i vrijeme";
        }
        break;
    case 0x3E:
        handleDate(payload);
        break;
    case 0x51:
        if (tmt81f::ffffRule(payload))
            qCDebug(lcPrinter).noquote() << objectName() << "Odstampan duplikat racuna";
        else
            qCWarning(lcPrinter).noquote() << objectName() << "Greska stampanja duplikata racuna ";
        break;
    case 0x6F:
        handleError(payload);
        return;
    case 0x70:
        qCDebug(lcPrinter).noquote() << objectName() << " spreman za rad";
        break;
    default:
        qCCritical(lcPrinter).noquote() << objectName() << " Komanda " << QString::number(cmd, 16)
                                        << " nije obradjena, broj podataka = " << length
                                        << ", podaci:" << tmt81f::hex(payload);
        break;
    }
    finish();
}

void EpsonTMT81F::handleOperator(const QByteArray &payload)
{
    operatorRecord = payload;
    qCDebug(lcPrinter).noquote() << objectName() << "Operater id = " << tmt81f::field(payload, 18, 2)
                                 << payload.mid(2, 16) << " linija = " << tmt81f::field(payload, 0, 2);
    if (loginRecord.size() == 20 && loginRecord != payload) {
        qCDebug(lcPrinter).noquote() << objectName() << "Prijavljujem novog operatera";
        queue(0x2A, loginRecord, defaultTimeout, 0, true);
    }
}

void EpsonTMT81F::handleItem(quint8 length, const QByteArray &payload)
{
    FPItem item;
    item.id = tmt81f::field(currentCommand.data, 0, 4);
    if (length <= 2) {
        itemReceived(item);
        return;
    }
    item.price = tmt81f::field(payload, 12, 4) / 100.0;
    item.taxGroup = payload.size() > 16 ? int(uchar(payload.at(16))) - 1 : 255;
    item.name = QString::fromUtf8(payload.mid(17, itemSize())).trimmed();
    const int group = payload.size() > 16 ? uchar(payload.at(16)) : 0;
    qCDebug(lcPrinter).noquote() << objectName() << "Ucitan artikal fiscal_id " << tmt81f::field(payload, 0, 4) << "/"
                                 << tmt81f::field(payload, 4, 4) << item.name << QChar(64 + group)
                                 << tmt81f::money(item.price) << tmt81f::field(payload, 8, 4) / 1000.0 << "+"
                                 << tmt81f::field(payload, 17 + itemSize(), 4) / 1000.0;
    itemReceived(item);
}

void EpsonTMT81F::handleReportInfo(const QByteArray &payload)
{
    if (payload.size() < 197) {
        qCWarning(lcPrinter).noquote() << objectName() << "Presjek stanja: prekratak odgovor" << tmt81f::hex(payload);
        return;
    }
    const auto list = [&payload](int offset, int step, int count) {
        QStringList values;
        for (int k = 0; k < count; ++k)
            values.append(tmt81f::money(tmt81f::amount(payload, offset + step * k)));
        return values.join(QStringLiteral(", "));
    };
    double total = 0;
    for (int k = 0; k < 6; ++k)
        total += tmt81f::field(payload, 81 + 5 * k, 5);
    reportTotal = total / 100.0;
    lastZNumber = tmt81f::field(payload, 195, 2);
    qCInfo(lcPrinter).noquote() << objectName() << "Presjek stanja:"
                                << "Broj kupaca: " << tmt81f::field(payload, 0, 2)
                                << "Broj popusta: " << tmt81f::field(payload, 2, 2)
                                << "Broj doplata: " << tmt81f::field(payload, 4, 2)
                                << "Broj povracaja: " << tmt81f::field(payload, 6, 2)
                                << "Broj storniranja: " << tmt81f::field(payload, 8, 2)
                                << "Report status: " << QString::number(tmt81f::field(payload, 10, 2), 16)
                                << "Iznos popusta: " << tmt81f::money(tmt81f::amount(payload, 12))
                                << "Iznos doplata: " << tmt81f::money(tmt81f::amount(payload, 17))
                                << "Iznos povracaja: " << tmt81f::money(tmt81f::amount(payload, 22))
                                << "Iznos storniranja: " << tmt81f::money(tmt81f::amount(payload, 27))
                                << "Promet po placanjima: " << list(32, 5, 8)
                                << "Ukupno (sa depozitom): " << tmt81f::money(tmt81f::amount(payload, 72))
                                << "Broj reprogramiranja: " << tmt81f::field(payload, 77, 4)
                                << "Promet po poreskim st0pama: " << list(81, 5, 6)
                                << "Broj uplata:  " << tmt81f::field(payload, 111, 2)
                                << "Broj isplata: " << tmt81f::field(payload, 113, 2)
                                << "Uplate po vrsti placanja: " << list(115, 10, 8)
                                << "Isplate po vrsti placanja: " << list(120, 10, 8)
                                << "Broj zadnjeg z izvjestaja: " << lastZNumber;
    emit xReportCompleted(reportTotal);
}

void EpsonTMT81F::handleReport(const QByteArray &payload)
{
    if (payload.isEmpty() || uchar(payload.at(0)) != 0xFF) {
        qCCritical(lcPrinter).noquote() << objectName() << "Komanda nije izvrsena X/Z izvjestaj";
        return;
    }
    QByteArray headData;
    bool hasHead = false;
    {
        QMutexLocker lock(&printerLock);
        if (!commands.isEmpty()) {
            hasHead = true;
            headData = commands.first().data;
        }
    }
    if (!hasHead) {
        qCWarning(lcPrinter).noquote() << objectName() << "X/Z izvjestaj bez komande";
        return;
    }
    if (!headData.isEmpty() && uchar(headData.at(0)) == 0xFF) {
        ++lastZNumber;
        fiscalClosure(reportTotal, lastZNumber);
    } else {
        qCInfo(lcPrinter).noquote() << objectName() << "Presjek stanja: " << lastZNumber + 1
                                    << tmt81f::money(reportTotal);
    }
}

void EpsonTMT81F::handleReceiptInfo(const QByteArray &payload)
{
    if (payload.size() < 41) {
        qCWarning(lcPrinter).noquote() << objectName() << "Status Racuna: prekratak odgovor" << tmt81f::hex(payload);
        finish();
        return;
    }
    const int code = tmt81f::field(payload, 0, 2);
    const QString text = tmt81f::receiptErrorText(code);
    if (code != 0)
        setLastError(text);
    setLastReceiptId(tmt81f::field(payload, 29, 4));
    const auto flag = [&payload](int offset) {
        return QString::fromLatin1(tmt81f::field(payload, offset, 2) ? "true " : "false ")
            + QString::fromLatin1(tmt81f::hex(payload.mid(offset, 2)));
    };
    const auto sum = [&payload](int offset) {
        return tmt81f::money(tmt81f::amount(payload, offset)) + QLatin1Char(' ')
            + QString::fromLatin1(tmt81f::hex(payload.mid(offset, 5)));
    };
    const double receiptAmount = tmt81f::amount(payload, 22);
    qCDebug(lcPrinter).noquote() << objectName() << "Status Racuna"
                                 << "Greska: " << text << "Otvoran bon: " << flag(2) << "Zatvoren bon: " << flag(4)
                                 << "Poslednja komanda: " << tmt81f::field(payload, 6, 2)
                                 << tmt81f::hex(payload.mid(6, 2))
                                 << "Poslednji kod: " << QString::number(tmt81f::field(payload, 8, 2), 16)
                                 << "Broj transakcija: " << tmt81f::field(payload, 10, 2)
                                 << "Suma posl. trans.: " << sum(12) << "Ukupno za placanje: " << sum(17)
                                 << "Iznos racuna: " << sum(22)
                                 << "Br. fiskal. isjecaka: " << tmt81f::field(payload, 27, 2)
                                 << "Br. nefisk. isjecaka: " << lastReceiptId()
                                 << "Br. unesenih artikala: " << tmt81f::field(payload, 33, 4)
                                 << "Kapacitet artikala: " << tmt81f::field(payload, 37, 4);
    if ((tmt81f::field(payload, 6, 2) & 0xFF) == 0x2E) {
        if (tmt81f::field(payload, 4, 2) != 0) {
            uint id = 0;
            bool current = false;
            {
                QMutexLocker lock(&printerLock);
                if (currentReceipt) {
                    current = true;
                    id = currentReceipt->id;
                }
            }
            if (current)
                qCDebug(lcPrinter).noquote() << "Zavrsen fiskalni racun racun " << id << ", fiscal_id "
                                             << lastReceiptId() << " iznos " << tmt81f::money(receiptAmount);
            else
                qCWarning(lcPrinter).noquote()
                    << "Zavrsen fiskalni racun BEZ BROJA"
                    << ", fiscal_id " << lastReceiptId() << " iznos " << tmt81f::money(receiptAmount);
            completeReceipt(true);
        } else {
            qCWarning(lcPrinter).noquote() << "TODO racun nije zavrsen"
                                           << " iznos " << tmt81f::money(receiptAmount);
            completeReceipt(false);
        }
    }
    if (code == 0)
        finish();
    else
        cancel();
}

void EpsonTMT81F::handleDate(const QByteArray &payload)
{
    QString digits = QString::fromLatin1(payload.left(5).toHex());
    digits.insert(digits.size() - 2, QStringLiteral("20"));
    const QDateTime moment = QDateTime::fromString(digits, QStringLiteral("mmHHddMMyyyy"));
    const bool summer = tmt81f::field(payload, 6, 2) != 0;
    qCWarning(lcPrinter).noquote() << objectName() + QStringLiteral(" datum: ")
            + QLocale::system().toString(moment, QLocale::LongFormat)
            + (summer ? QStringLiteral(" Ljetnje vrijeme") : QStringLiteral(" Zimsko vrijeme"));
}

void EpsonTMT81F::handleError(const QByteArray &payload)
{
    const int code = payload.isEmpty() ? 0 : uchar(payload.at(0));
    const QString text = tmt81f::printerErrorText(code);
    const bool wait = code == 2 || code == 5;
    if (wait)
        replyDeadline = Clock::now().addMSecs(errorDelay);
    qCWarning(lcPrinter).noquote() << objectName() << " Komanda 0x6F greska = " << text;
    setLastError(text);
    if (wait)
        keepWaiting();
    else
        cancel();
}

// Operations

void EpsonTMT81F::getId()
{
    queue(0x10, QByteArray(), 2000, 0);
}

void EpsonTMT81F::printLogo()
{
    queue(0x13, QByteArray(), 2000, 0);
}

void EpsonTMT81F::depositPayment(double amount, int kind)
{
    queue(0x14, QByteArray(1, char(kind & 7)) + tmt81f::be40(Money::fromPrinterAmount(amount).cents()), 2000, 0);
}

void EpsonTMT81F::doDeposit(double amount)
{
    depositPayment(amount, 1);
}

void EpsonTMT81F::getPIB()
{
    queue(0x15, QByteArray(), 2000, 0);
}

void EpsonTMT81F::doOpenTicket()
{
    FiscalPrinter::doOpenTicket();
    queue(0x18, QByteArray(), 2000, 0);
}

void EpsonTMT81F::doPrintTicketText(QString text)
{
    FiscalPrinter::doPrintTicketText(text);
    queue(0x2E, QByteArray(1, '\x01') + text.leftJustified(textSize(), QLatin1Char(' ')).toUtf8(), 2000, 0);
}

void EpsonTMT81F::doCloseTicket()
{
    FiscalPrinter::doCloseTicket();
    queue(0x2F, QByteArray(), 2000, 3);
}

void EpsonTMT81F::doGetTaxRates()
{
    queue(0x19, QByteArray(), 2000, 0);
}

void EpsonTMT81F::getOperater()
{
    queue(0x1A, QByteArray(1, '\0'), 2000, 1);
}

void EpsonTMT81F::doDetailReportByNumber(uint from, uint to)
{
    queue(0x1C, tmt81f::be32(from) + tmt81f::be32(to), 10000, 0);
}

void EpsonTMT81F::doSumReportByNumber(uint from, uint to)
{
    queue(0x1D, tmt81f::be32(from) + tmt81f::be32(to), 10000, 0);
}

void EpsonTMT81F::doDetailReportByDate(QDateTime from, QDateTime to)
{
    queue(0x1E, tmt81f::bcdDate(from) + tmt81f::bcdDate(to), 10000, 0);
}

void EpsonTMT81F::doSumReportByDate(QDateTime from, QDateTime to)
{
    queue(0x1F, tmt81f::bcdDate(from) + tmt81f::bcdDate(to), 10000, 0);
}

void EpsonTMT81F::doSetItem(FPItem fpitem)
{
    QByteArray data = tmt81f::be32(fpitem.id) + tmt81f::be32(Money::fromPrinterAmount(fpitem.price).cents());
    data.append(char(fpitem.taxGroup + 1));
    data.append(translate(fpitem.name).leftJustified(40, QLatin1Char(' ')).toUtf8());
    data.append(tmt81f::be32(1000));
    queue(0x20, data, 5000, 1, true);
}

void EpsonTMT81F::doGetItem(uint id)
{
    queue(0x22, tmt81f::be32(id), 2000, 0);
}

void EpsonTMT81F::doXReportInfo()
{
    queue(0x23, QByteArray(), 2000, 0);
}

void EpsonTMT81F::displayText(QString text)
{
    queue(0x29, text.leftJustified(displaySize(), QLatin1Char(' '), true).toUtf8(), 2000, 0);
}

void EpsonTMT81F::setOperater(uint id, QString name)
{
    loginOperater(id, name);
    queue(0x2A, loginRecord, 2000, 1);
}

void EpsonTMT81F::getReceiptInfo()
{
    queue(0x2C, QByteArray(), 200, 100);
}

void EpsonTMT81F::doOpenReceipt()
{
    queue(0x2D, QByteArray(), 2000, 0);
}

void EpsonTMT81F::doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    QByteArray data(1, '\x02');
    data.append(tmt81f::be32(item));
    data.append(tmt81f::be32(Money::halfUp(quantity * 1000)));
    if (price != 0) {
        data.append(tmt81f::zeroWord);
        data.append(tmt81f::be32(Money::fromPrinterAmount(price).cents()));
    }
    queue(0x2E, data, 5000, 0);
    if (discountPercent != 0)
        popustPosto(discountPercent);
    else if (discountPrice != 0)
        popustIznos(discountPrice);
}

void EpsonTMT81F::popustIznos(double amount)
{
    if (amount > 0)
        queue(0x2E, QByteArray(1, '\x04') + tmt81f::be32(Money::fromPrinterAmount(amount).cents()), 2000, 5);
    else
        queue(0x2E, QByteArray(1, '\x03') + tmt81f::be32(Money::fromPrinterAmount(-amount).cents()), 2000, 5);
}

void EpsonTMT81F::popustPosto(double percent)
{
    if (percent < 0)
        queue(0x2E, QByteArray(1, '\x06') + tmt81f::be32(Money::halfUp(percent * 100)), 2000, 5);
    else
        queue(0x2E, QByteArray(1, '\x05') + tmt81f::be32(Money::halfUp(-percent * 100)), 2000, 5);
}

void EpsonTMT81F::doRegisterPayment(double received, int type)
{
    queue(0x2E, QByteArray(1, char(9 + (type & 7))) + tmt81f::be40(Money::fromPrinterAmount(received).cents()), 2000,
          5);
}

void EpsonTMT81F::printReceiptText(QString text)
{
    queue(0x2E, QByteArray(1, '\x01') + text.leftJustified(textSize(), QLatin1Char(' ')).toUtf8(), 2000, 0);
}

void EpsonTMT81F::doOpenDrawer()
{
    queue(0x31, QByteArray(), 2000, 0);
}

void EpsonTMT81F::doXReport()
{
    doXReportInfo();
    queue(0x33, tmt81f::zeroWord, 10000, 0);
}

void EpsonTMT81F::doZReport()
{
    doXReportInfo();
    queue(0x33, tmt81f::ffff, 10000, 0);
}

void EpsonTMT81F::doDeleteAllItems()
{
    qCWarning(lcPrinter).noquote() << objectName() << "Pokrenuto brisanje artikala";
    {
        QMutexLocker lock(&printerLock);
        verifiedItems.clear();
    }
    queue(0x34, QByteArray("\x00\x00\x00\x02", 4), 5000, 0);
}

void EpsonTMT81F::doSetTaxRates()
{
    if (pib.isEmpty()) {
        qCCritical(lcPrinter).noquote() << objectName() << "pib nije bio ucitan, pokusajte opet";
        getPIB();
        return;
    }
    const QMap<int, double> rates = TaxModel::instance()->fiscalMap;
    QByteArray data = tmt81f::ffff;
    for (int group = 0; group < 6; ++group)
        data.append(rates.contains(group) ? tmt81f::be16(Money::halfUp(rates.value(group) * 100)) : tmt81f::zeroWord);
    data.append(QByteArray(6, '\xFF'));
    data.append(pib.rightJustified(13, QLatin1Char(' ')).toUtf8());
    queue(0x36, data, 30000, 0);
    doGetTaxRates();
}

void EpsonTMT81F::setDST(bool summer)
{
    queue(0x39, summer ? tmt81f::ffff : tmt81f::zeroWord, 2000, 0, true);
}

void EpsonTMT81F::getPrinterModel()
{
    queue(0x3C, QByteArray(), 2000, 0);
}

void EpsonTMT81F::doSetDateTime()
{
    const QDateTime now = Clock::now();
    QByteArray data = QByteArray::fromHex(now.toString(QStringLiteral("ddMMyy")).toLatin1());
    data.append(char(now.date().dayOfWeek() % 7 + 1));
    data.append(QByteArray::fromHex(now.toString(QStringLiteral("mmHH")).toLatin1()));
    queue(0x3D, data, 2000, 0);
}

void EpsonTMT81F::getDatum()
{
    queue(0x3E, QByteArray(), 2000, 0, true);
}

void EpsonTMT81F::doLastReceiptCopy()
{
    queue(0x51, QByteArray(), 2000, 0);
}

void EpsonTMT81F::getStatus()
{
    queue(0x70, QByteArray(), 2000, 1);
}

void EpsonTMT81F::doTest()
{
    getStatus();
}

void EpsonTMT81F::doDisplayFPSale(FPSale sale, double total)
{
    Q_UNUSED(total)
    const int width = displaySize();
    QString line(width, QLatin1Char(' '));
    const QString name = sale.name.left(width);
    line.replace(0, name.size(), name);
    const QString price = (QLatin1Char(' ') + tmt81f::money(sale.price)).right(width);
    line.replace(width - price.size(), price.size(), price);
    displayText(line);
}

void EpsonTMT81F::doClearDisplay()
{
    displayText(QString(displaySize(), QLatin1Char(' ')));
}

FPItem EpsonTMT81F::fpItem(Item *item)
{
    FPItem fp = FiscalPrinter::fpItem(item);
    fp.name = translate(fp.name);
    return fp;
}

QString EpsonTMT81F::translate(QString text)
{
    static const QList<QPair<QString, QString>> table = {
        { QStringLiteral("č"), QStringLiteral("c") },   { QStringLiteral("ć"), QStringLiteral("c") },
        { QStringLiteral("€"), QStringLiteral("EUR") }, { QStringLiteral("Č"), QStringLiteral("C") },
        { QStringLiteral("Ć"), QStringLiteral("C") },   { QStringLiteral("Đ"), QStringLiteral("Dj") },
        { QStringLiteral("đ"), QStringLiteral("dj") },  { QStringLiteral("Ž"), QStringLiteral("Z") },
        { QStringLiteral("ž"), QStringLiteral("z") },   { QStringLiteral("Š"), QStringLiteral("S") },
        { QStringLiteral("š"), QStringLiteral("s") },
    };
    for (const auto &pair : table)
        text.replace(pair.first, pair.second);
    return text;
}

void EpsonTMT81F::loginOperater(uint id, QString name)
{
    while (name.size() > 16) {
        QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2) {
            name = name.left(16);
            break;
        }
        const int at = parts.size() - 2;
        parts.last().prepend(parts.at(at).left(1) + QLatin1Char('.'));
        parts.removeAt(at);
        name = parts.join(QLatin1Char(' '));
    }
    loginRecord = tmt81f::be16(operatorLine) + name.toUtf8();
    if (name.size() < 16)
        loginRecord.append(QByteArray(16 - name.size(), ' '));
    loginRecord.append(tmt81f::be16(id & 0xFFFF));
}

void EpsonTMT81F::logoutOperater()
{
    loginRecord.clear();
}

void EpsonTMT81F::getItemGlobal(uint id)
{
    Item *item = static_cast<Item *>(ItemModel::instance()->idMap.value(int(id)));
    if (!item) {
        qCCritical(lcPrinter).noquote() << objectName() << "Artikal nije pronadjen" << id;
        return;
    }
    qCDebug(lcPrinter).noquote() << objectName() << "Ucitavam artikal " << *item;
    doGetItem(uint(item->fiscalId()));
}

void EpsonTMT81F::doLoadReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    {
        QMutexLocker lock(&printerLock);
        currentReceipt = receipt;
    }
    if (receipt->user.id != 0) {
        loginOperater(uint(receipt->user.id), receipt->user.name);
        getOperater();
    }
    doOpenReceipt();
    for (const FPSale &sale : receipt->sales) {
        if (sale.item == 0) {
            qCWarning(lcPrinter).noquote() << objectName() << "Nije omoguceno stampanje komentara u fiskalnom racunu";
            continue;
        }
        registerFPSale(sale);
    }
    Money remainder = Money::fromPrinterPayment(receipt->salesSum());
    Money change;
    QMap<int, double> byType;
    for (const FPPayment &payment : receipt->payments) {
        const Money r = Money::fromPrinterPayment(payment.received);
        change += Money::fromPrinterAmount(payment.change);
        if (remainder.isZero()) {
            qCWarning(lcPrinter).noquote()
                << objectName() << QStringLiteral("Racun je vec placen, odbijeno placanje %1").arg(payment.received);
        } else if (r.isZero()) {
            byType[payment.type] = 0;
            remainder = Money();
        } else if (r > remainder) {
            if (payment.type != 0) {
                qCWarning(lcPrinter).noquote() << objectName()
                                               << QStringLiteral("Placanje %1 prihvaceno u iznosu od %2")
                                                      .arg(payment.received)
                                                      .arg(remainder.toDouble());
                byType[payment.type] += remainder.toDouble();
            } else {
                byType[payment.type] += payment.received;
            }
            remainder = Money();
        } else {
            byType[payment.type] += payment.received;
            remainder -= r;
        }
    }
    for (const auto &payment : FPReceipt::paymentsByType(byType, !change.isZero()))
        doRegisterPayment(payment.second, payment.first);
    getReceiptInfo();
    QMutexLocker lock(&printerLock);
    for (const FiscalPrinterCommand &queued : qAsConst(commands))
        qCDebug(lcPrinter).noquote() << objectName() << queued;
}

void EpsonTMT81F::doCancelReceipt() { }

void EpsonTMT81F::doCloseReceipt() { }

void EpsonTMT81F::doWriteKlenCommand(QString command)
{
    const QByteArray bytes = "\r\n" + command.toUtf8() + "\r\n";
    qCDebug(lcPrinter).noquote() << objectName() << " -> " << bytes;
    write(bytes);
}

void EpsonTMT81F::doPrintKlen(QDateTime from, QDateTime to)
{
    doWriteKlenCommand(QStringLiteral("KLEN ") + from.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss "))
                       + to.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

void EpsonTMT81F::doReadKlen(QDateTime from, QDateTime to)
{
    doWriteKlenCommand(QStringLiteral("SKLEN ") + from.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss "))
                       + to.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}
