/*
 * Drives the printer by queuing commands and exchanging them one at a time as numbered frames. The
 * do... methods mostly append to commands; rollCall() sends the head through the RequestEngine and
 * leaves it in the list until its reply. Incoming bytes pass read(), which splits off the control
 * bytes, then the engine and acceptFrame(), and end in takeReply(), which moves the sequence
 * number on and hands the answer to m_responses. The number, m_sequenceOpen, m_resendable and
 * replyDeadline together decide whether the next frame is a repeat or a new command.
 */
#include "datecs.h"

#include "catalogue/taxmodel.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/prompt.h"
#include "fiscal/drivers/datecscommand.h"
#include "fiscal/drivers/datecsframe.h"
#include "fiscal/drivers/datecsreply.h"
#include "fiscal/printerlog.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QStringList>

#include <cstring>
#include <limits>

namespace {

QString amount(double value)
{
    return Money::fromDecimals(value).toString();
}

} // namespace

const char *const Datecs::defaultOperatorPassword = "7373";

Datecs::Datecs(QObject *parent)
    : FiscalPrinter(parent)
    , replyDeadline(Clock::now())
    , m_operatorPassword(QString::fromLatin1(defaultOperatorPassword))
{
    sequence = 0x20;
    rxFrame.reserve(maxFrame + 1);
    m_link = new RequestEngine(&m_frames, this);
    m_link->setObjectName(QStringLiteral("Datecs link"));
    m_link->setControlAnywhere(true);
    m_link->setKeepReceived(true);
    // A finished exchange goes on as a reply and a refused one is counted as a NAK; other outcomes
    // need no action here.
    m_link->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) {
        if (outcome == RequestEngine::Done)
            takeReply(reply);
        else if (outcome == RequestEngine::Refused)
            nak();
    });
    connect(m_link, &RequestEngine::sent, this, &Datecs::write);
    connect(m_link, &RequestEngine::resent, this, &Datecs::resent);
    // A reply after a NAK or a cancel, while no frame is in flight, is taken as before when it matches.
    connect(m_link, &RequestEngine::unsolicited, this, [this](QByteArray frame) {
        if (acceptFrame(frame))
            takeReply(frame);
    });
    // A frame in flight keeps its sequence number only for a resend after its deadline; anything else that
    // ends the wait (a reply, cancelAll) makes the next frame take a new one.
    connect(this, &FiscalPrinter::waitingResponseChanged, this, [this](bool waiting) {
        if (!waiting && !m_timingOut) {
            m_resendable = false;
            m_link->cancel();
        }
    });
    // The position in the list is the status id, so a nameless entry is skipped without shifting
    // the ids after it.
    const QStringList &names = DatecsReply::statusNames();
    for (int id = 0; id < names.size(); ++id)
        if (!names.at(id).isEmpty())
            defineStatus(id, names.at(id), QVariant());
}

Datecs::~Datecs()
{
    // The link's state goes with this part: a driver deleted while it runs ends its thread here first.
    stop();
}

QByteArray Datecs::translateToPrinter(QByteArray data)
{
    return DatecsFrame::toPrinter(data);
}

QByteArray Datecs::translateFromPrinter(QByteArray data)
{
    return DatecsFrame::fromPrinter(data);
}

QByteArray Datecs::maskedFrame(const QByteArray &frame)
{
    return DatecsFrame::maskedFrame(frame);
}

// Log lines print this copy. The queued command has to keep its real data, since that is what goes
// to the printer.
FiscalPrinterCommand Datecs::loggable(const FiscalPrinterCommand &command)
{
    FiscalPrinterCommand copy = command;
    copy.data = DatecsFrame::maskedData(char(command.code), command.data);
    return copy;
}

// Commands already queued keep the old password, because it is written into their data when they
// are queued.
void Datecs::setOperatorPassword(QString operatorPassword)
{
    if (m_operatorPassword == operatorPassword)
        return;
    m_operatorPassword = operatorPassword;
    emit operatorPasswordChanged(operatorPassword);
}

// Link layer

void Datecs::write(QByteArray data)
{
    if (!data.isEmpty())
        countWrite(data);
    emit sent(data);
}

// Takes the control bytes 0x15 and 0x16 out of the stream wherever they stand and passes the runs
// between them to the engine. With 16 16 01 ... both leading bytes go to control() and the engine
// gets the data from offset 2. Any other byte shows the printer is talking, so the NAK count
// starts over.
void Datecs::read(QByteArray data)
{
    if (!data.isEmpty()) {
        countRead(data);
        const char *bytes = data.constData();
        const int size = data.size();
        int from = 0;
        for (int i = 0; i < size; ++i) {
            const uchar b = uchar(bytes[i]);
            if (b != 0x15 && b != 0x16)
                continue;
            if (i > from) {
                nakCount = 0;
                m_link->read(data.mid(from, i - from));
            }
            from = i + 1;
            control(b);
        }
        if (from < size) {
            nakCount = 0;
            m_link->read(from == 0 ? data : data.mid(from));
        }
    }
    emit received(data);
}

// Sends one frame under the current sequence number without advancing it; that is left to
// takeReply() and rollCall(). The length is checked after conversion, since that is the form that
// travels.
void Datecs::writeCommand(char code, QByteArray data)
{
    const QByteArray converted = translateToPrinter(data);
    if (!DatecsFrame::fits(converted)) {
        qCCritical(lcPrinter) << objectName() << "Komanda predugacka, nije poslata" << int(uchar(code))
                              << converted.size();
        return;
    }
    currentCommand.code = uchar(code);
    currentCommand.data = converted;
    txFrame = DatecsFrame::request(sequence, code, converted);
    qCDebug(lcPrinter) << "(" << commands.size() << ")" << loggable(currentCommand);
    RequestEngine::Request request;
    request.bytes = txFrame;
    request.refuse = 0x15;
    request.busy = 0x16;
    request.busyMs = synDelay;
    request.timeoutMs = replyTimeout;
    // Until a reply, a NAK or cancelAll ends the wait: the printer knows a repeat by its sequence number.
    request.resends = std::numeric_limits<int>::max();
    // The engine may still hold an earlier frame, so it is cleared before the new one is sent.
    m_link->cancel();
    m_link->send(request);
    // Kept beside the engine's own timeout, because rollCall() needs a deadline also when the
    // engine has already let go of the frame.
    replyDeadline = Clock::now().addMSecs(replyTimeout);
    setWaitingResponse(true);
}

void Datecs::resent()
{
    // The same frame went out again, under the same sequence number, as the next roll call would send it.
    setLastError(tr("Fiskalni stampac ne odgovara na komandu"));
    // Waiting goes to false and back to true so that listeners notice the timeout. The flag stops
    // the handler connected in the constructor from treating this as the end of the exchange and
    // cancelling the frame that has just gone out.
    m_timingOut = true;
    setWaitingResponse(false);
    m_timingOut = false;
    if (!commands.isEmpty()) {
        const FiscalPrinterCommand head = commands.first();
        qCDebug(lcPrinter) << objectName() << "Saljem komandu" << loggable(head);
        if (char(head.code) == CmdCloseReceipt && currentReceipt && currentReceipt->fiscal && !receiptMayBePrinted)
            noteClosing();
    }
    qCDebug(lcPrinter) << "(" << commands.size() << ")" << loggable(currentCommand);
    replyDeadline = Clock::now().addMSecs(replyTimeout);
    setWaitingResponse(true);
    m_sequenceOpen = true;
    m_resendable = true;
}

// One step of the exchange: keep a pending frame going, or send the head of the list when nothing
// is awaited. With an empty list, whatever the engine still holds is dropped.
void Datecs::rollCall()
{
    if (commands.isEmpty()) {
        m_link->cancel();
        return;
    }
    // A passed deadline sends the frame in flight again (resent()).
    if (m_link->isBusy())
        m_link->poll();
    // Covers a wait the engine has already ended, as after a NAK, where nak() sets the deadline to
    // now. m_resendable survives because of m_timingOut, so the head goes out again under the same
    // number.
    if (waitingResponse() && !m_link->isBusy() && Clock::now() >= replyDeadline) {
        setLastError(tr("Fiskalni stampac ne odgovara na komandu"));
        m_timingOut = true;
        setWaitingResponse(false);
        m_timingOut = false;
    }
    if (waitingResponse())
        return;
    const FiscalPrinterCommand head = commands.first();
    // A command that cannot fit would block the list for good, so it is removed and logged.
    if (!DatecsFrame::fits(translateToPrinter(head.data))) {
        qCCritical(lcPrinter) << objectName() << "Podaci predugi za paket, komanda uklonjena" << loggable(head);
        removeHead();
        return;
    }
    // A new command never reuses the number of a frame sent for another one: the printer would take it for a
    // repeat and answer with the old reply.
    if (m_sequenceOpen && !m_resendable) {
        sequence = DatecsFrame::nextSequence(sequence);
        m_sequenceOpen = false;
    }
    qCDebug(lcPrinter) << objectName() << "Saljem komandu" << loggable(head);
    // Noted before the closing command leaves, because from then on a lost reply leaves open
    // whether the receipt was printed. On a repeat it has already been noted.
    if (char(head.code) == CmdCloseReceipt && currentReceipt && currentReceipt->fiscal && !receiptMayBePrinted)
        noteClosing();
    writeCommand(char(head.code), head.data);
    // The number is now taken. It may be reused for this same command until something other than a
    // timeout ends the wait.
    m_sequenceOpen = true;
    m_resendable = true;
}

// The entry for single bytes, with the same split as read() but without its counting and its
// received signal.
void Datecs::readChar(uchar b)
{
    if (b == 0x15 || b == 0x16) {
        control(b);
        return;
    }
    nakCount = 0;
    m_link->read(QByteArray(1, char(b)));
}

// A NAK for a frame in flight goes through the engine, which reports it as refused and so reaches
// nak(); otherwise nak() is called directly. Either way it is counted once.
void Datecs::control(uchar b)
{
    if (b == 0x15) {
        // The engine ends the frame in flight as refused; the reply handling counts the NAK.
        if (m_link->isBusy())
            m_link->read(QByteArray(1, char(b)));
        else
            nak();
        return;
    }
    nakCount = 0;
    qCDebug(lcPrinter) << objectName() << "Stampac poslao SYN - zahtjeva vise vremena za odgovor";
    // A SYN asks for time, so this deadline moves to synDelay from now, and the engine is told as
    // well while it has a frame in flight.
    replyDeadline = Clock::now().addMSecs(synDelay);
    if (m_link->isBusy())
        m_link->read(QByteArray(1, char(b)));
}

// Up to maxNak refusals in a row lead to a repeat; the next one gives up and cancels the whole
// list.
void Datecs::nak()
{
    qCWarning(lcPrinter) << objectName() << "Stampac posalo NAK - nije razumio komandu";
    if (++nakCount > maxNak) {
        setLastError(tr("Stampac ne razumije komandu "));
        cancelAll();
    } else {
        // A deadline of now makes the next rollCall() send the head again at once.
        replyDeadline = Clock::now();
    }
}

// Gives the offset of the first 0x01, so two stray bytes before it give 2; -1 means no frame has
// begun.
int Datecs::Frames::frameStart(const char *data, int size) const
{
    const void *start = std::memchr(data, 0x01, size_t(size));
    return start ? int(static_cast<const char *>(start) - data) : -1;
}

// Expects data to begin at the start byte, so the search for the end byte 0x03 begins one further
// on. An end at index 9 gives a length of 10. With just the start byte present there is nothing to
// search and more is awaited.
FrameReader::Scan Datecs::Frames::scan(const char *data, int size, int &length) const
{
    const int kept = qMin(size, maxFrame);
    const void *end = std::memchr(data + 1, 0x03, size_t(kept - 1));
    if (end || size >= maxFrame) {
        // Past the longest reply without its end: dropped whole, as a bad frame.
        length = end ? int(static_cast<const char *>(end) - data) + 1 : maxFrame;
        m_owner->receiving = false;
        m_owner->rxFrame.clear();
        m_owner->rxIndex = 0;
        return Whole;
    }
    // Mirrors the unfinished frame into the driver's own fields, which are cleared again once a
    // frame is complete.
    m_owner->receiving = true;
    m_owner->rxFrame = QByteArray(data, size);
    m_owner->rxIndex = size;
    return More;
}

bool Datecs::Frames::answers(const QByteArray &frame)
{
    return m_owner->acceptFrame(frame);
}

// The checksum comes first, since the number in a damaged frame means nothing. A reply delivered
// twice is refused the second time, because takeReply() has moved the sequence on by then.
bool Datecs::acceptFrame(const QByteArray &frame)
{
    if (!DatecsFrame::isReply(frame)) {
        qCWarning(lcPrinter) << objectName() << "CSUM greska paketa";
        return false;
    }
    const uchar seq = DatecsFrame::sequenceOf(frame);
    if (seq != sequence) {
        qCWarning(lcPrinter).noquote() << objectName()
                                       << "FP poslao odgovor br. " + QString::number(seq) + " na komandu br. "
                + QString::number(sequence);
        return false;
    }
    return true;
}

void Datecs::takeReply(const QByteArray &frame)
{
    const QByteArray status = DatecsFrame::statusOf(frame);
    const uchar code = DatecsFrame::codeOf(frame);
    const QByteArray data = DatecsFrame::dataOf(frame);
    // Advanced before the reply is handled, so a command sent as a result of it carries a new
    // number. Clearing m_sequenceOpen keeps rollCall() from advancing a second time.
    sequence = DatecsFrame::nextSequence(sequence);
    m_sequenceOpen = false;
    readResponse(qMakePair(code, translateFromPrinter(data)), status);
}

// Feeds status bytes to the reply handling as if the printer had sent them, with no frame check
// and no change of sequence. The input is cut or padded to six bytes: "80" becomes 80 00 00 00 00
// 00.
void Datecs::testStatus(QByteArray hex)
{
    QByteArray status = QByteArray::fromHex(hex).left(6);
    status.append(QByteArray(6 - status.size(), '\0'));
    readResponse(qMakePair(uchar(0), QByteArray()), status);
}

// Replies

void Datecs::removeHead()
{
    // Takes the lock itself. The list may already be empty, for instance after the commands were
    // cancelled.
    QMutexLocker lock(&printerLock);
    if (!commands.isEmpty())
        commands.removeFirst();
}

void Datecs::readResponse(QPair<uchar, QByteArray> reply, QByteArray status)
{
    m_responses.read(reply, status);
}

// The check is started before the test command is queued, so the test's reply already finds it
// active.
void Datecs::doCheckUnresolved(uint id, int expectedNumber)
{
    Q_UNUSED(id)
    m_responses.startCheck(expectedNumber);
    doTest();
}

// Operations

void Datecs::queue(char code, const QByteArray &data)
{
    // command is a shared member used as a scratch value, so filling it and appending its copy
    // must happen under the same lock.
    QMutexLocker lock(&printerLock);
    command.code = uchar(code);
    command.data = data;
    commands.append(command);
}

void Datecs::doZReport()
{
    queue(CmdReport, "0");
}

void Datecs::doXReportInfo()
{
    queue(CmdTaxTotals);
}

// The same command as the Z report; the data alone, "2" instead of "0", tell them apart.
void Datecs::doXReport()
{
    queue(CmdReport, "2");
}

void Datecs::doLastReceiptCopy()
{
    queue(CmdReceiptCopy, "1");
}

void Datecs::monthReport()
{
    queue(CmdMonthReport);
}

void Datecs::doDeposit(double value)
{
    queue(CmdDeposit, DatecsCommand::deposit(value));
}

void Datecs::doOpenDrawer()
{
    queue(CmdDrawer);
}

// A test goes ahead of waiting commands. With A sent and B waiting the list becomes A, test, B;
// with nothing awaited the test comes first.
void Datecs::doTest()
{
    QMutexLocker lock(&printerLock);
    command.code = uchar(CmdTest);
    command.data.clear();
    // The head awaiting its reply stays first: that reply removes the head.
    if (waitingResponse() && !commands.isEmpty())
        commands.insert(1, command);
    else
        commands.prepend(command);
}

// The time is taken when the command is queued, so a long queue delays what the printer is set to.
void Datecs::doSetDateTime()
{
    queue(CmdDateTime, DatecsCommand::dateTime(Clock::now()));
}

void Datecs::doSumReportByDate(QDateTime from, QDateTime to)
{
    queue(CmdSumByDate, DatecsCommand::dateRange(from, to, false));
}

void Datecs::doDetailReportByDate(QDateTime from, QDateTime to)
{
    queue(CmdDetailByDate, DatecsCommand::dateRange(from, to, true));
}

void Datecs::doSumReportByNumber(uint from, uint to)
{
    queue(CmdSumByNumber, DatecsCommand::numberRange(from, to));
}

void Datecs::doDetailReportByNumber(uint from, uint to)
{
    queue(CmdDetailByNumber, DatecsCommand::numberRange(from, to));
}

void Datecs::displayLine(QString text, int line)
{
    queue(line == 0 ? CmdDisplayUpper : CmdDisplayLower, text.left(displaySize()).toUtf8());
}

void Datecs::doClearDisplay()
{
    displayLine(QString(), 0);
    displayLine(QString(), 1);
}

// The total stands at the left and the amount is pushed to the right edge. On a display of 20 with
// a lead of 5 characters the amount gets 15, so the line is exactly full; an amount too wide for
// its part is cut at its end.
void Datecs::doDisplayFPSale(FPSale sale, double value)
{
    displayLine(sale.name.left(displaySize()), 0);
    const QString lead = sale.totalMoney().toString() + QLatin1Char(' ');
    const int width = qMax(0, displaySize() - lead.size());
    displayLine(lead + amount(value).rightJustified(width, QLatin1Char(' '), true), 1);
}

// Turns a receipt into commands in the order they must reach the printer: user, opening, sales,
// payments, closing. The test is put ahead of commands already waiting.
void Datecs::doLoadReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    const double sum = receipt->salesSum();
    if (sum <= 0 && !printEmpty()) {
        qCWarning(lcPrinter).noquote() << objectName() << "Iznos na racunu " << amount(sum) << ", stampa preskocena";
        // Nothing printed, so no number of its own.
        completeReceiptWithoutNumber();
        return;
    }
    int id = receipt->user.id;
    // The printer's operators are numbered 1 to 8, so other ids wrap into that range: 9 becomes 1,
    // 16 becomes 8 and 0 becomes 8. Different users can therefore share an operator.
    if (id < 1 || id > 8) {
        const int mapped = int(((uint(id) + 7) % 8) + 1);
        qCWarning(lcPrinter) << objectName() << "ID kosisnika " << id << " preveden u FPID: " << mapped;
        id = mapped;
    }
    operatorId = id;
    operatorName = receipt->user.name;
    m_responses.newReceipt();
    doTest();
    readUserInfo(operatorId);
    doOpenReceipt();
    // An entry without an item number is a text line on the receipt, not a sale.
    for (const FPSale &sale : receipt->sales) {
        if (sale.item != 0)
            registerFPSale(sale);
        else
            printReceiptText(sale.name);
    }
    // Payments of one type are added up and sent as one: 5 and 3 of the same type go out as 8. The
    // loop below walks the map backwards, so the highest type is sent first.
    QMap<int, double> byType;
    for (const FPPayment &payment : receipt->payments)
        byType[payment.type] += payment.received;
    for (auto it = byType.constEnd(); it != byType.constBegin();) {
        --it;
        doRegisterPayment(it.value(), it.key());
    }
    doCloseReceipt();
    // Calling this after the closing command is fine, because barCode() inserts its command right
    // behind the opening one.
    switch (printBarCode()) {
    case 3:
        if (receipt->id != 0)
            barCode(QString::number(receipt->id), '3');
        else
            qCWarning(lcPrinter) << objectName() << "Stampanje code39 barkoda ukljuceno ali nepoznat id " << 0;
        break;
    case 2:
        // An EAN-13 code is sent without its last digit, which is the check digit over the first
        // twelve. The EAN-8 case below does the same with seven of eight.
        if (receipt->code.size() == 13)
            barCode(receipt->code.left(12), '2');
        else
            qCWarning(lcPrinter) << objectName() << "Stampanje ean barkoda ukljuceno ali nije ean" << receipt->code;
        break;
    case 1:
        if (receipt->code.size() == 8)
            barCode(receipt->code.left(7), '1');
        else
            qCWarning(lcPrinter) << objectName() << "Stampanje ean barkoda ukljuceno ali nije ean" << receipt->code;
        break;
    default:
        break;
    }
}

// The upper bound of the deletion is the model's item count; a model can supply another range by
// overriding this.
QByteArray Datecs::deleteAllData() const
{
    return "D1," + QByteArray::number(itemCount());
}

void Datecs::doDeleteAllItems()
{
    qCWarning(lcPrinter) << objectName() << "Pokrenuto brisanje artikala";
    {
        QMutexLocker lock(&printerLock);
        // Forgotten at once, so a later verification reads the articles back instead of relying on
        // copies the printer is about to lose.
        verifiedItems.clear();
    }
    queue(CmdItem, deleteAllData());
}

void Datecs::doGetItem(uint id)
{
    queue(CmdItem, "R" + QByteArray::number(id));
}

void Datecs::doSetItem(FPItem fpitem)
{
    queue(CmdItem, DatecsCommand::article(fpitem.id, fpitem.taxGroup, fpitem.price, fpitem.name, itemSize()));
}

void Datecs::doOpenReceipt()
{
    queue(CmdOpenReceipt, DatecsCommand::openReceipt(operatorId, m_operatorPassword));
}

void Datecs::doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    queue(CmdSale, DatecsCommand::sale(item, quantity, price, discountPrice, discountPercent));
}

void Datecs::doRegisterPayment(double received, int type)
{
    queue(CmdPayment, DatecsCommand::payment(received, type));
}

// Cut to 46 characters before conversion, like the text of a non-fiscal ticket.
void Datecs::printReceiptText(QString text)
{
    queue(CmdReceiptText, text.left(46).toUtf8());
}

void Datecs::doCancelReceipt()
{
    queue(CmdCancelReceipt);
}

void Datecs::doCloseReceipt()
{
    queue(CmdCloseReceipt);
}

void Datecs::doOpenTicket()
{
    FiscalPrinter::doOpenTicket();
    queue(CmdOpenTicket);
}

void Datecs::doPrintTicketText(QString text)
{
    FiscalPrinter::doPrintTicketText(text);
    queue(CmdTicketText, text.left(46).toUtf8());
}

void Datecs::doCloseTicket()
{
    FiscalPrinter::doCloseTicket();
    queue(CmdCloseTicket);
}

void Datecs::fiscalStatus()
{
    queue(CmdFiscalStatus, "T");
}

void Datecs::readUserInfo(int id)
{
    queue(CmdReadUser, QByteArray::number(id));
}

// Names are limited to 24 characters; a longer one is shortened with a warning and still sent.
void Datecs::writeUserInfo(int id, QString name)
{
    if (name.size() > 24) {
        name = name.left(24);
        qCWarning(lcPrinter) << objectName() << "Ime korisnika skraceno na" << name;
    }
    queue(CmdWriteUser, DatecsCommand::writeUser(id, m_operatorPassword, name));
}

void Datecs::readReceiptInfo()
{
    queue(CmdReceiptInfo);
}

void Datecs::paperCut()
{
    queue(CmdPaperCut);
}

void Datecs::paperAdvance(int lines)
{
    queue(CmdPaperAdvance, QByteArray::number(lines));
}

// Travels under the same command code as the header and footer lines; the data tell them apart.
void Datecs::setBarcodeHeight(int height)
{
    qCDebug(lcPrinter) << "Postavljam visinu barkoda na " << qBound(3, height, 30) << "mm";
    queue(CmdHeaderLine, DatecsCommand::barCodeHeight(height));
}

// Pads short text with zeros to three characters, so "7" becomes "007", and sends it as the type,
// a comma and the text.
void Datecs::barCode(QString text, char type)
{
    while (text.size() < 3)
        text.prepend(QLatin1Char('0'));
    QMutexLocker lock(&printerLock);
    // The barcode goes right behind the first opening command in the list. If that command is
    // already in flight this still works, as its reply removes just the head. Without an opening
    // command in the list nothing is queued.
    for (int i = 0; i < commands.size(); ++i) {
        const auto code = char(commands.at(i).code);
        if (code == CmdOpenReceipt || code == CmdOpenTicket) {
            command.code = uchar(CmdBarCode);
            command.data = QByteArray(1, type) + ',' + text.toUtf8();
            commands.insert(i + 1, command);
            return;
        }
    }
}

void Datecs::writeLogoLine(int line, QByteArray hex)
{
    queue(CmdLogoLine, QByteArray::number(line) + ',' + hex);
}

void Datecs::doPrintKlen(QDateTime from, QDateTime to)
{
    queue(CmdKlen, DatecsCommand::journalRange('P', from, to));
}

void Datecs::doReadKlen(QDateTime from, QDateTime to)
{
    // Set before the command is queued, so the first reply already finds the driver in reading
    // mode.
    setReadingJournal(true);
    queue(CmdKlen, DatecsCommand::journalRange('R', from, to));
}

void Datecs::readKlenNext()
{
    queue(CmdKlen, "N");
}

void Datecs::doGetTaxRates()
{
    queue(CmdGetTaxRates);
}

// The rates are read back right after they are set, so what the application holds comes from the
// printer's own answer.
void Datecs::doSetTaxRates()
{
    queue(CmdSetTaxRates, DatecsCommand::taxRates(TaxModel::instance()->fiscalMap, taxRateCount()));
    doGetTaxRates();
}

// Uses the default file when it can be loaded as an image and asks for another one otherwise. A
// cancelled choice passes an empty path on, which setLogoFile() reports as an error.
void Datecs::doSetLogo()
{
    const QString path = QStringLiteral("./fp-logo.bmp");
    if (QImage(path).isNull()) {
        qCWarning(lcPrinter) << objectName() << "ne postoji podrazumjevani fajl 432x96 fp-logo.bmp";
        emit logoFileWanted();
        // The printer's thread shows no dialog: the file is chosen on the application's thread.
        Prompt::Question question;
        question.kind = Prompt::OpenFile;
        question.title = tr("Učitaj logo");
        question.value = QStringLiteral(".");
        question.filter = tr("Image Files (*.png *.bmp)");
        const Prompt::Answer chosen = Prompt::askOnGuiThread(question);
        setLogoFile(chosen.accepted ? chosen.text : QString());
        return;
    }
    sendLogo(path);
}

void Datecs::setLogoFile(QString path)
{
    if (QImage(path).isNull()) {
        setLastError(tr("Nije učitan logo"));
        return;
    }
    sendLogo(path);
}

// Each image row is a command of its own, numbered from 0, so a logo fills the list with as many
// commands as it has rows.
void Datecs::sendLogo(const QString &path)
{
    const QImage image(path);
    qCDebug(lcPrinter) << "logo image" << image.width() << image.height();
    const QList<QByteArray> rows = DatecsCommand::logoRows(image);
    for (int y = 0; y < rows.size(); ++y)
        writeLogoLine(y, rows.at(y));
}

void Datecs::sendHeaderFooterLine(int line, QString text)
{
    if (text.size() <= 36) {
        qCDebug(lcPrinter) << objectName() << "Header line " << line << text;
    } else {
        const QString cut = text.left(36);
        qCWarning(lcPrinter) << objectName() << "teks predug " << text << "skracen je na " << cut;
        text = cut;
    }
    queue(CmdHeaderLine, QByteArray::number(line) + text.toUtf8());
}

void Datecs::doSendHeader(QString text)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.size() > 6) {
        qCCritical(lcPrinter) << objectName() << "Header moze sadrzati najvise 6 linija";
        return;
    }
    for (int line = 0; line < 6; ++line)
        sendHeaderFooterLine(line, parts.value(line));
}

// Footer lines continue the header's numbering as 6 and 7, which is why the header has to stay
// within 0 to 5.
void Datecs::doSendFooter(QString text)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.size() > 2) {
        qCCritical(lcPrinter) << objectName() << "Footer moze sadrzati najvise 2 linije";
        return;
    }
    for (int line = 0; line < 2; ++line)
        sendHeaderFooterLine(6 + line, parts.value(line));
}

void Datecs::doGetHeader()
{
    qCWarning(lcPrinter) << objectName() << "FUnkcija nije implementirana";
}

void Datecs::doGetFooter()
{
    qCWarning(lcPrinter) << objectName() << "FUnkcija nije implementirana";
}

void Datecs::getHeaderFooter()
{
    qCWarning(lcPrinter) << objectName() << "FUnkcija nije implementirana";
}

// Models

FP1000::FP1000(QObject *parent)
    : Datecs(parent)
{
    // Mode 1 makes doLoadReceipt() print an EAN-8 barcode. The item size limits article names in
    // doSetItem(), and the display size limits the customer display lines.
    setPrintBarCode(1);
    setTextSize(46);
    setItemSize(36);
    setItemCount(11350);
    setDisplaySize(20);
}

void FP1000::doDeleteAllItems()
{
    Datecs::doDeleteAllItems();
}

// Replaces the range built from the item count with a fixed upper bound.
QByteArray FP1000::deleteAllData() const
{
    return "D1,999999999";
}

FP700::FP700(QObject *parent)
    : FP1000(parent)
{
}

FP550::FP550(QObject *parent)
    : Datecs(parent)
{
    // Mode 0 falls to the default case in doLoadReceipt(), so receipts carry no barcode on their
    // own. The item count here also ends the delete range, giving "D1,65023".
    setPrintBarCode(0);
    setTextSize(30);
    setItemSize(24);
    setItemCount(65023);
    setDisplaySize(20);
}

void FP550::doSetTaxRates()
{
    Datecs::doSetTaxRates();
}

// Takes its limits and settings from FP550 unchanged.
Daisy::Daisy(QObject *parent)
    : FP550(parent)
{
}
