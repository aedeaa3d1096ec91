/*
 * Queues text commands for the printer, sends them one at a time and turns the replies into status
 * values, item, tax and report results. Operations only append to the shared queue under
 * printerLock. Each rollCall takes the first command, lets Bisync frame it and gives the bytes to
 * the request engine, which handles time-outs and resends. Incoming bytes go through read to the
 * engine, then frame by frame through takeFrame and Bisync to process. There the reply is
 * interpreted by the text of currentCommand, so only one command may be in flight. A failed
 * command drops the remaining work through cancelAll.
 */
#include "quorion.h"
#include "core/clock.h"
#include "core/money.h"
#include "fiscal/printerlog.h"
#include "io/protocols/bisync.h"
#include "quorionreadout.h"
#include "quorionstatus.h"

#include <QList>
#include <QMap>
#include <QMutexLocker>

#include <cmath>

namespace {

const char DLE = 0x10;
const char STX = 0x02;
const char ETX = 0x03;
const char NAK = 0x15;

QByteArray quoted(const QString &text)
{
    return '"' + text.toUtf8() + '"';
}

// Fields are parted by semicolons, so a decimal comma does not split the amount.
QByteArray commaAmount(double value)
{
    return Money::fromDecimals(value).toString().toLatin1().replace('.', ',');
}
} // namespace

QUORION::QUORION(QObject *parent)
    : FiscalPrinter(parent)
    , m_frames(this)
{
    bisync = new Bisync(this);
    bisync->setObjectName(QStringLiteral("Bisync"));
    bisync->setProperty("path", QStringLiteral("protocol"));
    connect(bisync, &Bisync::received, this, &QUORION::process);
    connect(bisync, &Bisync::sent, this, &QUORION::write);

    m_engine = new RequestEngine(&m_frames, this);
    m_engine->setObjectName(QStringLiteral("QuorionLine"));
    m_engine->setBufferLimit(Bisync::maxFrameBytes + 16);
    m_engine->setOverflowText(QStringLiteral("Prepun bafer, odbaceni bajtovi do novog paketa"));
    connect(m_engine, &RequestEngine::sent, this, [this](QByteArray bytes) {
        countWrite(bytes);
        emit sent(bytes);
    });
    // A frame that arrives with no request in flight takes the same path as a reply; its result
    // has no request to end and is dropped.
    connect(m_engine, &RequestEngine::unsolicited, this, [this](QByteArray frame) { takeFrame(frame); });
    connect(m_engine, &RequestEngine::resent, this, [this](int attempt) {
        attempts = attempt - 1;
        // Every resend starts a new wait, so the visible deadline moves along with it.
        replyDeadline = Clock::now().addMSecs(currentCommand.timeout);
        qCWarning(lcPrinter).noquote() << objectName()
                                       << "Fiskalni nije odgovorio na komandu, pokusaj " + QString::number(attempt);
    });
    m_engine->setHandler([this](RequestEngine::Outcome outcome, const QByteArray &) {
        if (outcome == RequestEngine::TimedOut) {
            attempts = currentCommand.retries + 1;
            // cancelAll clears the last error: the reason is set after it.
            cancelAll();
            setLastError(tr("Fiskalni stampac ne odgovara na komande"));
            return;
        }
        // The engine has finished the request by now, so a rollCall caused by this signal can send
        // the next command instead of only polling the old one.
        if (m_fastPending) {
            m_fastPending = false;
            emit fastRollCall();
        }
    });

    // Work dropped from outside (cancelAll on the receipt time-out) ends the request in flight as well.
    connect(this, &FiscalPrinter::waitingResponseChanged, this, [this](bool waiting) {
        // While a reply is being handled, the return value of takeFrame ends the request, so the
        // cancel is left to waits that end outside a frame.
        if (!waiting && !m_inFrame && m_engine->isBusy())
            m_engine->cancel();
    });

    // All rows are defined with empty values up front, so the status list exists before the first
    // reply fills it.
    for (const auto &row : QuorionStatus::initialRows())
        defineStatus(row.first, row.second, QVariant());
    errorTexts = QuorionStatus::errorTexts();
}

QUORION::~QUORION()
{
    // The link's state goes with this part: a driver deleted while it runs ends its thread here first.
    stop();
}

void QUORION::setVersion(int version)
{
    if (m_version == version)
        return;
    m_version = version;
    emit versionChanged(version);
}

// Link layer

int QUORION::Frames::frameStart(const char *data, int size) const
{
    for (int i = 0; i < size; ++i) {
        if (data[i] != DLE)
            continue;
        if (i + 1 == size || data[i + 1] == STX || data[i + 1] == NAK)
            return i;
    }
    return -1;
}

// A frame is either the pair DLE NAK or DLE STX, content, DLE ETX and two more bytes. For 10 02 41
// 10 03 and two trailing bytes, the closing DLE is at index 3, so the length is 3 + 4 = 7. Until
// both trailing bytes are in, the answer is More.
FrameReader::Scan QUORION::Frames::scan(const char *data, int size, int &length) const
{
    if (size < 2)
        return More;
    if (data[1] == NAK) {
        length = 2;
        return Whole;
    }
    if (data[1] != STX)
        return Garbage;
    for (int i = 2; i < size; ++i) {
        if (data[i] != DLE)
            continue;
        if (i + 1 >= size)
            return More;
        const char next = data[i + 1];
        if (next == ETX) {
            if (i + 4 > size)
                return More;
            length = i + 4;
            return Whole;
        }
        // A new frame start: the bytes before it are no frame.
        if (next == STX)
            return Garbage;
        // The byte after a DLE belongs to it. Without this skip, the second byte of a DLE DLE pair
        // would be read as the start of a new pair, and a following 03 would end the frame too
        // early.
        ++i;
    }
    return More;
}

bool QUORION::Frames::answers(const QByteArray &frame)
{
    return m_driver->takeFrame(frame);
}

// Runs one frame through Bisync, which calls process before read returns, and tells the engine
// whether that frame ended the wait. False keeps the request in flight, as after SYN or a data
// block. The former m_inFrame is restored rather than cleared, so a nested call does not end the
// outer one's state.
bool QUORION::takeFrame(const QByteArray &frame)
{
    const bool nested = m_inFrame;
    m_inFrame = true;
    m_waitEnded = false;
    bisync->read(frame);
    m_inFrame = nested;
    return m_waitEnded;
}

void QUORION::read(QByteArray data)
{
    if (data.isEmpty())
        return;
    countRead(data);
    m_engine->read(data);
}

// Output of Bisync has two ways out. While rollCall is framing a command, the bytes are collected
// in m_framed for the engine, which must own them to resend them; anything else, such as an ACK,
// goes straight to the device.
void QUORION::write(QByteArray data)
{
    if (m_framing) {
        m_framed.append(data);
        return;
    }
    if (!data.isEmpty())
        countWrite(data);
    emit sent(data);
}

// The retry argument counts the writes after the first one, so 0 sends the command once. Sales and
// payments use 0: if only the reply was lost, a second write could register the same thing twice.
// The timeout is in milliseconds and applies to each write.
void QUORION::appendCommand(QByteArray data, ushort retry, ushort timeout)
{
    FiscalPrinterCommand c;
    c.timeout = timeout;
    c.retries = retry;
    c.code = 'C';
    c.data = data;
    QMutexLocker lock(&printerLock);
    command = c;
    commands.append(c);
}

void QUORION::appendCommand(QByteArray data, ushort retry)
{
    appendCommand(data, retry, 2000);
}

void QUORION::ack()
{
    qCDebug(lcPrinter).noquote() << objectName() + " -> [ACK]";
    bisync->write(QByteArray(1, Ack));
}

void QUORION::rollCall()
{
    // Only one request may be in flight; until it ends, a roll call just lets the engine check its
    // time-out.
    if (m_engine->isBusy()) {
        m_engine->poll();
        return;
    }
    FiscalPrinterCommand next;
    bool last = false;
    {
        // The lock covers only the queue and currentCommand. It is released before anything is
        // sent, since handlers reached from there may append commands and take it again.
        QMutexLocker lock(&printerLock);
        if (commands.isEmpty())
            return;
        next = commands.takeFirst();
        last = commands.isEmpty();
        currentCommand = next;
    }
    qCDebug(lcPrinter) << objectName() << "->" << next;
    // The close of a leftover block goes out first, unless the work was dropped meanwhile.
    m_leftoverInFlight = m_closingLeftover && next.data == "F1;2";
    // The mark holds for the next command only. Left set, it would make a later F1;2 that ends a
    // real ticket look like the closing of a leftover block.
    m_closingLeftover = false;
    // The last payment closes the receipt: from here on it may be printed.
    if (last && next.data.startsWith("F2;2") && currentReceipt && currentReceipt->fiscal && !receiptMayBePrinted)
        noteClosing();
    setWaitingResponse(true);
    replyDeadline = Clock::now().addMSecs(next.timeout);
    attempts = 0;
    m_framed.clear();
    m_framing = true;
    // Bisync answers this call through write, which fills m_framed while m_framing is set; the
    // order of these lines is what keeps the unsent frame off the line until the engine sends it.
    bisync->write(next.data);
    m_framing = false;
    txFrame = m_framed;
    RequestEngine::Request request;
    request.bytes = m_framed;
    request.timeoutMs = next.timeout;
    request.resends = next.retries;
    m_engine->send(request);
}

// Replies

void QUORION::endWait(bool fast)
{
    m_waitEnded = true;
    setWaitingResponse(false);
    if (!fast)
        return;
    if (m_inFrame && m_engine->isBusy())
        m_fastPending = true;
    else
        emit fastRollCall();
}

// Fields count from 0, and a missing one comes back empty, which toInt turns into 0. In
// U10000;7;"name" field 1 is 7; a semicolon inside the quoted name cannot shift it, because the
// name comes later.
QByteArray QUORION::field(const QByteArray &data, int index) const
{
    const QList<QByteArray> fields = data.split(';');
    return index < fields.size() ? fields.at(index) : QByteArray();
}

void QUORION::process(QByteArray data)
{
    qCDebug(lcPrinter).noquote() << objectName() << "<- 0x " + QString::fromLatin1(data.toHex(' ')) + "\n" << data;
    emit received(data);
    // Values from the previous message are cleared first, so a row shown after this point comes
    // from this message only.
    clearStatusValues();
    emit statusChanged();
    if (data.isEmpty())
        return;
    switch (data.at(0)) {
    // SYN does not end the wait: the request stays in flight and its time-out still applies.
    case Syn:
        qCDebug(lcPrinter).noquote() << objectName() << " <- [SYN]";
        return;
    // EOT closes a read-out, so the collected blocks are decoded now. The next command waits for
    // an ordinary roll call, as no fast one is asked for.
    case Eot:
        qCDebug(lcPrinter).noquote() << objectName() << " <- [EOT]";
        decodeBufferData();
        endWait(false);
        return;
    case Nak:
        cancelAll();
        setLastError(tr(" <- [NAK] - fiskalni nije primio ispravan paket:"));
        // Without this the engine would go on waiting for a command whose queue has just been
        // dropped.
        m_waitEnded = true;
        return;
    case Ack:
        break;
    default:
        qCDebug(lcPrinter) << objectName() << "Append buffer data";
        // One read-out never grows past what a frame may hold many times over.
        if (bufferData.size() < 16 * Bisync::maxFrameBytes)
            bufferData.append(data).append('\n');
        // A block is acknowledged even when it was too much to keep, and the request stays in
        // flight until EOT or a status reply. The newline added after each kept block is what the
        // report decoding splits on.
        ack();
        return;
    }

    // From here on the message is a status reply, which ends the current command in success or
    // error.
    const QuorionStatus status(data);
    for (const QuorionStatus::Row &row : status.rows())
        defineStatus(row.id, row.name, row.value);
    if (status.hasLastZNumber()) {
        lastZNumber = status.lastZNumber();
        qCDebug(lcPrinter) << objectName() << "Last Z number" << lastZNumber;
    }
    if (status.hasAmount())
        amount = status.amount();
    emit statusChanged();
    if (status.hasReceiptNumber())
        setLastReceiptId(status.receiptNumber());
    const int error = status.errorCode();
    setLastErrorCode(error);

    const QByteArray sentData = currentCommand.data;
    if (error != 0) {
        // The article is reported as failed before cancelAll, while the command that names it is
        // still at hand.
        if (sentData.startsWith("U10000;"))
            itemProgrammed(field(sentData, 1).toInt(), false);
        else if (sentData == "CPX")
            qCCritical(lcPrinter) << objectName() << "Greska brisanja artikala";
        cancelAll();
        // cancelAll clears the code set above, so it is set again.
        setLastErrorCode(error);
        m_waitEnded = true;
        return;
    }

    if (sentData.startsWith("F0")) {
        if (sentData == "F0;3")
            qCInfo(lcPrinter).noquote() << objectName()
                                        << "Iznos poslednjeg fiskalnog racuna " + QString::number(amount, 'f', 2);
        // Row 2 holds the receipt state. N means an open non-fiscal block, which is closed, and O
        // an open fiscal receipt, which is cancelled. The repair command is moved to the front of
        // the queue, because the receipt commands already waiting behind F0 need a printer with
        // nothing open.
        const QString state = statusValues.value(2).toString();
        if (state == QLatin1String("N")) {
            qCWarning(lcPrinter) << objectName() << "zatvaram zaostali nefiskalni blok";
            doCloseTicket();
            m_closingLeftover = true;
            QMutexLocker lock(&printerLock);
            prependLastCommand();
        } else if (state == QLatin1String("O")) {
            qCWarning(lcPrinter) << objectName() << "storniram zaostali fiskalni racun";
            doCancelReceipt();
            QMutexLocker lock(&printerLock);
            prependLastCommand();
        } else if (state == QLatin1String("R")) {
            qCDebug(lcPrinter) << objectName() << "Rezim fiskalnog 'R'";
        } else {
            qCCritical(lcPrinter) << objectName() << "Nepoznat status racuna" << state;
        }
    } else if (sentData.startsWith("U10000;")) {
        itemProgrammed(field(sentData, 1).toInt(), true);
        // Newly programmed articles are not merged yet. The merge is queued only when no article
        // is left to program, so a batch needs one CPM instead of one per article.
        itemsMerged = false;
        bool programmed = false;
        {
            QMutexLocker lock(&printerLock);
            programmed = itemsToProgram.isEmpty();
        }
        if (programmed)
            mergeItems();
    } else if (sentData == "F3;1;0") {
        // The closure gets the number after the last one held: with 41 known it is announced as
        // 42. The amount is the turnover from the report read just before, unless a later status
        // reply brought its own.
        ++lastZNumber;
        fiscalClosure(amount, lastZNumber);
    } else if (sentData == "F1;2") {
        // A leftover block closed ahead of a receipt does not end that receipt.
        if (m_leftoverInFlight) {
            qCDebug(lcPrinter) << objectName() << "Zatvoren zaostali nefiskalni blok";
        } else {
            completeReceipt(true);
        }
    } else if (sentData.startsWith("F2;2")) {
        bool last = false;
        {
            // The command in flight has already left the queue, so an empty queue means this was
            // the last payment. With two payments, the first reply still finds one command waiting
            // and the receipt stays open.
            QMutexLocker lock(&printerLock);
            last = commands.isEmpty();
        }
        if (last)
            completeReceipt(true);
        else
            qCDebug(lcPrinter) << objectName() << "Ima jos placanja prije zakljucenja racuna";
    } else if (sentData.startsWith("R")) {
        decodeBufferData();
    } else if (sentData.startsWith("F1;6;2;")) {
        qCDebug(lcPrinter) << objectName() << "Izmijenjen tekst na displejy";
    } else if (sentData.startsWith("F2;8;")) {
        qCDebug(lcPrinter) << objectName() << "Prijavljen operater";
    } else if (sentData.startsWith("F1;7;")) {
        qCDebug(lcPrinter) << objectName() << "Odstampan barkod";
    } else if (sentData.startsWith("U5;")) {
        qCDebug(lcPrinter) << objectName() << "Simulirano pritiskanje tastature";
    } else if (sentData.startsWith("D10000;")) {
        // A reply with no data before it means the printer has no such article. An item carrying
        // only the requested id is passed on, so the caller still gets an answer.
        if (!bufferData.isEmpty()) {
            decodeBufferData();
        } else {
            FPItem absent;
            absent.id = field(sentData, 1).toInt();
            itemReceived(absent);
        }
    } else if (sentData == "F2;1;0") {
        qCDebug(lcPrinter) << objectName() << "Otvroren fiskalni blok";
    } else if (sentData == "CPX") {
        qCInfo(lcPrinter) << objectName() << "Artikli su obrisani";
        // doDeleteAllItems clears this when the command is queued; clearing again drops articles
        // verified while it was waiting, which the printer has now deleted.
        QMutexLocker lock(&printerLock);
        verifiedItems.clear();
    } else if (sentData == "CPM") {
        qCInfo(lcPrinter) << objectName() << "Artikli su spojeni";
        itemsMerged = true;
    } else {
        qCDebug(lcPrinter) << "Neobradjena komanda " << sentData;
    }
    endWait(true);
}

// Decodes the collected blocks by the command that asked for them. The buffer is emptied before
// decoding, so no early return can leave data behind for the next command.
void QUORION::decodeBufferData()
{
    qCDebug(lcPrinter) << objectName() << "Obrada prikupljenih podataka";
    const QByteArray sentData = currentCommand.data;
    const QByteArray b = bufferData;
    bufferData.clear();
    if (sentData.startsWith("PR")) {
        if (sentData.startsWith(QByteArray("PR\x01\x04", 4))) {
            const QuorionReadout::TaxRate read = QuorionReadout::taxRate(b);
            qCDebug(lcPrinter) << objectName() << "Tax " << read.index << read.rate;
            // The position is limited to the current list size, so an index beyond the end
            // appends: index 3 with two rates held is inserted at 2. Asking for the rates in
            // ascending order keeps the list in order.
            m_taxRates.insert(qBound(0, read.index, m_taxRates.size()), read.rate);
            if (taxModel)
                taxModel->replace(m_taxRates);
        } else if (sentData.startsWith(QByteArray("PR\x01\xF4", 4))) {
            qCCritical(lcPrinter) << objectName() << "Procitaj artikal " << b;
        } else {
            qCCritical(lcPrinter) << objectName() << "Komanda programiranja " << b;
        }
    } else if (sentData.startsWith("D10000;")) {
        FPItem requested;
        requested.id = field(sentData, 1).toInt();
        FPItem item;
        if (!QuorionReadout::article(b, &item)) {
            qCWarning(lcPrinter) << objectName() << "Nepotpun zapis artikla" << requested.id << b;
            itemReceived(requested);
            return;
        }
        // Only the requested article is accepted. For another id, or a record that cannot be read,
        // the caller gets an item with just the requested id.
        if (item.id == requested.id) {
            itemReceived(item);
            return;
        }
        if (item.id != 0)
            qCWarning(lcPrinter).noquote() << objectName() << "Izvrseno citanje jednog " << requested.id
                                           << "artikla stigao drugi..." << item.id << item.name << item.price;
        itemReceived(requested);
    } else if (sentData.startsWith("RS")) {
        for (const QByteArray &line : b.split('\n')) {
            qCDebug(lcPrinter) << objectName() << "linija sistemskog izvjestaja " << line;
            double turnover = 0;
            const QuorionReadout::Line kind = QuorionReadout::turnover(line, &turnover);
            if (kind == QuorionReadout::Turnover) {
                // The turnover is kept as well as announced, because the Z report that may follow
                // passes it to fiscalClosure.
                amount = turnover;
                qCInfo(lcPrinter).noquote() << objectName() << "Promet " + QString::number(amount, 'f', 2);
                emit xReportCompleted(amount);
            } else if (kind == QuorionReadout::ShortTurnover) {
                qCCritical(lcPrinter) << objectName() << "Nema dovoljno podataka za promet";
            }
        }
    } else if (sentData.startsWith("RUz120001001")) {
        emit receivedKlen(QString::fromUtf8(b));
    } else {
        qCCritical(lcPrinter) << objectName() << "Nepoznato pitanje buffer data";
    }
}

// Key codes

QString QUORION::keyPress(QString text)
{
    QString codes;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const int code = u > 255 ? 0 : int(qint8(char(u)));
        codes += QLatin1Char(';') + QString::number(u < 128 ? int(u) : code);
    }
    return codes;
}

QString QUORION::keyPress(int value)
{
    return keyPress(QString::number(value));
}

// Rounds to the given decimals and strips trailing zeros; the decimal point is key 29. With three
// decimals, 1.5 becomes ;49;29;53 and 2 becomes ;50.
QString QUORION::keyPress(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    QString codes;
    for (const QChar c : text)
        codes += c == QLatin1Char('.') ? QStringLiteral(";29") : keyPress(QString(c));
    return codes;
}

QString QUORION::keyPress(double value)
{
    return keyPress(value, 2);
}

// Operations

void QUORION::doZReport()
{
    doXReportInfo();
    appendCommand("F3;1;0", 0, 10000);
}

void QUORION::doXReportInfo()
{
    testExtended();
    appendCommand("RSx0000001", 0, 10000);
}

void QUORION::doXReport()
{
    doXReportInfo();
    appendCommand("F3;1;1", 0, 5000);
}

void QUORION::doLastReceiptCopy()
{
    setLastError(tr("Funkcija za štampanje duplikata računa ne postoji za ovaj fiskalni štampač"));
}

// The amount is keyed without its decimal point and sign; the sign chooses the final key instead,
// 902 for zero or more and 901 for a negative value.
void QUORION::doDeposit(double value)
{
    const QString hundredths = Money::fromDecimals(std::fabs(value)).toString().remove(QLatin1Char('.'));
    appendCommand("U5;1" + keyPress(hundredths).toLatin1() + (value >= 0 ? ";902" : ";901"), 0);
}

void QUORION::doOpenDrawer()
{
    appendCommand("F2;11;6;1", 1);
}

void QUORION::doTest()
{
    appendCommand("F0", 1);
}

void QUORION::testExtended()
{
    appendCommand("F0;3", 1);
}

void QUORION::doSetDateTime()
{
    // Date and time come from one reading of the clock, so they belong together even when midnight
    // passes in between.
    const QDateTime now = Clock::now();
    appendCommand("U5;1;9" + keyPress(now.toString(QStringLiteral("ddMMyyyy"))).toLatin1() + ";9"
                      + keyPress(now.toString(QStringLiteral("hhmm"))).toLatin1() + ";8",
                  1);
}

void QUORION::doSumReportByDate(QDateTime from, QDateTime to)
{
    appendCommand("F3;2;" + from.toString(QStringLiteral("yyMMdd;")).toLatin1()
                      + to.toString(QStringLiteral("yyMMdd")).toLatin1(),
                  0, 5000);
}

void QUORION::doDetailReportByDate(QDateTime from, QDateTime to)
{
    appendCommand("F3;5;" + from.toString(QStringLiteral("yyMMdd;")).toLatin1()
                      + to.toString(QStringLiteral("yyMMdd")).toLatin1(),
                  0, 5000);
}

void QUORION::doSumReportByNumber(uint from, uint to)
{
    appendCommand("F3;3;" + QByteArray::number(from) + ';' + QByteArray::number(to), 0, 5000);
}

void QUORION::doDetailReportByNumber(uint from, uint to)
{
    appendCommand("F3;5;" + QByteArray::number(from) + ';' + QByteArray::number(to), 0, 5000);
}

void QUORION::doPrintKlen(QDateTime from, QDateTime to)
{
    appendCommand("F3;5;" + from.toString(QStringLiteral("yyMMdd;")).toLatin1()
                      + to.toString(QStringLiteral("yyMMdd")).toLatin1(),
                  0, 2000);
}

// The result arrives as data blocks and leaves decodeBufferData through the receivedKlen signal.
// The closing zeros are literal characters in the second date format.
void QUORION::doReadKlen(QDateTime from, QDateTime to)
{
    appendCommand("RUz120001001;" + from.toString(QStringLiteral("ddMMyy;")).toLatin1()
                      + to.toString(QStringLiteral("ddMMyy;0;0")).toLatin1(),
                  1);
    QMutexLocker lock(&printerLock);
    commands.last().code = 'F';
}

void QUORION::doWriteKlenCommand(QString text)
{
    appendCommand(text.toUtf8(), 0);
}

void QUORION::displayLine(QString text, int line)
{
    appendCommand(QByteArray("F1;6;2;") + (line == 0 ? "1" : "2") + ';' + quoted(text.left(displaySize())), 1);
}

void QUORION::doDisplayFPSale(FPSale sale, double)
{
    const int width = displaySize();
    // The total is padded on the left to the full width, and a text longer than that is cut.
    displayLine(sale.totalMoney().toString().rightJustified(width, QLatin1Char(' '), true), 0);
    displayLine(sale.name.left(width), 1);
}

void QUORION::doClearDisplay()
{
    displayLine(QString(), 0);
    displayLine(QString(), 1);
}

void QUORION::doDeleteAllItems()
{
    qCWarning(lcPrinter) << objectName() << "Pokrenuto brisanje artikala";
    {
        QMutexLocker lock(&printerLock);
        verifiedItems.clear();
    }
    appendCommand("CPX", 0, 10000);
}

// Articles programmed since the last merge are merged first, so the read is queued behind CPM.
void QUORION::doGetItem(uint id)
{
    if (!itemsMerged)
        mergeItems();
    appendCommand("D10000;" + QByteArray::number(id), 1);
}

// Tax groups count from 0 here and from 1 in the command, so group 0 is sent as 1.
void QUORION::doSetItem(FPItem item)
{
    appendCommand("U10000;" + QByteArray::number(item.id) + ';' + quoted(item.name) + ";;"
                      + QByteArray::number(item.taxGroup + 1) + ";;;" + commaAmount(item.price),
                  0, 10000);
}

void QUORION::mergeItems()
{
    appendCommand("CPM", 0, 10000);
}

void QUORION::doOpenReceipt()
{
    appendCommand("F2;1;0", 1);
}

// The sale is typed as keys: 1.5 of article 12 becomes U5;1;49;29;53;2;49;50;10000. The price is
// not sent with it, so the article must already be programmed with the right one; here price only
// serves to work out the discount.
void QUORION::doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    Q_UNUSED(discountPercent)
    if (item == 0)
        return;
    appendCommand("U5;1" + keyPress(quantity, 3).toLatin1() + ";2" + keyPress(item).toLatin1() + ";10000", 0);
    if (discountPrice == 0)
        return;
    const double base = quantity * price;
    // The discount is sent as a percentage of this base, so a zero base would mean dividing by
    // zero; the sale stays without a discount.
    if (base == 0) {
        qCWarning(lcPrinter) << objectName() << "Popust na stavku bez iznosa nije poslat" << item << discountPrice;
        return;
    }
    // Hundredths of a percent, made by dropping the point from two decimals: 10 off 2 x 50 is
    // 10.00 and is sent as 1000. The sign goes into the kind instead, 1 for a discount and 2 for a
    // surcharge.
    const QByteArray percent = QByteArray::number(std::fabs(discountPrice) / base * 100, 'f', 2).replace(".", "");
    const QByteArray kind
        = discountPrice > 0 ? "1;" + quoted(QStringLiteral("Popust")) : "2;" + quoted(QStringLiteral("Dodatak"));
    appendCommand("F2;6;;" + kind + ';' + percent + ";;46", 0);
}

// Payment types are mapped to the printer's own numbers, for example 0 to 1 and 1 to 5; an unknown
// type is sent as 0. An amount of zero or less leaves the amount field empty.
void QUORION::doRegisterPayment(double received, int type)
{
    static const QMap<int, int> kinds = { { 0, 1 }, { 1, 5 }, { 2, 2 }, { 3, 3 }, { 4, 4 } };
    appendCommand("F2;2;" + (received > 0 ? commaAmount(received) : QByteArray()) + ';'
                      + QByteArray::number(kinds.value(type, 0)),
                  0, 10000);
}

void QUORION::fullPayment()
{
    appendCommand("F2;2;", 0);
}

void QUORION::subtotal()
{
    appendCommand("F2;4", 0);
}

void QUORION::doCancelReceipt()
{
    appendCommand("F2;5;4", 1);
}

// Nothing is sent, as the last payment closes the receipt.
void QUORION::doCloseReceipt() { }

void QUORION::doOpenTicket()
{
    FiscalPrinter::doOpenTicket();
    appendCommand("F1;1", 1);
}

void QUORION::doPrintTicketText(QString text)
{
    FiscalPrinter::doPrintTicketText(text);
    appendCommand("F1;3;" + quoted(text), 0);
}

void QUORION::doCloseTicket()
{
    FiscalPrinter::doCloseTicket();
    appendCommand("F1;2", 1);
}

void QUORION::paperFeed()
{
    appendCommand("F1;4", 0);
}

void QUORION::paperCut()
{
    appendCommand("F1;5", 1);
}

void QUORION::setUser(FPUser user)
{
    // The operator number is held within 1 to 8 by keeping the low three bits of the id, so ids 0
    // and 8 both become operator 1.
    appendCommand("F2;8;" + QByteArray::number((user.id & 7) + 1) + ";;" + quoted(user.name), 1);
}

void QUORION::printBarCode(QString code)
{
    // Shorter codes are filled with leading zeros to 13 characters, so 123 becomes 0000000000123;
    // longer ones pass unchanged.
    appendCommand("F1;7;" + code.rightJustified(13, QLatin1Char('0')).toUtf8() + ";3456", 1);
}

// The first four bytes are the ones decodeBufferData recognises a tax rate reply by. Rates are
// numbered from 1 in the command, so index 0 asks for rate 1.
void QUORION::getTaxRate(int index)
{
    QByteArray data("PR\x01\x04\x01", 5);
    data.append(char(index + 1)).append(char(0x01));
    appendCommand(data, 1);
}

void QUORION::doGetTaxRates()
{
    // The old rates are removed from the list and the model first; the replies are inserted, not
    // written over, and would otherwise push the old ones back.
    m_taxRates.clear();
    if (taxModel)
        taxModel->replace(m_taxRates);
    for (int index = 0; index < 8; ++index)
        getTaxRate(index);
}

// Queues a whole receipt in the order it must be printed. The state check comes first so that a
// leftover block or receipt can be ended before F2;1;0. Payments come last because the receipt
// counts as complete when a payment is accepted with nothing left in the queue.
void QUORION::doLoadReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    doTest();
    setUser(receipt->user);
    printBarCode(QString::number(receipt->id));
    doOpenReceipt();
    for (const FPSale &sale : receipt->sales)
        registerFPSale(sale);
    for (const auto &payment : receipt->paymentsByType())
        doRegisterPayment(payment.second, payment.first);
}

// Same commands as the base driver with this model's limits; the display size sets where
// displayLine cuts and how far the total is padded.
QPrintFM::QPrintFM(QObject *parent)
    : QUORION(parent)
{
    setPrintBarCode(1);
    setItemSize(42);
    setTextSize(42);
    setDisplaySize(16);
    setItemCount(99999);
}

QPrintFM::~QPrintFM() = default;

// Differs from QPrintFM in the shorter item, text and display widths: 24, 24 and 12 characters.
CR21::CR21(QObject *parent)
    : QUORION(parent)
{
    setPrintBarCode(1);
    setItemSize(24);
    setTextSize(24);
    setDisplaySize(12);
    setItemCount(99999);
}

CR21::~CR21() = default;
