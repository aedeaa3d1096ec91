/*
 * Drives the HCP Best printer: it queues commands, frames them, follows each one to its answer and
 * turns the answer into signals, stored rates or errors. The do methods go through queueCommand;
 * rollCall takes one command at a time and writeCommand hands its frame to the request engine.
 * Incoming bytes pass through readChar to the engine, which uses frameStart, scan and answers to
 * find a good frame and reports back to finished. The next rollCall then runs processResponse and
 * releases the command. A receipt has no opening or closing command, so m_receiptEnd marks the one
 * whose success completes it, and an uncertain outcome is put to the operator.
 */
#include "hcpbest.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/prompt.h"
#include "fiscal/printerlog.h"
#include "fiscal/printerquestions.h"
#include "io/command.h"

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

namespace {

// Lowest byte first: 300 in 4 bytes is 2C 01 00 00. The cast to unsigned keeps the shift well
// defined for a negative value, which comes out in two's complement.
QByteArray littleEndian(qint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((quint64(value) >> (8 * i)) & 0xFF));
    return out;
}

// The UTF-8 text cut to at most max bytes, never inside a letter.
QByteArray cutUtf8(const QByteArray &text, int max)
{
    if (text.size() <= max)
        return text;
    // The byte at max is the first one dropped. In a 31-byte text ending in a two-byte letter at
    // 29 and 30, a cut at 30 finds a continuation byte there and moves back to 29, so the letter
    // goes as a whole.
    int end = max;
    // A continuation byte at the cut belongs to the letter that started before it.
    while (end > 0 && (uchar(text.at(end)) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

quint16 sum(const char *data, int size)
{
    // Added up in 32 bits and reduced to the low 16 at the end.
    quint32 total = 0;
    for (int i = 0; i < size; ++i)
        total += uchar(data[i]);
    return quint16(total & 0xFFFF);
}

} // namespace

HCPBest::HCPBest(QObject *parent)
    : FiscalPrinter(parent)
    , m_engine(this, this)
{
    setItemSize(30);
    setDisplaySize(16);
    const QStringList rows = {
        QStringLiteral("Poslednja greska"), QStringLiteral("Baud Rate"),       QStringLiteral("Intenzitet stampe"),
        QStringLiteral("Brzina stampe"),    QStringLiteral("Duzina futera"),   QStringLiteral("Zvucni signal"),
        QStringLiteral("Kasiri"),           QStringLiteral("Reklamna poruka"),
    };
    // A row's position is its status id, so new rows belong at the end or the existing ids shift.
    for (int id = 0; id < rows.size(); ++id)
        defineStatus(id, rows.at(id), QVariant());
    const QVector<QPair<int, QString>> texts
        = { { 10, QStringLiteral("Artikal sa zadatim kodom i barkodom već postoji.") },
            { 11, QStringLiteral("Zadati kod artikla nije validan.") },
            { 12, QStringLiteral("Zadata cena artikla nije validna.") },
            { 13, QStringLiteral("Zadato odeljenje nije validno.") },
            { 14, QStringLiteral("Zadata poreska stopa nije validna.") },
            { 15, QStringLiteral("Zadata jedinica mere nije validna.") },
            { 16, QStringLiteral("Kod ili barkod artikla nije validan.") },
            { 17, QStringLiteral("Barkod artikla nije validan.") },
            { 18, QStringLiteral("Nepostojeći artikal.") },
            { 19, QStringLiteral("Baza artikala je puna.") },
            { 21, QStringLiteral("Neadekvatna vrednost.") },
            { 22, QStringLiteral("Nedefinisana vrednost.") },
            { 23, QStringLiteral("Vrednost je ista.") },
            { 24, QStringLiteral("Vrednost je obrisana.") },
            { 25, QStringLiteral("Test je uspešan.") },
            { 26, QStringLiteral("Vrednost je predhodno već definisana.") },
            { 27, QStringLiteral("Šifra postoji.") },
            { 28, QStringLiteral("Vrednost se ne može promeniti.") },
            { 31, QStringLiteral("Započet fiskalni račun.") },
            { 32, QStringLiteral("Započet fiskalni dan.") },
            { 33, QStringLiteral("Neadekvatna količina.") },
            { 34, QStringLiteral("Mora se zatvoriti fiskalni račun.") },
            { 35, QStringLiteral("Poreska stopa nije definisana.") },
            { 36, QStringLiteral("Cena je premala.") },
            { 37, QStringLiteral("Cena je prevelika.") },
            { 38, QStringLiteral("Nije započet račun.") },
            { 39, QStringLiteral("Mora se uraditi dnevni izveštaj.") },
            { 42, QStringLiteral("Slika je već definisana.") },
            { 43, QStringLiteral("Baza je prazna.") },
            { 60, QStringLiteral("Refundirani račun") },
            { 61, QStringLiteral("Nema dovoljno novca u kasi") },
            { 66, QStringLiteral("Mali broj preostalih reseta.") },
            { 67, QStringLiteral("Mali broj preostalih promena poreskih stopa.") },
            { 68, QStringLiteral("Mali broj preostalih dnevnih izvestaja.") },
            { 69, QStringLiteral("Potrebno je uraditi tehnički pregled") },
            { 75, QStringLiteral("Jumper nije prisutan.") },
            { 76, QStringLiteral("Vreme se ne može podesiti.") },
            { 77, QStringLiteral("Pogrešno vreme.") },
            { 78, QStringLiteral("Jumper je prisutan.") },
            { 79, QStringLiteral("Šifra već postoji.") },
            { 80, QStringLiteral("Morate se ulogovati.") },
            { 81, QStringLiteral("Nemate obobrenje.") },
            { 82, QStringLiteral("Ne postoji podkomanda.") },
            { 83, QStringLiteral("Opcija nije podržana") },
            { 84, QStringLiteral("Žurnal je pun ") },
            { 85, QStringLiteral("Žurnal je skoro pun ") },
            { 99, QStringLiteral("Storniranje nije završeno.") },
            { 100, QStringLiteral("Kasa je zauzeta.") },
            { 101, QStringLiteral("Dužina komande nije adekvatna.") },
            { 102, QStringLiteral("Nepostojeća komanda.") },
            { 103, QStringLiteral("Komanda se ne može izvršiti.") },
            { 104, QStringLiteral("Poslednji artikal u bazi.") },
            { 217, QStringLiteral("Glava štampača je pregrejana.") },
            { 218, QStringLiteral("Štampač nema više papira.") },
            { 219, QStringLiteral("Podignuta glava štampača.") },
            { 220, QStringLiteral("Greška u memoriji.") },
            { 221, QStringLiteral("Fiskalna memorija je puna.") },
            { 222, QStringLiteral("Greška u fiskalnoj memoriji.") },
            { 223, QStringLiteral("Fiskalna memorija je fiskalizovana.") },
            { 224, QStringLiteral("PIB fiskalne memorije nije validan.") },
            { 225, QStringLiteral("Greška u displeju.") },
            { 226, QStringLiteral("Greška u displeju.") },
            { 227, QStringLiteral("Greška u tastaturi.") },
            { 228, QStringLiteral("Modem nije prisutan.") },
            { 229, QStringLiteral("Mora se izvršiti reset.") } };
    for (const auto &text : texts)
        errorTexts.insert(text.first, text.second);
    // The engine takes over each new object name, so both go by the same name.
    connect(this, &QObject::objectNameChanged, &m_engine, &QObject::setObjectName);
    // Everything the engine sends leaves through write, which also counts it.
    connect(&m_engine, &RequestEngine::sent, this, &HCPBest::write);
    m_engine.setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) { finished(outcome, reply); });
}

HCPBest::~HCPBest()
{
    // The link's state goes with this part: a driver deleted while it runs ends its thread here first.
    stop();
    // The command in flight is held in current and the waiting ones in the queue, so both are
    // deleted. The QPointer gives null for a command that is already gone, and deleting null does
    // nothing.
    delete current.data();
    for (const QPointer<Command> &command : qAsConst(CommandProcessor::commands))
        delete command.data();
    CommandProcessor::commands.clear();
}

// Builds start byte, length, code, data and a 16-bit sum, high byte first. The length leaves
// itself and the sum out, while the sum includes the length but not the start byte. A code 20
// without data becomes 02 01 20 00 21, because 01 + 20 is 21 in hex. A text command has an extra
// zero before its code, which the length counts, and starts with 03.
QByteArray HCPBest::frame(char code, const QByteArray &data)
{
    QByteArray body;
    if (code == CmdPrintText)
        body.append('\0');
    body.append(code);
    body.append(data);
    body.prepend(char(body.size() & 0xFF));
    const quint16 total = sum(body.constData(), body.size());
    body.prepend(char(code == CmdPrintText ? 0x03 : 0x02));
    body.append(char(total >> 8));
    body.append(char(total & 0xFF));
    return body;
}

QByteArray HCPBest::cancelData()
{
    // Has the layout of a sale, with 255 in the place of the article id and 1000, a quantity of
    // 1.000, behind it. processResponse compares against the same bytes to recognise a
    // cancellation, so both must keep using this method.
    return QByteArray::fromHex("ff000000e8030000");
}

QByteArray HCPBest::encodeTime(const QDateTime &moment)
{
    // The moment goes out as milliseconds since the start of the year 2000 in local time: text
    // without a zone is parsed as local.
    const QDateTime epoch = QDateTime::fromString(QStringLiteral("2000-01-01T00:00:00"), Qt::ISODate);
    return littleEndian(epoch.msecsTo(moment), 8);
}

QByteArray HCPBest::itemData(const FPItem &item)
{
    // The order is fixed: 4 bytes of id, 8 bytes of FF, the name with its closing zero, the tax
    // byte and 4 bytes of price in cents.
    QByteArray data = littleEndian(item.id, 4);
    data.append(QByteArray(8, char(0xFF)));
    // The limit is in bytes, not letters, so the name is cut after encoding. Trimming comes last
    // and also removes a space the cut left at the end.
    data.append(cutUtf8(item.name.toUtf8(), 30).trimmed());
    data.append('\0');
    // The tax group sits in the upper four bits: group 2 is sent as 20 in hex.
    data.append(char((item.taxGroup * 16) & 0xFF));
    data.append(littleEndian(Money::fromPrinterAmount(item.price).cents(), 4));
    return data;
}

// Finds the start byte of a reply, 01 or 02, and returns its index, or -1 if there is none. Other
// bytes are collected across calls and logged together when a start byte turns up, so noise
// arriving byte by byte makes one line. The wait byte is expected and not counted as noise.
int HCPBest::frameStart(const char *data, int size) const
{
    for (int i = 0; i < size; ++i) {
        const uchar b = uchar(data[i]);
        if (b == 0x01 || b == 0x02) {
            if (!m_stray.isEmpty()) {
                qCCritical(lcPrinter).noquote() << objectName() << "Odbaceni znakovi " + m_stray.toHex();
                m_stray.clear();
            }
            return i;
        }
        if (b == Wait)
            qCDebug(lcPrinter).noquote() << objectName() << "Stampac poslao 'CEKAJ'";
        else
            m_stray.append(char(b));
    }
    return -1;
}

FrameReader::Scan HCPBest::scan(const char *data, int size, int &length) const
{
    // Start byte 02 is followed by a one-byte length, 01 by a two-byte length with the low byte
    // first.
    const int width = uchar(data[0]) == 0x02 ? 1 : 2;
    // Until the whole length field is there, nothing can be said about the frame's size.
    if (size < 1 + width)
        return More;
    int value = uchar(data[1]);
    if (width == 2)
        value += 256 * uchar(data[2]);
    // A frame needs its reply code.
    if (value == 0)
        return Garbage;
    // Start byte, length field, content and two bytes of sum: a content of 1 after start byte 02
    // makes 1 + 1 + 1 + 2 = 5 bytes.
    length = 1 + width + value + 2;
    return size < length ? More : Whole;
}

bool HCPBest::answers(const QByteArray &frame)
{
    const int n = frame.size();
    // Skips the start byte in front and the two sum bytes behind, hence n - 3 bytes; in a 5-byte
    // frame that is the length and the code.
    const quint16 total = sum(frame.constData() + 1, n - 3);
    if (total != quint16(uchar(frame.at(n - 2)) * 256 + uchar(frame.at(n - 1)))) {
        qCCritical(lcPrinter).noquote()
            << objectName() << "Stigao paket sa neispravnom sumom, saljem NAK, fiskalni moze da pokusa opet";
        // Written directly and not as a new request, so the request in progress stays open for
        // another try by the printer.
        write(QByteArray(1, char(Nak)));
        return false;
    }
    return true;
}

void HCPBest::write(QByteArray data)
{
    // An empty array is not counted, but it is still emitted.
    if (!data.isEmpty())
        countWrite(data);
    emit sent(data);
}

void HCPBest::read(QByteArray data)
{
    emit received(data);
    if (data.isEmpty())
        return;
    countRead(data);
    // Given on one byte at a time, because a byte can finish the command: readChar checks the
    // state again for each one and drops what follows an ended command.
    for (const char b : qAsConst(data))
        readChar(uchar(b));
}

void HCPBest::readChar(uchar ch)
{
    if (!current) {
        qCCritical(lcPrinter) << objectName() << "Stigao znak bez poslate komande" << int(ch);
        return;
    }
    const Command::State state = current->state();
    // After a refusal or a finished reply the command stays current until rollCall deals with it,
    // and bytes that arrive in between are ignored.
    if (state != Command::WaitAck && state != Command::WaitResponse)
        return;
    m_engine.read(QByteArray(1, char(ch)));
    // The engine may have called finished during the read, so current and its state are checked
    // again. WaitResponse is set only if the acknowledgement came and the reply is still due.
    if (current && current->state() == Command::WaitAck && m_engine.stage() == RequestEngine::Reply)
        current->setState(Command::WaitResponse);
}

void HCPBest::finished(RequestEngine::Outcome outcome, const QByteArray &reply)
{
    if (!current)
        return;
    if (outcome == RequestEngine::Refused) {
        const uchar b = reply.isEmpty() ? 0 : uchar(reply.at(0));
        const QString what = b == Nak ? QStringLiteral("NAK") : QString::number(b);
        qCWarning(lcPrinter).noquote() << objectName() << QStringLiteral("Stigao znak ") + what + ", ocekuje se ack";
        // Nothing is sent again here. In the Error state the command stays current until rollCall
        // finds its time run out and calls timedOut, which repeats it or gives up.
        current->setState(Command::Error);
        return;
    }
    if (outcome == RequestEngine::TimedOut) {
        timedOut();
        return;
    }
    // The engine passes the frame with its start byte and sum, so the length is worked out again
    // here to find the code behind it. The body is one byte shorter than the length, since the
    // length includes the code.
    const int width = uchar(reply.at(0)) == 0x02 ? 1 : 2;
    rxLengthWidth = width;
    rxLength = uchar(reply.at(1)) + (width == 2 ? 256 * uchar(reply.at(2)) : 0);
    current->responseHeader.append(reply.at(1 + width));
    current->responseBody.append(reply.mid(2 + width, rxLength - 1));
    current->answeredAt = Clock::now();
    // The printer gets its acknowledgement before the command is marked Finished, which is the
    // state that lets rollCall process it and write the next one.
    write(QByteArray(1, char(Ack)));
    current->setState(Command::Finished);
    rxLengthWidth = 0;
    rxLength = 0;
    emit fastRollCall();
}

void HCPBest::writeCommand(Command *cmd)
{
    if (!cmd)
        return;
    const char code = cmd->requestHeader.isEmpty() ? char(0) : cmd->requestHeader.at(0);
    qCDebug(lcPrinter).noquote() << objectName() << "Slanje komande " << int(uchar(code)) << cmd->name()
                                 << cmd->request().toHex();
    // Framed anew at each attempt from the unchanged header and body, so a repeat carries the same
    // bytes.
    txFrame = frame(code, cmd->requestBody);
    // Set before anything is sent, because readChar drops bytes while the command is in any state
    // but the two waiting ones.
    cmd->setState(Command::WaitAck);
    cmd->sentAt = Clock::now();
    // rollCall measures the time-out from this value, so a repeated command gets its full time
    // again.
    m_sentAt = Clock::elapsed();
    m_stray.clear();
    rxLengthWidth = 0;
    rxLength = 0;
    // A payment may complete the receipt on the printer: from its first write on, a receipt that fails may
    // have been printed, and it is recorded so before the frame leaves.
    if ((code == CmdPayment || cmd == m_receiptEnd) && currentReceipt && currentReceipt->fiscal && !receiptMayBePrinted)
        noteClosing();
    setWaitingResponse(true);
    RequestEngine::Request request;
    request.bytes = txFrame;
    request.ack = Ack;
    request.reply = true;
    request.timeoutMs = cmd->timeout;
    request.resends = 0;
    // The driver counts the repeats itself: a refused frame is written again only at its time-out too.
    m_engine.cancel();
    m_engine.send(request);
}

void HCPBest::timedOut()
{
    Command *cmd = current;
    if (!cmd)
        return;
    // Ended first, so that no late outcome of the old request is reported for the repeat or for a
    // cancelled command.
    m_engine.cancel();
    qCWarning(lcPrinter).noquote()
        << objectName()
        << QStringLiteral("Isteklo vrijeme cekanja komande %1 max retry = %2").arg(cmd->timeout).arg(cmd->maxRetries);
    // maxRetries counts the repeats, not the writes: 5 allows six writes in all, and 0 gives up at
    // the first time-out.
    if (attempts < cmd->maxRetries) {
        ++attempts;
        qCDebug(lcPrinter).noquote() << objectName()
                                     << QStringLiteral("Ponavljam komandu, preostalo pokusaja %1").arg(attempts);
        writeCommand(cmd);
        return;
    }
    // Now includes the first write, so the message gives the total number of tries.
    ++attempts;
    qCCritical(lcPrinter).noquote() << objectName()
                                    << QStringLiteral("Prekidam stampu jer nema odgovora na komandu %1 iz %2 pokusaja")
                                           .arg(cmd->name())
                                           .arg(attempts);
    cancelAll();
}

void HCPBest::rollCall()
{
    if (current && current->state() != Command::Finished) {
        // Covers the case where the engine reports no time-out, above all after a refusal, when
        // its request is already over. Within the time limit the command is left alone.
        if (Clock::elapsed() - m_sentAt <= current->timeout)
            return;
        timedOut();
        return;
    }
    if (current) {
        // The answer is processed while current still points to its command, because
        // processResponse and decodeTaxRates read it from there.
        processResponse();
        // Read again after processing, which may have cancelled everything. The QPointer is null
        // if the command was deleted meanwhile, and current is cleared before the delete.
        Command *done = current;
        current = nullptr;
        delete done;
        setWaitingResponse(false);
    }
    Command *next = nullptr;
    {
        // The check for an empty queue and the removal belong under one lock. The lock is released
        // before writeCommand, which emits signals.
        QMutexLocker lock(&printerLock);
        if (CommandProcessor::commands.isEmpty())
            return;
        nextCommand();
        next = current;
    }
    if (!next) {
        qCCritical(lcPrinter) << objectName() << "Greska ucitavanja komande";
        return;
    }
    // Reset here and not in writeCommand, which the repeats pass through too; there it would make
    // them endless.
    attempts = 0;
    writeCommand(next);
}

void HCPBest::processResponse()
{
    // A QPointer, because the calls and signals below may lead to the command being deleted.
    QPointer<Command> cmd = current;
    if (!cmd)
        return;
    qCDebug(lcPrinter).noquote() << objectName() << "Obrada odgovora " << cmd->response().toHex();
    const char code = cmd->requestHeader.isEmpty() ? char(0) : cmd->requestHeader.at(0);
    const uchar reply = cmd->responseHeader.isEmpty() ? 0 : uchar(cmd->responseHeader.at(0));
    if (reply == StatusReply) {
        const int error = cmd->responseBody.isEmpty() ? 0 : uchar(cmd->responseBody.at(0));
        // doLoadReceipt sends a cancellation ahead of every receipt, and with none open the
        // printer answers with this code. Treated as an error, it would run cancelAll and take the
        // new receipt's commands with it.
        if (error == NoReceiptOpen && code == CmdSale && cmd->requestBody == cancelData()) {
            qCDebug(lcPrinter).noquote() << objectName() << cmd->name() << "nema otvorenog racuna";
            return;
        }
        if (error != 0) {
            // The first payment refused: the printer has not closed the receipt.
            if (code == CmdPayment && m_paymentsAccepted == 0)
                noteNotClosed();
            setLastErrorCode(error);
            cancelAll();
            return;
        }
        qCInfo(lcPrinter).noquote() << objectName() << cmd->name() << " Uspjesno";
        if (code == CmdPayment)
            ++m_paymentsAccepted;
        if (code == CmdSetItem) {
            // Reads the id back from the request, starting at the highest byte: 2C 01 00 00 gives
            // 300 again.
            const QByteArray id = cmd->requestBody.left(4);
            qint64 value = 0;
            for (int i = id.size() - 1; i >= 0; --i)
                value = value * 256 + uchar(id.at(i));
            itemProgrammed(int(value), true);
        } else if (code == CmdZReport) {
            // The answer brings no report number, so 0 is passed with the current day as an
            // integer of the form yyyyMMdd.
            emit zReportCompleted(0, Clock::now().date().toString(QStringLiteral("yyyyMMdd")).toInt());
        }
        // Without the first test, a deleted command and an unset m_receiptEnd would both be null
        // and compare equal. The mark is cleared before the completion, so that one set in its
        // course is not lost.
        if (cmd && cmd == m_receiptEnd) {
            m_receiptEnd = nullptr;
            completeReceiptWithoutNumber();
        }
        return;
    }
    if (code == CmdTaxRates) {
        decodeTaxRates(cmd->responseBody);
        return;
    }
    qCCritical(lcPrinter).noquote() << objectName() << "Komanda nema obradjen odgovor" << cmd->name()
                                    << cmd->request().toHex();
}

void HCPBest::decodeReceiptStatus(QByteArray data)
{
    qCDebug(lcPrinter).noquote() << objectName() << "//TODO Analiziraj stanje racuna" << data.toHex();
}

void HCPBest::decodeTaxRates(QByteArray data)
{
    QList<double> rates;
    // Five rates of two bytes, low byte first, in hundredths of a percent: D0 07 is 2000 and gives
    // 20.0.
    for (int k = 0; k < 5; ++k) {
        // A short reply: the missing bytes count as 0.
        const int low = 2 * k < data.size() ? uchar(data.at(2 * k)) : 0;
        const int high = 2 * k + 1 < data.size() ? uchar(data.at(2 * k + 1)) : 0;
        const double rate = (low + 256 * high) / 100.0;
        rates.append(rate);
        qCDebug(lcPrinter) << objectName() << "Tax id" << k << rate;
    }
    taxModel->replace(rates);
    qCInfo(lcPrinter).noquote() << (current ? current->name() : QString()) << " Uspjesno";
}

QByteArray HCPBest::translateToPrinter(QString text)
{
    return text.toUtf8();
}

void HCPBest::queueCommand(char code, const QByteArray &data, int timeout, int retries, const QString &name)
{
    auto *cmd = new Command(this);
    cmd->requestHeader = QByteArray(1, code);
    cmd->requestBody = data;
    cmd->timeout = timeout;
    cmd->maxRetries = retries;
    cmd->setName(name);
    // Remembered so that doLoadReceipt can tell which command was queued last for a receipt.
    m_lastQueued = cmd;
    // The command is filled in completely before the lock is taken and the queue sees it.
    QMutexLocker lock(&printerLock);
    queue(cmd);
}

void HCPBest::doTest()
{
    queueCommand(CmdTest, QByteArray(), 1000, 5, QStringLiteral("Test (uzmi stanje racuna)"));
}

void HCPBest::printConfig()
{
    queueCommand(CmdConfig, QByteArray(1, '\0'), 1000, 5, QStringLiteral("Test veze"));
}

void HCPBest::doGetTaxRates()
{
    queueCommand(CmdTaxRates, QByteArray(), 1000, 5, QStringLiteral("Citanje poreskih stopa"));
}

void HCPBest::getUser(int id)
{
    queueCommand(CmdUser, QByteArray(), 1000, 0, QStringLiteral("Citanje kasira ") + QString::number(id));
}

void HCPBest::doZReport()
{
    // No repeats: after a time-out it is unknown whether the report was printed, and a second
    // write could run it again. The longer time-out allows for the printing.
    queueCommand(CmdZReport, QByteArray(), 10000, 0, QStringLiteral("Dnevni izvjestaj"));
}

void HCPBest::doXReportInfo()
{
    doXReport();
}

void HCPBest::doXReport()
{
    queueCommand(CmdXReport, QByteArray(), 10000, 0, QStringLiteral("Presjek stanja"));
}

void HCPBest::doSetDateTime()
{
    queueCommand(CmdSetDateTime, encodeTime(Clock::now()), 1000, 0, QStringLiteral("Postavljanje datuma i vremena"));
}

void HCPBest::doSumReportByDate(QDateTime from, QDateTime to)
{
    queueCommand(CmdPeriodicByDate, encodeTime(from) + encodeTime(to), 10000, 0,
                 QStringLiteral("Periodicni izvjestaj po datumu"));
}

void HCPBest::doDetailReportByDate(QDateTime from, QDateTime to)
{
    doSumReportByDate(from, to);
}

void HCPBest::doDeleteAllItems()
{
    queueCommand(CmdDeleteItems, QByteArray(), 10000, 0, QStringLiteral("Brisanje svih artikala"));
}

void HCPBest::doGetItem(uint id)
{
    // The printer cannot be asked: every article checked is programmed again.
    FPItem item;
    item.id = int(id);
    itemReceived(item);
}

void HCPBest::doSetItem(FPItem fpitem)
{
    queueCommand(CmdSetItem, itemData(fpitem), 1000, 0,
                 QStringLiteral("Programiranje artikla ") + QString::number(fpitem.id) + QLatin1Char(' ')
                     + fpitem.name);
}

void HCPBest::doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    // The message holds just the article id and the quantity in thousandths: 1.5 of article 300 is
    // 2C 01 00 00 DC 05 00 00.
    Q_UNUSED(price)
    Q_UNUSED(discountPrice)
    Q_UNUSED(discountPercent)
    queueCommand(CmdSale, littleEndian(item, 4) + littleEndian(Money::halfUp(quantity * 1000), 4), 10000, 0,
                 QStringLiteral("Prodaja artikla"));
}

void HCPBest::doRegisterPayment(double received, int type)
{
    // Type 3 is sent as 2, type 4 as 3 and any other type as 1, behind the amount in cents.
    const char kind = type == 3 ? 2 : type == 4 ? 3 : 1;
    queueCommand(CmdPayment, littleEndian(Money::fromPrinterAmount(received).cents(), 4) + QByteArray(1, kind), 10000,
                 0, QStringLiteral("Placanje"));
}

void HCPBest::doCancelReceipt()
{
    // Sent under the sale code; only its data marks it as a cancellation.
    queueCommand(CmdSale, cancelData(), 10000, 0, QStringLiteral("Otkazi racun"));
}

void HCPBest::printText(QString text)
{
    queueCommand(CmdPrintText, QByteArray::fromHex("00ff") + translateToPrinter(text), 10000, 0,
                 QStringLiteral("Stampaj tekst"));
}

void HCPBest::writeManualCommand(char waitAck, QByteArray data, int timeout, int retry)
{
    // The value called waitAck is used as the command code, and the data becomes the body as it
    // stands.
    queueCommand(waitAck, data, timeout, retry, QStringLiteral("Rucna komanda ") + QString::number(int(waitAck)));
}

void HCPBest::doLoadReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    // A receipt the printer still holds open (its sale lines went out, its payment did not: a lost answer, a
    // stop of the program) would take this receipt's lines: it is cancelled first. With none open the printer
    // answers that none is.
    doCancelReceipt();
    // Cleared after the cancellation has been queued, so that it can never pass for the receipt's
    // last command. A receipt that queues nothing leaves the mark null.
    m_lastQueued = nullptr;
    // Counts per receipt: processResponse needs it to know whether a refused payment was the
    // first.
    m_paymentsAccepted = 0;
    for (const FPSale &sale : qAsConst(receipt->sales))
        registerFPSale(sale);
    for (const FPPayment &payment : qAsConst(receipt->payments))
        registerFPPayment(payment);
    // No command opens or closes a receipt: the printer's answer to the last one ends it.
    m_receiptEnd = m_lastQueued;
}

void HCPBest::doCheckUnresolved(uint id, int expectedNumber)
{
    Q_UNUSED(expectedNumber)
    // The question still open answers for this one too.
    if (m_asking)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no thread to ask on, so the receipt stays unresolved.
    if (!app) {
        keepUnresolved();
        return;
    }
    // Set before the question is posted and cleared in operatorAnswered, so further checks in
    // between open no second question.
    m_asking = true;
    qCWarning(lcPrinter).noquote() << objectName()
                                   << tr("Racun %1 je mozda odstampan, pitam operatera (zurnal stampaca)").arg(id);
    const Prompt::Question question = PrinterQuestions::printed(objectName(), id);
    // The printer may be deleted while the question is open, so the lambdas hold a QPointer
    // instead of this and test it before use. The answer returns as a queued call, and
    // operatorAnswered runs on the printer's own thread.
    const QPointer<HCPBest> self(this);
    // Asked on the application's thread without waiting there: the printer's thread stays free to stop.
    QMetaObject::invokeMethod(
        app,
        [self, question, id]() {
            const int choice = Prompt::ask(question).choice;
            if (self)
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, id, choice]() {
                        if (self)
                            self->operatorAnswered(id, choice);
                    },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void HCPBest::operatorAnswered(uint id, int choice)
{
    // Cleared before anything else, so that a later check can ask again whichever way this method
    // ends.
    m_asking = false;
    // Settled meanwhile (an outcome read from the record): the answer is for nothing now.
    if (unresolvedReceipts().value(0) != id)
        return;
    if (choice == PrinterQuestions::PrintedYes) {
        qCWarning(lcPrinter).noquote() << objectName() << tr("Operater: racun %1 je odstampan").arg(id);
        // A printed receipt is resolved with -1, one that was not printed with 0.
        resolveReceipt(-1);
    } else if (choice == PrinterQuestions::PrintedNo) {
        // Whatever the printer still holds open of it is cancelled before the next receipt.
        qCWarning(lcPrinter).noquote() << objectName() << tr("Operater: racun %1 nije odstampan").arg(id);
        resolveReceipt(0);
    } else {
        qCWarning(lcPrinter).noquote() << objectName() << tr("Racun %1 ceka odgovor operatera").arg(id);
        // Any choice other than yes or no decides nothing, and the receipt remains open for a
        // later question.
        keepUnresolved();
    }
}
