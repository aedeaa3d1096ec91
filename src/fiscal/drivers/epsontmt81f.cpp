/*
 * Runs a fiscal printer from a list of commands, one at a time. The operations build their data
 * and put it on the list through queue; rollCall sends the head, then on later calls checks its
 * deadline and resends or gives up. Incoming bytes enter through read, which separates journal
 * text from frames and passes accepted frames to the engine; they come back through obradiPaket
 * and go to m_responses. The list is shared, so the code here touches it under printerLock.
 */
#include "epsontmt81f.h"

#include "catalogue/itemmodel.h"
#include "catalogue/taxmodel.h"
#include "core/clock.h"
#include "fiscal/drivers/epsontmt81fcommand.h"
#include "fiscal/drivers/epsontmt81fpayments.h"
#include "fiscal/drivers/epsontmt81freply.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerlog.h"

#include <QMutexLocker>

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
    // writeCommand counts up before it builds a frame, so the first command goes out with number
    // 2.
    sequence = 1;
    m_engine->setObjectName(QStringLiteral("EpsonTMT81F link"));
    // The engine gets only accepted frames; the deadlines and resends stay with the roll call.
    connect(m_engine, &RequestEngine::sent, this, &EpsonTMT81F::write);
    connect(m_engine, &RequestEngine::unsolicited, this, &EpsonTMT81F::obradiPaket);
    // Outcomes other than Done are dropped: a missing reply is noticed by rollCall through
    // replyDeadline, and resending is decided there.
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

// 0 drops every frame with a wrong checksum. A positive N lets the Nth bad frame in a row through:
// with 3, two are dropped and the third is processed as if it were good.
void EpsonTMT81F::setIgnoreChecksum(int ignoreChecksum)
{
    if (m_ignoreChecksum == ignoreChecksum)
        return;
    m_ignoreChecksum = ignoreChecksum;
    emit ignoreChecksumChanged(m_ignoreChecksum);
}

// Both the engine's frames and the plain text of doWriteKlenCommand leave through here. Empty data
// leaves the time and the byte count alone but is still emitted.
void EpsonTMT81F::write(QByteArray data)
{
    if (!data.isEmpty()) {
        txTime = Clock::now();
        txCount += data.size();
    }
    emit sent(data);
}

void EpsonTMT81F::emptyRX() { }

// When the counter wraps round to 0 it moves straight on to 1, so no command is numbered 0.
void EpsonTMT81F::brojacSledeci()
{
    ++sequence;
    if (sequence == 0)
        ++sequence;
}

// Gives the command a new sequence number and keeps the finished frame in txFrame. A resend goes
// through send alone and therefore repeats the same bytes under the same number. replyDeadline and
// retriesLeft are not set here; rollCall sets them just before it calls this.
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
    // A command without a timeout still gives the engine at least 1 ms.
    request.timeoutMs = qMax(int(currentCommand.timeout), 1);
    // The previous request is withdrawn first, so that a resend takes its place.
    m_engine->cancel();
    m_engine->send(request);
}

void EpsonTMT81F::addCommand(const FiscalPrinterCommand &command, bool prepend)
{
    QMutexLocker lock(&printerLock);
    if (!prepend) {
        commands.append(command);
    } else if (waitingResponse() && !commands.isEmpty()) {
        // The head is the command now awaiting its reply and must stay first, since the reply's
        // handling removes it from there. With A waiting in A, B, a prepended C gives A, C, B;
        // with nothing awaited it gives C, A, B.
        commands.insert(1, command);
        qCDebug(lcPrinter) << "komanda se ubacije nakon obrade odgovora od tekuce komande, koji je brise iz liste";
    } else {
        commands.prepend(command);
    }
}

// Common path of the operations onto the list. The timeout is stored in 16 bits, so it must not
// pass 65535 ms. Retries count the resends after the first sending: 3 means up to four
// transmissions. Prepended commands end up in reverse order of their calls.
void EpsonTMT81F::queue(quint8 code, const QByteArray &data, int timeoutMs, int retries, bool prepend)
{
    command = FiscalPrinterCommand();
    command.code = code;
    command.data = data;
    command.timeout = quint16(timeoutMs);
    command.retries = quint16(retries);
    addCommand(command, prepend);
}

// Has to be called repeatedly, as each call takes at most one step: send the head, keep waiting,
// resend, or give up. The head is only copied and stays on the list while its reply is awaited.
void EpsonTMT81F::rollCall()
{
    const QDateTime now = Clock::now();
    if (!waitingResponse()) {
        FiscalPrinterCommand head;
        {
            QMutexLocker lock(&printerLock);
            if (commands.isEmpty())
                return;
            // The lock is held just for the copy, so sending and its signals run without it.
            head = commands.first();
        }
        emptyRX();
        currentCommand = head;
        retriesLeft = head.retries;
        replyDeadline = now.addMSecs(head.timeout ? head.timeout : defaultTimeout);
        // Once the payments go out, the printer may close the receipt.
        if (head.code == 0x2E && !head.data.isEmpty() && uchar(head.data.at(0)) >= 9 && !receiptMayBePrinted) {
            // A payment's data starts with 9 or more, while sales, discounts and text lines start
            // with 1 to 6, so this is reached by payments and not by the lines before them.
            QMutexLocker lock(&printerLock);
            if (currentReceipt && currentReceipt->fiscal)
                noteClosing();
        }
        writeCommand(uchar(head.code & 0xFF), head.data);
        qCDebug(lcPrinter).noquote() << objectName() << "poslat paket " << EpsonTMT81FReply::hex(txFrame);
        return;
    }
    if (now < replyDeadline)
        return;
    // Byte 4 of the frame is the command code. For the X/Z report the deadline moves on by another
    // timeout and no retry is spent, so a slow report is not requested a second time.
    if (txFrame.size() > 4 && uchar(txFrame.at(4)) == 0x33) {
        qCWarning(lcPrinter) << "Cekam odgovor za X/Z izvjestaj...";
        replyDeadline = now.addMSecs(currentCommand.timeout);
        return;
    }
    emptyRX();
    // A busy printer gets the frame again without losing a retry. The mark is cleared at once, so
    // the next silence counts unless it is set anew.
    if (printerBusy) {
        printerBusy = false;
    } else {
        qCWarning(lcPrinter).noquote() << tr("Fiskalni stampac ne odgovara na komandu");
        // With 0 retries the first missed deadline ends the command. The error is recorded, then
        // cancelAll runs and the engine's request is withdrawn.
        if (retriesLeft <= 0) {
            setLastError(tr("Fiskalni stampac ne odgovara na komandu"));
            cancelAll();
            m_engine->cancel();
            return;
        }
        --retriesLeft;
    }
    qCDebug(lcPrinter).noquote() << objectName() << "ponavljam paket " << EpsonTMT81FReply::hex(txFrame);
    replyDeadline = now.addMSecs(currentCommand.timeout);
    send();
}

// Accepts chunks cut at any point: a frame may come in pieces and one chunk may hold several
// frames mixed with journal text. What is incomplete waits in rxFrame for the next call.
void EpsonTMT81F::read(QByteArray data)
{
    if (data.isEmpty())
        return;
    countRead(data);
    const QDateTime now = Clock::now();
    // The rest of a frame that broke off must not linger, or its length byte would swallow the
    // start of the next reply.
    if (!rxFrame.isEmpty() && receivedAt.isValid() && receivedAt.secsTo(now) > maxGapSeconds) {
        qCWarning(lcPrinter).noquote() << objectName() << "preduga pauza u paketu, odbacujem podatke "
                                       << EpsonTMT81FReply::hex(rxFrame);
        rxFrame.clear();
    }
    receivedAt = now;
    rxFrame.append(data);
    while (!rxFrame.isEmpty()) {
        // Counts the bytes before the next AA 55. An AA at the very end also stops the search,
        // because its 55 may come with the next chunk. For "OK" followed by AA 55, skip is 2 and
        // those two bytes are journal text.
        int skip = 0;
        while (skip < rxFrame.size()
               && !(uchar(rxFrame.at(skip)) == 0xAA
                    && (skip + 1 == rxFrame.size() || uchar(rxFrame.at(skip + 1)) == 0x55)))
            ++skip;
        if (skip > 0) {
            journalText.append(rxFrame.constData(), skip);
            rxFrame.remove(0, skip);
        }
        // The text goes out before the frame behind it is looked at, which keeps the order of
        // arrival.
        if (!journalText.isEmpty()) {
            const int zero = journalText.indexOf('\0');
            emit receivedKlen(QString::fromUtf8(zero < 0 ? journalText : journalText.left(zero)));
            journalText.clear();
        }
        if (rxFrame.size() < EpsonTMT81FFrames::overhead)
            return;
        // The length byte counts the data alone: 4 data bytes make a frame of 11.
        const int n = uchar(rxFrame.at(5)) + EpsonTMT81FFrames::overhead;
        if (rxFrame.size() < n)
            return;
        // Taken out of the buffer before the check, so after a rejected frame the loop goes on
        // with the bytes behind it.
        const QByteArray frame = rxFrame.left(n);
        rxFrame.remove(0, n);
        if (EpsonTMT81FFrames::valid(frame)) {
            badFrames = 0;
        } else {
            // Counts bad frames in a row, as a good one resets it. A dropped frame reaches neither
            // the engine nor the received signal, so the command it answered runs into its
            // deadline in rollCall.
            ++badFrames;
            if (m_ignoreChecksum == 0 || badFrames < m_ignoreChecksum) {
                qCWarning(lcPrinter).noquote()
                    << objectName() << badFrames << "CRC greska paketa " << EpsonTMT81FReply::hex(frame);
                continue;
            }
            qCWarning(lcPrinter).noquote()
                << objectName() << badFrames << "ignorisana CRC greska paketa  " << EpsonTMT81FReply::hex(frame);
            badFrames = 0;
        }
        emit received(frame);
        // The engine hands the frame on to obradiPaket, as the answer or as a frame nobody asked for.
        m_engine->read(frame);
    }
}

void EpsonTMT81F::obradiPaket(const QByteArray &frame)
{
    m_responses.read(frame);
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
    queue(0x14, EpsonTMT81FCommand::deposit(amount, kind), 2000, 0);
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
    queue(0x2E, EpsonTMT81FCommand::textLine(text, textSize()), 2000, 0);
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
    queue(0x1C, EpsonTMT81FCommand::numberRange(from, to), 10000, 0);
}

void EpsonTMT81F::doSumReportByNumber(uint from, uint to)
{
    queue(0x1D, EpsonTMT81FCommand::numberRange(from, to), 10000, 0);
}

void EpsonTMT81F::doDetailReportByDate(QDateTime from, QDateTime to)
{
    queue(0x1E, EpsonTMT81FCommand::dateRange(from, to), 10000, 0);
}

void EpsonTMT81F::doSumReportByDate(QDateTime from, QDateTime to)
{
    queue(0x1F, EpsonTMT81FCommand::dateRange(from, to), 10000, 0);
}

// Goes to the front of the list, so an article gets programmed ahead of sales that are already
// queued.
void EpsonTMT81F::doSetItem(FPItem fpitem)
{
    queue(0x20, EpsonTMT81FCommand::article(uint(fpitem.id), fpitem.price, fpitem.taxGroup, translate(fpitem.name)),
          5000, 1, true);
}

void EpsonTMT81F::doGetItem(uint id)
{
    queue(0x22, EpsonTMT81FCommand::long32(id), 2000, 0);
}

void EpsonTMT81F::doXReportInfo()
{
    queue(0x23, QByteArray(), 2000, 0);
}

// Cut or filled to exactly the display's width, so a shorter text also wipes what stood behind it.
void EpsonTMT81F::displayText(QString text)
{
    queue(0x29, text.leftJustified(displaySize(), QLatin1Char(' '), true).toUtf8(), 2000, 0);
}

// Leaves the record in loginRecord besides queuing it.
void EpsonTMT81F::setOperater(uint id, QString name)
{
    loginOperater(id, name);
    queue(0x2A, loginRecord, 2000, 1);
}

// Short timeout, many retries: the question is repeated every 200 ms or so, up to 101 times, which
// gives the printer about 20 seconds to answer.
void EpsonTMT81F::getReceiptInfo()
{
    queue(0x2C, QByteArray(), 200, 100);
}

void EpsonTMT81F::doOpenReceipt()
{
    queue(0x2D, QByteArray(), 2000, 0);
}

// The discount is a command of its own and has to follow its sale directly. A percentage wins over
// an amount: with 10 percent and an amount of 2, just the percentage is sent.
void EpsonTMT81F::doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    queue(0x2E, EpsonTMT81FCommand::sale(item, quantity, price), 5000, 0);
    if (discountPercent != 0)
        popustPosto(discountPercent);
    else if (discountPrice != 0)
        popustIznos(discountPrice);
}

void EpsonTMT81F::popustIznos(double amount)
{
    queue(0x2E, EpsonTMT81FCommand::amountDiscount(amount), 2000, 5);
}

void EpsonTMT81F::popustPosto(double percent)
{
    queue(0x2E, EpsonTMT81FCommand::percentDiscount(percent), 2000, 5);
}

void EpsonTMT81F::doRegisterPayment(double received, int type)
{
    queue(0x2E, EpsonTMT81FCommand::payment(received, type), 2000, 5);
}

void EpsonTMT81F::printReceiptText(QString text)
{
    queue(0x2E, EpsonTMT81FCommand::textLine(text, textSize()), 2000, 0);
}

void EpsonTMT81F::doOpenDrawer()
{
    queue(0x31, QByteArray(), 2000, 0);
}

// The report information is requested first, so its reply is handled before the report itself
// starts. The flag tells X (00 00) from Z (FF FF).
void EpsonTMT81F::doXReport()
{
    doXReportInfo();
    queue(0x33, EpsonTMT81FCommand::flag(false), 10000, 0);
}

void EpsonTMT81F::doZReport()
{
    doXReportInfo();
    queue(0x33, EpsonTMT81FCommand::flag(true), 10000, 0);
}

void EpsonTMT81F::doDeleteAllItems()
{
    qCWarning(lcPrinter).noquote() << objectName() << "Pokrenuto brisanje artikala";
    {
        // Emptied before the command is queued, so that no article still counts as verified when
        // the printer deletes its own.
        QMutexLocker lock(&printerLock);
        verifiedItems.clear();
    }
    // The length is given because the data starts with zero bytes, at which a plain string would
    // end.
    queue(0x34, QByteArray("\x00\x00\x00\x02", 4), 5000, 0);
}

// The tax table contains the PIB. While that is unknown the call just requests it and returns; the
// rates are not sent later by themselves, so the caller has to repeat the call. After sending, the
// rates are read back.
void EpsonTMT81F::doSetTaxRates()
{
    if (pib.isEmpty()) {
        qCCritical(lcPrinter).noquote() << objectName() << "pib nije bio ucitan, pokusajte opet";
        getPIB();
        return;
    }
    queue(0x36, EpsonTMT81FCommand::taxTable(TaxModel::instance()->fiscalMap, pib), 30000, 0);
    doGetTaxRates();
}

// Put at the front of the list, as is the clock query in getDatum.
void EpsonTMT81F::setDST(bool summer)
{
    queue(0x39, EpsonTMT81FCommand::flag(summer), 2000, 0, true);
}

void EpsonTMT81F::getPrinterModel()
{
    queue(0x3C, QByteArray(), 2000, 0);
}

void EpsonTMT81F::doSetDateTime()
{
    queue(0x3D, EpsonTMT81FCommand::dateTime(Clock::now()), 2000, 0);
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
    displayText(EpsonTMT81FCommand::displayLine(sale.name, sale.price, displaySize()));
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
    return EpsonTMT81FCommand::plainLetters(text);
}

void EpsonTMT81F::loginOperater(uint id, QString name)
{
    loginRecord = EpsonTMT81FCommand::operatorRecord(operatorLine, id, name);
}

void EpsonTMT81F::logoutOperater()
{
    loginRecord.clear();
}

// Takes the id of the item model and asks the printer by the article's fiscal id; an id the model
// lacks is logged and nothing is queued.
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

// Queues a whole receipt in the order it has to reach the printer: operator query, opening, sales,
// payments, receipt information. The pointer is kept in currentReceipt and read again by rollCall
// when payments go out, so the receipt must outlive this call.
void EpsonTMT81F::doLoadReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    {
        // Released before the queuing below, since addCommand takes the same lock for each
        // command.
        QMutexLocker lock(&printerLock);
        currentReceipt = receipt;
    }
    if (receipt->user.id != 0) {
        // Only prepares loginRecord; what is queued is the query for the operator, not a login.
        loginOperater(uint(receipt->user.id), receipt->user.name);
        getOperater();
    }
    doOpenReceipt();
    for (const FPSale &sale : receipt->sales) {
        // A line without an article is a comment; it is logged and left out, and the rest of the
        // receipt goes on.
        if (sale.item == 0) {
            qCWarning(lcPrinter).noquote() << objectName() << "Nije omoguceno stampanje komentara u fiskalnom racunu";
            continue;
        }
        registerFPSale(sale);
    }
    // Each pair holds the payment type first and the amount second.
    for (const auto &payment : EpsonTMT81FPayments::registered(*receipt, objectName()))
        doRegisterPayment(payment.second, payment.first);
    getReceiptInfo();
    QMutexLocker lock(&printerLock);
    for (const FiscalPrinterCommand &queued : qAsConst(commands))
        qCDebug(lcPrinter).noquote() << objectName() << queued;
}

void EpsonTMT81F::doCancelReceipt() { }

void EpsonTMT81F::doCloseReceipt() { }

// Bypasses the list and the framing: the line goes out at once as plain text, with no sequence
// number, deadline or retry. Text coming back outside frames is emitted by read as receivedKlen.
void EpsonTMT81F::doWriteKlenCommand(QString command)
{
    const QByteArray bytes = "\r\n" + command.toUtf8() + "\r\n";
    qCDebug(lcPrinter).noquote() << objectName() << " -> " << bytes;
    write(bytes);
}

void EpsonTMT81F::doPrintKlen(QDateTime from, QDateTime to)
{
    // The first format ends in a blank, which separates the two moments.
    doWriteKlenCommand(QStringLiteral("KLEN ") + from.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss "))
                       + to.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

void EpsonTMT81F::doReadKlen(QDateTime from, QDateTime to)
{
    doWriteKlenCommand(QStringLiteral("SKLEN ") + from.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss "))
                       + to.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}
