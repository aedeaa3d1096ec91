/*
 * Drives a Tremol fiscal printer through one queue of commands, sent one at a time. The operations
 * build data fields and queue them; rollCall sends the head, waits for its reply and repeats it
 * once the deadline has passed. Received bytes run through read and readChar, which assemble
 * packets for the request engine, and come back to handlePacket, from where decode acts on the
 * result. The head stays queued until its reply is decoded, so that a repeat sends the same
 * command. printerLock guards the queue and the current receipt, and is held only briefly because
 * queue takes it too.
 */
#include "tremol.h"

#include "catalogue/taxmodel.h"
#include "core/clock.h"
#include "core/money.h"
#include "fiscal/plainletters.h"
#include "fiscal/printerlog.h"
#include "tremolframe.h"
#include "tremolreply.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace tremolwire {

QByteArray money(double value, int width = 0)
{
    // Through whole cents, so that no negative zero reaches the wire (not even from -0.004).
    const QByteArray text = Money::fromDecimals(value).toString().toLatin1();
    return width > 0 ? text.rightJustified(width, '0') : text;
}

// Zeros on the left up to the width, so 42 at width 5 gives "00042". A longer number is not cut
// and would lengthen its field.
QByteArray padded(int value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

} // namespace tremolwire

const char *const Tremol::defaultPassword = "83PLW9";
const char *const Tremol::defaultOperatorPassword = "7373";

Tremol::Tremol(QObject *parent)
    : FiscalPrinter(parent)
    , m_engine(new RequestEngine(&m_packets, this))
    , m_password(QString::fromLatin1(defaultPassword))
    , m_operatorPassword(QString::fromLatin1(defaultOperatorPassword))
{
    setPrintBarCode(0);
    setTextSize(48);
    setDisplaySize(20);
    setItemSize(32);
    setItemCount(99999);
    setCanChangePrice(false);
    m_engine->setObjectName(QStringLiteral("Tremol link"));
    // The engine gets only whole packets with a right checksum; deadlines and repeats stay with the roll call.
    connect(m_engine, &RequestEngine::sent, this, &Tremol::write);
    connect(m_engine, &RequestEngine::unsolicited, this, &Tremol::handlePacket);
    // Only a finished request brings a packet to handlePacket. Any other outcome is dropped here,
    // since rollCall judges a missing reply by its own deadline.
    m_engine->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &reply) {
        if (outcome == RequestEngine::Done)
            handlePacket(reply);
    });
    // The rows start without a value. decodeStatus skips a bit whose row has no name, so a row has
    // to be defined here before the printer can fill it.
    for (const auto &row : TremolReply::statusRows())
        defineStatus(row.first, row.second, QVariant());
}

Tremol::~Tremol()
{
    // The link's state goes with this part: a driver deleted while it runs ends its thread here first.
    stop();
}

void Tremol::setPassword(QString password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged(m_password);
}

void Tremol::setOperatorPassword(QString operatorPassword)
{
    if (m_operatorPassword == operatorPassword)
        return;
    m_operatorPassword = operatorPassword;
    emit operatorPasswordChanged(m_operatorPassword);
}

// With 1, doLoadReceipt writes the prices of all sales before the receipt opens; with 2,
// doRegisterSale writes the price just before each sale; with any other value neither of them
// writes a price.
void Tremol::setCheckItemPrice(int checkItemPrice)
{
    if (m_checkItemPrice == checkItemPrice)
        return;
    m_checkItemPrice = checkItemPrice;
    emit checkItemPriceChanged(m_checkItemPrice);
}

int Tremol::operatorNumber(int userId)
{
    // The second remainder brings negative ids into range as well: -1 gives 19, 21 gives 1, and 0,
    // 20 and 40 all give 20. Ids that are 20 apart therefore share one operator on the printer.
    const int number = ((userId % 20) + 20) % 20;
    return number == 0 ? 20 : number;
}

void Tremol::write(QByteArray data)
{
    emit sent(data);
}

// Sends a command at once, past the queue, and starts the wait for its reply. currentCommand keeps
// what was sent, because decode and decodeErrorStatus read the article id or the report kind from
// it rather than from the reply.
void Tremol::writeCommand(char command, QByteArray data, bool increment, int timeout)
{
    currentCommand.code = uchar(command);
    currentCommand.data = data;
    // A repeat keeps the sequence byte, so a late answer to the first sending still matches nbl in
    // handlePacket. A new command takes the next one, which makes older answers fail that check.
    if (increment)
        nbl = TremolFrame::nextNbl(nbl);
    txFrame = TremolFrame::request(nbl, command, data);
    FiscalPrinterCommand shown = currentCommand;
    shown.data = TremolFrame::loggable(command, data);
    int count = 0;
    {
        QMutexLocker lock(&printerLock);
        count = commands.size();
    }
    qCDebug(lcPrinter).noquote() << objectName() << "(" << count << ")" << shown;
    RequestEngine::Request request;
    request.bytes = txFrame;
    request.timeoutMs = qMax(timeout, 1);
    // The request before this one is dropped first; on a repeat that is the same command, still
    // unanswered.
    m_engine->cancel();
    m_engine->send(request);
    replyDeadline = Clock::now().addMSecs(timeout);
    setWaitingResponse(true);
}

// Takes the command as hex and the data as plain text: "38" becomes '8'. Only the first byte of
// the code counts, and text without hex digits gives a zero code. The command waits its turn in
// the queue and gets no repeat.
void Tremol::writeHexCommand(QString command, QString data)
{
    const QByteArray code = QByteArray::fromHex(command.toLatin1());
    queue(code.isEmpty() ? '\0' : code.at(0), data.toUtf8(), 0, 1000);
}

// Adds a command at the end, or with head set, as the next one to go out. Two head commands queued
// in a row run in reverse order, since the later one is put before the earlier.
void Tremol::queue(char code, const QByteArray &data, int retries, int timeout, bool head)
{
    command = FiscalPrinterCommand();
    command.code = uchar(code);
    command.data = data;
    command.retries = quint16(retries);
    command.timeout = quint16(timeout);
    QMutexLocker lock(&printerLock);
    // While a reply is awaited, the first entry is the command in flight and commonEnding will
    // remove whatever stands there. An urgent command therefore goes in at index 1; put at 0, it
    // would be removed unsent in place of the finished one.
    if (!head)
        commands.append(command);
    else if (waitingResponse() && !commands.isEmpty())
        commands.insert(1, command);
    else
        commands.prepend(command);
}

// One step of the exchange, to be called again and again: it sends the head when nothing is
// awaited, does nothing before the deadline, and after it repeats the command or gives up. The
// head is copied under the lock and stays in the queue.
void Tremol::rollCall()
{
    FiscalPrinterCommand head;
    {
        QMutexLocker lock(&printerLock);
        if (commands.isEmpty())
            return;
        head = commands.first();
    }
    FiscalPrinterCommand shown = head;
    shown.data = TremolFrame::loggable(char(head.code), head.data);
    if (!waitingResponse()) {
        resendCount = 0;
        // The note is made before the bytes leave and only once per receipt, so a reply that gets
        // lost still leaves the receipt marked as possibly printed.
        qCDebug(lcPrinter).noquote() << objectName() << "Saljem komandu" << shown;
        // The closing command of a fiscal receipt: from now on the printer may have printed it.
        if (head.code == '8') {
            QMutexLocker lock(&printerLock);
            if (currentReceipt && currentReceipt->fiscal && !receiptMayBePrinted)
                noteClosing();
        }
        writeCommand(char(head.code), head.data, true, head.timeout);
        return;
    }
    const QDateTime now = Clock::now();
    if (replyDeadline.isValid() && now < replyDeadline)
        return;
    ++resendCount;
    // retries counts the sendings after the first. With 1, the first missed deadline repeats the
    // command and the second gives up; with 0, the first missed deadline already does. Giving up
    // clears the whole queue, not just this command.
    if (resendCount > head.retries) {
        setLastError(tr("Fiskalni stampac ne odgovara na komandu"));
        cancelAll();
        m_engine->cancel();
        return;
    }
    qCDebug(lcPrinter).noquote() << objectName() << "Ponavljam komandu" << shown;
    writeCommand(char(head.code), head.data, false, head.timeout);
}

void Tremol::read(QByteArray data)
{
    emit received(data);
    if (data.isEmpty())
        return;
    countRead(data);
    for (const char c : qAsConst(data))
        readChar(uchar(c));
}

// Collects one packet byte by byte. NAK and RETRY are single bytes that move the reply deadline; a
// packet starts at STX or ACK and ends at LF, and bytes before such a start are dropped.
void Tremol::readChar(uchar c)
{
    if (c == uchar(Nak)) {
        qCWarning(lcPrinter).noquote() << objectName() << "Stampac posalo NAK (pogrešan format komande)";
        // Five NAKs in a row are tolerated and the sixth clears the queue; another byte in between
        // starts the count again. Up to then the deadline is set to now, so the next roll call
        // acts without waiting. That repeat still counts against the command's retries, so a
        // command with 0 retries ends at its first NAK.
        if (++nakCount > maxNak) {
            setLastError(QStringLiteral("Stampac ne razumije komandu "));
            cancelAll();
            m_engine->cancel();
        } else {
            replyDeadline = Clock::now();
        }
        return;
    }
    nakCount = 0;
    if (c == uchar(Retry)) {
        qCDebug(lcPrinter).noquote() << objectName()
                                     << "Stampac poslao RETRY - zahtjeva vise vremena za prethodnu komandu";
        // The printer is still busy, so the wait is extended to five seconds from now without
        // using up a retry.
        replyDeadline = Clock::now().addMSecs(retryDelay);
        return;
    }
    if (rxFrame.isEmpty()) {
        if (c == uchar(Stx) || c == uchar(Ack))
            rxFrame.append(char(c));
        return;
    }
    rxFrame.append(char(c));
    if (c != uchar(Lf))
        return;
    // The buffer is emptied before the checks, so that a rejected packet leaves nothing behind for
    // the next one. The rejected reply is not reported; the command waits on until its deadline
    // and is then repeated or given up.
    const QByteArray packet = rxFrame;
    rxFrame.clear();
    qCDebug(lcPrinter).noquote() << objectName() << " odgovor: " << TremolFrame::loggablePacket(packet).toHex(' ');
    if (!TremolFrame::checksumOk(packet)) {
        qCDebug(lcPrinter).noquote() << objectName() << "CSUM greska, neispravan paket";
        return;
    }
    if (packet.at(0) == Stx && packet.size() <= 6) {
        qCWarning(lcPrinter).noquote() << objectName() << "Odbacen paket " << packet.toHex(' ') << "nedovoljno znakova";
        return;
    }
    // The engine hands the packet on as the answer, or as one that came with nothing in flight.
    m_engine->read(packet);
}

// Acts on one whole packet. A data packet goes to decode under its own command code, while an ACK
// names no command and is matched to the head of the queue. In both cases an answer with another
// sequence byte than nbl is ignored and the wait goes on.
void Tremol::handlePacket(const QByteArray &packet)
{
    if (packet.at(0) == Stx) {
        const quint8 number = TremolFrame::sequenceOf(packet);
        const char code = TremolFrame::codeOf(packet);
        const int length = TremolFrame::dataLength(packet);
        const QByteArray data = TremolFrame::dataOf(packet);
        qCDebug(lcPrinter).noquote() << objectName()
                                     << "odgovor (obradjen): " << TremolFrame::loggablePacket(packet).toHex(' ')
                                     << ", br. paketa: " << number << QString::number(number, 16)
                                     << ", komanda: " << code << QString::number(uchar(code), 16)
                                     << ", duzina podataka: " << length << QString::number(length, 16)
                                     << ", Podaci: " << TremolFrame::loggable(code, data, true);
        if (number != nbl) {
            qCWarning(lcPrinter).noquote()
                << objectName() << QStringLiteral("Razlicit redni broj pitanja %1 i odgovora %2").arg(nbl).arg(number);
            return;
        }
        decode(uchar(code), data);
        return;
    }
    // An ACK: NBL, two error digits, checksum and LF; what is missing counts as 0.
    const int body = packet.size() - 3;
    // body leaves out two checksum bytes and LF. A full ACK has 7 bytes, so body is 4 and the
    // indexes 1 to 3 hold the sequence byte and the two digits.
    const quint8 number = body > 1 ? uchar(packet.at(1)) : 0;
    if (number != nbl) {
        qCWarning(lcPrinter).noquote() << objectName() << "Razlicit redni broj pitanja i odgovora ACK";
        return;
    }
    const uchar fpr = body > 2 ? uchar(packet.at(2)) : uchar('0');
    const uchar cmd = body > 3 ? uchar(packet.at(3)) : uchar('0');
    // The second digit alone decides whether the command was accepted. With '0' there, a first
    // digit other than '0' is only logged and the last error is cleared.
    if (cmd == '0') {
        if (fpr != '0')
            qCWarning(lcPrinter).noquote() << objectName() << TremolReply::fprText(fpr ^ 0x30);
        setLastError(QString());
        uchar head = 0;
        {
            QMutexLocker lock(&printerLock);
            if (!commands.isEmpty())
                head = uchar(commands.first().code);
        }
        decode(head, QByteArray());
    } else {
        // XOR with 0x30 turns the digit into its number: '3' is 0x33 and gives 3. Characters just
        // past '9' work too, ':' giving 10.
        decodeErrorStatus(fpr ^ 0x30, cmd ^ 0x30);
    }
}

// Closes the exchange for the command in flight: it leaves the queue, then the waiting flag falls,
// then the next roll call is asked for. It must run once per answered command, because a second
// run would drop a command that was never sent.
void Tremol::commonEnding()
{
    {
        QMutexLocker lock(&printerLock);
        if (!commands.isEmpty())
            commands.removeFirst();
    }
    setWaitingResponse(false);
    emit fastRollCall();
}

// Acts on the answer to one command, either with the packet's data or with none after an ACK.
// Every path ends the command exactly once, through commonEnding or, for 'k', inside decodeItem.
void Tremol::decode(uchar command, QByteArray data)
{
    switch (command) {
    case ' ':
        decodeStatus(data);
        break;
    case '8':
        completeReceipt(true);
        break;
    case 'K': {
        // The id is the first field of the command sent: "00042;..." gives 42. A closing '@' marks
        // a price change from setItemPrice, which must not be reported as a newly programmed
        // article.
        const int id = TremolReply::field(currentCommand.data.split(';'), 0).toInt();
        if (currentCommand.data.endsWith('@'))
            qCDebug(lcPrinter).noquote() << objectName() << "Azurirana cijena artikla...";
        else
            itemProgrammed(id, true);
        break;
    }
    case 'b':
        decodeTaxRates(data);
        break;
    case 'j': {
        const TremolReply::Operator read = TremolReply::user(data, m_operatorPassword);
        FPUser user;
        bool printing = false;
        {
            QMutexLocker lock(&printerLock);
            if (currentReceipt) {
                printing = true;
                user = currentReceipt->user;
            }
        }
        // If the printer holds another name or number for the operator of the current receipt, the
        // operator is written anew. setUser queues at the head while the flag is still set, so its
        // command lands right behind this one and goes out as soon as commonEnding has removed it,
        // ahead of the receipt's opening.
        if (printing && (read.number != operatorNumber(user.id) || read.name != user.name)) {
            qCWarning(lcPrinter).noquote() << objectName() << "Operater se razlikuje, postavljam novog korisnika...";
            setUser(user);
            commonEnding();
            return;
        }
        if (printing)
            operatorPasswords.insert(read.number, read.password);
        qCDebug(lcPrinter).noquote() << objectName() << "Operater" << read.number << read.name;
        break;
    }
    case 'k':
        decodeItem(data);
        return;
    case 'm':
        decodeXReportSumByTax(data);
        break;
    case 'n':
        decodeZReportInfo(data);
        break;
    case 'q':
        // doLoadReceipt asks for this number before it closes the receipt, so the printer still
        // answers with the one before. Adding 1 gives the number of the receipt being printed:
        // after 120 it is 121.
        setLastReceiptId(data.trimmed().toInt() + 1);
        break;
    case '|':
        if (currentCommand.data.startsWith('Z')) {
            // Relies on the order in doZReport: the previous Z number and the day's sum were read
            // just before this report. With 41 read, this closure is recorded as 42.
            ++zNumber;
            fiscalClosure(dayTotal, zNumber);
        } else if (currentCommand.data.startsWith("J0")) {
            emit receivedKlen(QString::fromUtf8(data) + QLatin1Char('\n'));
        }
        break;
    default:
        if (!data.isEmpty())
            qCWarning(lcPrinter).noquote() << objectName() << "Komanda nije obradjena" << char(command) << data;
        break;
    }
    commonEnding();
}

// Handles a refused command. When both numbers are set, the command's text is the one that stays
// as the last error, since it is set second.
void Tremol::decodeErrorStatus(uchar errorFPR, uchar errorCMD)
{
    if (errorFPR == 0 && errorCMD == 0)
        return;
    if (errorFPR != 0)
        setLastError(TremolReply::fprText(errorFPR));
    if (errorCMD != 0)
        setLastError(TremolReply::cmdText(errorCMD));
    if (currentCommand.code == 'K')
        itemProgrammed(TremolReply::field(currentCommand.data.split(';'), 0).toInt(), false);
    // With printer error 1 the command stays at the head and the wait goes on, so rollCall repeats
    // it after the deadline as far as its retries allow. Any other value, 0 included, clears the
    // queue, so the rest of a receipt is not sent after a refused command.
    if (errorFPR != 1) {
        cancelAll();
        m_engine->cancel();
        emit fastRollCall();
    }
}

// Spreads the first five status bytes into single rows, numbered 8 * byte + bit with bit 0 the
// lowest. Row 17 is thus bit 1 of the third byte. A shorter status changes no row and sets the
// last error; bytes past the fifth are ignored.
void Tremol::decodeStatus(QByteArray status)
{
    if (status.size() < 5) {
        setLastError(QStringLiteral("Ocekivan status 5 znakova, primljeno samo %1").arg(status.size()));
        return;
    }
    if (status.size() > 5)
        qCWarning(lcPrinter).noquote() << objectName()
                                       << QStringLiteral("Ocekivan status 5 znakova, primljeno %1").arg(status.size());
    bool receiptOpen = false;
    {
        QMutexLocker lock(&printerLock);
        for (int byte = 0; byte < 5; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                const int id = 8 * byte + bit;
                if (!statusNames.contains(id))
                    continue;
                const bool on = (uchar(status.at(byte)) >> bit) & 1;
                statusValues.insert(id, on);
                if (id == 17)
                    receiptOpen = on;
            }
        }
    }
    emit statusChanged();
    // A fiscal receipt left open on the printer is voided before anything else.
    if (receiptOpen)
        queue(CmdVoidReceipt, QByteArray(), 1, 1000, true);
}

// Ends its command itself, which is why decode returns right after it. The command leaves the
// queue before itemReceived runs, and the waiting flag falls only afterwards.
void Tremol::decodeItem(QByteArray data)
{
    const FPItem item = TremolReply::article(data);
    {
        QMutexLocker lock(&printerLock);
        if (!commands.isEmpty())
            commands.removeFirst();
    }
    itemReceived(item);
    setWaitingResponse(false);
    emit fastRollCall();
}

void Tremol::decodeTaxRates(QByteArray data)
{
    QList<double> rates;
    const QList<QByteArray> fields = data.split(';');
    for (int i = 0; i < fields.size(); ++i) {
        const QByteArray &text = fields.at(i);
        if (text.isEmpty())
            continue;
        // The last character, the percent sign, is cut before the conversion: "17.00%" gives 17.
        // An empty field, such as the one after a closing ';', adds no rate.
        const double value = text.left(text.size() - 1).trimmed().toDouble();
        qCDebug(lcPrinter).noquote() << objectName() << "Tax id" << i << text << value;
        rates.append(value);
    }
    taxModel->replace(rates);
}

void Tremol::decodeXReportSumByTax(QByteArray data)
{
    double sum = 0;
    const QList<QByteArray> fields = data.split(';');
    for (int i = 0; i < fields.size(); ++i) {
        const double value = fields.at(i).trimmed().toDouble();
        if (!fields.at(i).isEmpty())
            qCDebug(lcPrinter).noquote() << objectName() << "Suma za poresku grupu " << QChar('A' + i) << fields.at(i)
                                         << value;
        sum += value;
    }
    qCInfo(lcPrinter).noquote() << objectName() << "Ukupno prometa za fiskalni dan " << QString::number(sum, 'f', 2);
    // Kept for the Z report, whose answer is recorded with this sum. A field that is not a number
    // counts as 0.
    dayTotal = sum;
    emit xReportCompleted(sum);
}

// Takes the number of the previous Z report from the third field. A reply of fewer than six fields
// leaves zNumber as it was.
void Tremol::decodeZReportInfo(QByteArray data)
{
    const QList<QByteArray> fields = data.split(';');
    if (fields.size() <= 5)
        return;
    zNumber = fields.at(2).trimmed().toInt();
    qCDebug(lcPrinter).noquote() << objectName() << "Prethodni z izvjestaj " << fields.at(2) << fields.at(4);
}

void Tremol::decodeFiscalReport(QByteArray data)
{
    Q_UNUSED(data)
    if (currentCommand.data.startsWith('Z'))
        qCDebug(lcPrinter).noquote() << objectName() << "Napravljen z izvjestaj";
}

QString Tremol::translate(QString text)
{
    // This printer also takes "ø" and "и" as "*".
    text = plainLetters(std::move(text));
    text.replace(QStringLiteral("ø"), QStringLiteral("*"));
    text.replace(QStringLiteral("и"), QStringLiteral("*"));
    return text;
}

// Operations

void Tremol::doTest()
{
    queue(' ', QByteArray(), 0, 1000);
}

void Tremol::printDiagnostic()
{
    queue('"', QByteArray(), 0, 1000);
}

void Tremol::doClearDisplay()
{
    queue('$', QByteArray(), 5, 1000);
}

void Tremol::displayLine(QString text, int line)
{
    queue(char('%' + line), text.toUtf8(), 1, 1000);
}

void Tremol::doOpenDrawer()
{
    queue('*', QByteArray(), 0, 1000);
}

void Tremol::doOpenTicket()
{
    FiscalPrinter::doOpenTicket();
    queue('.', "1;" + m_operatorPassword.toUtf8(), 1, 1000);
}

void Tremol::doPrintTicketText(QString text)
{
    FiscalPrinter::doPrintTicketText(text);
    queue('7', text.left(textSize()).toUtf8(), 0, 1000);
}

void Tremol::doCloseTicket()
{
    FiscalPrinter::doCloseTicket();
    queue('/', QByteArray(), 1, 1000);
}

// Uses the password read from the printer for this operator if decode has stored one, otherwise
// the common operator password. The choice is made when the command is queued, not when it is
// sent.
void Tremol::openReceiptUser(int userId)
{
    const int number = operatorNumber(userId);
    const QString pass = operatorPasswords.value(number, m_operatorPassword);
    queue('0', QByteArray::number(number) + ';' + pass.toUtf8() + ";0;1;2", 1, 1000);
}

// Sells by name, without a programmed article. The name is padded to 36 characters but not cut,
// groups count from 0 here and from '1' on the wire, and a discount of 2 goes out as a negative
// amount after ':'.
void Tremol::sellPosItem(QString name, int tax_group, double price, double quantity, double discount)
{
    QByteArray data = name.leftJustified(36, QLatin1Char(' ')).toUtf8() + ';' + char('1' + tax_group) + ';'
        + tremolwire::money(price) + '*' + QByteArray::number(quantity, 'f', 3);
    if (discount != 0)
        data += ':' + tremolwire::money(-discount);
    queue('1', data, 1, 1000);
}

// Sells a programmed article by its number. In mode 2 the price change is queued first and both
// are appended, so the printer has the new price when the sale arrives. The discount field is sent
// even when it is 0; tremolwire::money then keeps a minus off the zero.
void Tremol::doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    Q_UNUSED(discountPercent)
    if (m_checkItemPrice == 2)
        setItemPrice(item, price);
    queue('2',
          "+" + tremolwire::padded(item, 5) + '*' + QByteArray::number(quantity, 'f', 3) + ':'
              + tremolwire::money(-discountPrice),
          1, 1000);
}

void Tremol::doRegisterPayment(double received, int type)
{
    // Application payment types to the printer's digits; 1 and 3 change places with '3' and '1'. A
    // type outside the table leaves the first field empty.
    static const QMap<int, char> digits = { { 0, '0' }, { 1, '3' }, { 2, '2' }, { 3, '1' }, { 4, '4' } };
    QByteArray data;
    if (digits.contains(type))
        data.append(digits.value(type));
    data += ";1;";
    // An amount of 0 sends a quote mark instead of a sum, the same form registerFullCashPayment
    // uses. Other amounts are filled with zeros to ten characters.
    data += received == 0 ? QByteArray("\"") : tremolwire::money(received, 10);
    data += ";1";
    queue('5', data, 1, 2000);
}

void Tremol::registerCashPayment(double amount)
{
    queue('5', "0;1;" + tremolwire::money(amount, 10) + ";1", 1, 2000);
}

void Tremol::registerFullCashPayment()
{
    queue('5', "0;1;\";1", 1, 2000);
}

void Tremol::doCloseReceipt()
{
    queue('8', QByteArray(), 3, 1000);
}

void Tremol::doCancelReceipt()
{
    queue(CmdVoidReceipt, QByteArray(), 1, 1000);
}

void Tremol::doOpenReceipt() { }

void Tremol::doLastReceiptCopy()
{
    queue(':', "X", 0, 1000);
}

void Tremol::doDeposit(double value)
{
    if (value == 0) {
        qCWarning(lcPrinter).noquote() << objectName()
                                       << "Ajde da vidimo šta će da se desi kada uneses depozit 0... mmm... ništa";
        return;
    }
    // The minus is written apart from the number, because padding a negative amount would put the
    // zeros in front of its sign. Nine characters after the minus keep the field at ten, as for a
    // positive amount.
    QByteArray data = "1;" + m_operatorPassword.toUtf8() + ";0";
    if (value > 0)
        data += ';' + tremolwire::money(value, 10);
    else
        data += ";-" + tremolwire::money(-value, 9);
    queue(';', data, 0, 1000);
}

// Sends six groups from the tax model, a missing one as 0, followed by two fixed fields. The rates
// are then read back, so decodeTaxRates refills the driver's model from what the printer reports.
// Writing them gets ten seconds instead of the usual one.
void Tremol::doSetTaxRates()
{
    const QMap<int, double> rates = TaxModel::instance()->fiscalMap;
    QByteArray data = m_password.toUtf8();
    for (int group = 0; group < 6; ++group)
        data += ';' + tremolwire::money(rates.value(group, 0)) + '%';
    data += ";-1.00%;-1.00%";
    queue('B', data, 0, 10000);
    doGetTaxRates();
}

void Tremol::doSetDateTime()
{
    queue('H', Clock::now().toString(QStringLiteral("dd-MM-yy HH:mm:ss")).toLatin1(), 0, 1000, true);
}

void Tremol::setUser(int fpid, QString name, QString pass)
{
    queue('J', QByteArray::number(fpid) + ';' + name.leftJustified(20, QLatin1Char(' ')).toUtf8() + ';' + pass.toUtf8(),
          0, 1000, true);
}

void Tremol::setUser(FPUser user)
{
    setUser(operatorNumber(user.id), user.name, m_operatorPassword);
}

// Programs an article with the name split over two fields: characters 1 to 20, then 21 to 32, both
// padded with spaces and the rest dropped. A name of 25 characters puts 5 into the second field.
// The name is translated before the split, since that is the text to be measured. It goes to the
// head of the queue.
void Tremol::setItem(int id, QString name, int tax_group, double price)
{
    const QString text = translate(name);
    QByteArray data = tremolwire::padded(id, 5) + ';' + text.left(20).leftJustified(20, QLatin1Char(' ')).toUtf8() + ';'
        + tremolwire::money(price, 10) + ';' + char('1' + tax_group) + ';' + char(0x81) + ";;"
        + text.mid(20).leftJustified(12, QLatin1Char(' '), true).toUtf8() + ';';
    queue('K', data, 0, 1000, true);
}

void Tremol::doSetItem(FPItem item)
{
    setItem(item.id, item.name, item.taxGroup, item.price);
}

// Changes only the price: the name field is left blank and the closing '@' is what decode
// recognises. It is appended rather than put at the head, so it keeps its place before the sale
// that needs it.
void Tremol::setItemPrice(int id, double price)
{
    queue('K', tremolwire::padded(id, 5) + ';' + QByteArray(20, ' ') + ';' + tremolwire::money(price, 10) + ";@", 0,
          5000);
}

void Tremol::doDeleteAllItems()
{
    qCWarning(lcPrinter).noquote() << objectName() << "Pokrenuto brisanje artikala";
    {
        // The list of verified articles is emptied when the deletion is queued, without waiting
        // for the answer. The block ends the lock before queue takes it.
        QMutexLocker lock(&printerLock);
        verifiedItems.clear();
    }
    queue('K', "00000;N018KI              ;0000001.00;$", 1, 1000, true);
}

void Tremol::printBarcode(QString code)
{
    queue('Q', "P;4;" + QByteArray::number(code.size()) + ';' + code.toUtf8(), 1, 1000);
}

void Tremol::doGetTaxRates()
{
    queue('b', QByteArray(), 0, 1000);
}

void Tremol::getPaymentTypes()
{
    queue('d', QByteArray(), 0, 1000);
}

void Tremol::getUser(int id)
{
    queue('j', QByteArray::number(operatorNumber(id)), 0, 1000);
}

void Tremol::doGetItem(uint id)
{
    queue('k', tremolwire::padded(int(id), 5), 0, 1000, true);
}

void Tremol::xReportSumByTax()
{
    queue('m', QByteArray(), 0, 1000);
}

void Tremol::zReportInfo()
{
    queue('n', "5", 1, 1000);
}

void Tremol::getReceiptNumber()
{
    queue('q', QByteArray(), 0, 1000);
}

void Tremol::doDetailReportByNumber(uint first, uint last)
{
    queue('x', QByteArray::number(first) + ';' + QByteArray::number(last), 0, 1000);
}

void Tremol::doSumReportByNumber(uint first, uint last)
{
    queue('y', QByteArray::number(first) + ';' + QByteArray::number(last), 0, 1000);
}

void Tremol::doDetailReportByDate(QDateTime from, QDateTime to)
{
    queue('z', (from.toString(QStringLiteral("ddMMyy")) + ';' + to.toString(QStringLiteral("ddMMyy"))).toLatin1(), 0,
          1000);
}

void Tremol::doSumReportByDate(QDateTime from, QDateTime to)
{
    queue('{', (from.toString(QStringLiteral("ddMMyy")) + ';' + to.toString(QStringLiteral("ddMMyy"))).toLatin1(), 0,
          1000);
}

void Tremol::doPrintKlen(QDateTime from, QDateTime to)
{
    queue('|', ("J1;D;" + from.toString(QStringLiteral("ddMMyy;")) + to.toString(QStringLiteral("ddMMyy"))).toLatin1(),
          0, 1000);
}

// Reads the journal instead of printing it: decode passes on the text of a "J0" answer through
// receivedKlen, which it does not do for the "J1" of doPrintKlen.
void Tremol::doReadKlen(QDateTime from, QDateTime to)
{
    queue('|', ("J0;D;" + from.toString(QStringLiteral("ddMMyy;")) + to.toString(QStringLiteral("ddMMyy"))).toLatin1(),
          1, 1000);
}

void Tremol::readKlenNumber(int first, int last)
{
    queue('|', "J0;N;" + QByteArray::number(first) + ';' + QByteArray::number(last), 1, 1000);
}

// The order matters: the Z number and the day's sum must be answered before the report itself,
// because decode builds the closure record from both. The sum is asked for first since the closure
// follows it.
void Tremol::doZReport()
{
    zReportInfo();
    xReportSumByTax();
    queue('|', "Z", 0, 1000);
}

void Tremol::doXReport()
{
    xReportSumByTax();
    queue('|', "X", 0, 1000);
}

void Tremol::doXReportInfo()
{
    zReportInfo();
    xReportSumByTax();
}

void Tremol::doDisplayFPSale(FPSale sale, double total)
{
    Q_UNUSED(total)
    const int width = displaySize();
    displayLine(sale.totalMoney().toString().rightJustified(width, QLatin1Char(' '), true), 0);
    displayLine(translate(sale.name).left(width).leftJustified(width, QLatin1Char(' ')), 1);
}

FPItem Tremol::fpItem(Item *item)
{
    FPItem fp = FiscalPrinter::fpItem(item);
    fp.name = translate(fp.name);
    return fp;
}

// Queues a whole receipt in printing order and returns; rollCall sends it later. Without a receipt
// it does nothing. One with a sum of 0 or less is completed without a number and without printing,
// unless empty receipts are allowed.
void Tremol::doLoadReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    const double sum = receipt->salesSum();
    if (sum <= 0 && !printEmpty()) {
        qCWarning(lcPrinter).noquote() << objectName() << "Iznos na racunu " << QString::number(sum, 'f', 2)
                                       << ", stampa preskocena";
        // Nothing printed, so no number of its own.
        completeReceiptWithoutNumber();
        return;
    }
    // The status comes first, so that a receipt left open is voided before this one starts. The
    // operator is read next, so that a differing one can be rewritten before openReceiptUser's
    // command is sent.
    doTest();
    getUser(receipt->user.id);
    printBarcode(QString::number(receipt->id).rightJustified(5, QLatin1Char('0')));
    if (m_checkItemPrice == 1)
        for (const FPSale &sale : receipt->sales)
            setItemPrice(sale.item, sale.price);
    openReceiptUser(receipt->user.id);
    for (const FPSale &sale : receipt->sales)
        registerFPSale(sale);
    for (const auto &payment : receipt->paymentsByType())
        doRegisterPayment(payment.second, payment.first);
    // Has to stay before the closing: decode adds 1 to the number it gets, which is right only
    // while this receipt is still open.
    getReceiptNumber();
    doCloseReceipt();
    // Taken only now, after the last call that queues something, and held while the queue is
    // logged.
    QMutexLocker lock(&printerLock);
    for (const FiscalPrinterCommand &queued : qAsConst(commands)) {
        const QByteArray data = TremolFrame::loggable(char(queued.code), queued.data);
        qCDebug(lcPrinter).noquote() << objectName() << char(queued.code) << QString::number(queued.code, 16) << data
                                     << data.toHex(' ');
    }
}

// The base constructor has already set 48 and 32, and these smaller sizes replace them. The text
// size is also where doPrintTicketText cuts a line.
TremolFP03::TremolFP03(QObject *parent)
    : Tremol(parent)
{
    setTextSize(38);
    setItemSize(20);
}

TremolFP03::~TremolFP03() = default;

TremolFP05::TremolFP05(QObject *parent)
    : Tremol(parent)
{
    setTextSize(38);
    setItemSize(20);
    // Replaces the default mode 2: doLoadReceipt queues all price changes ahead of the opening,
    // and doRegisterSale then adds none between the sales.
    setCheckItemPrice(1);
}

TremolFP05::~TremolFP05() = default;

TremolFP15::TremolFP15(QObject *parent)
    : Tremol(parent)
{
    setTextSize(38);
    setItemSize(20);
}

TremolFP15::~TremolFP15() = default;
