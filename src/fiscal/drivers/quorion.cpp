#include "quorion.h"

#include "core/clock.h"
#include "fiscal/printerlog.h"
#include "io/protocols/bisync.h"

#include <QList>
#include <QMap>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

#include <cmath>

namespace {

const char Ack = 0x06;
const char Syn = 0x16;
const char Eot = 0x04;
const char Nak = 0x15;

// «text»: the text in double quotes, as UTF-8.
QByteArray quoted(const QString &text)
{
    return '"' + text.toUtf8() + '"';
}

// Two decimals with a decimal comma.
QByteArray comma(double value)
{
    return QByteArray::number(value, 'f', 2).replace('.', ',');
}

QByteArray field(const QByteArray &data, int index)
{
    return data.split(';').value(index);
}

} // namespace

QUORION::QUORION(QObject *parent)
    : FiscalPrinter(parent)
    , bisync(new Bisync(this))
    , m_engine(this, this)
{
    bisync->setObjectName(QStringLiteral("Bisync"));
    bisync->setProperty("path", QStringLiteral("protocol"));
    connect(bisync, &Bisync::received, this, [this](QByteArray data) { payload(data); });
    connect(bisync, &Bisync::sent, this, [this](QByteArray data) {
        if (m_framing)
            m_framed = data;
        else
            write(data);
    });
    connect(this, &QObject::objectNameChanged, &m_engine, &QObject::setObjectName);
    connect(&m_engine, &RequestEngine::sent, this, &QUORION::write);
    // A frame outside any command (a late reply) still reaches the child.
    connect(&m_engine, &RequestEngine::unsolicited, bisync, &Bisync::read);
    connect(&m_engine, &RequestEngine::resent, this, [this](int attempt) {
        attempts = attempt - 1;
        replyDeadline = Clock::now().addMSecs(currentCommand.timeout);
        qCWarning(lcPrinter).noquote() << objectName()
                                       << QStringLiteral("Fiskalni nije odgovorio na komandu, pokusaj %1").arg(attempt);
    });
    m_engine.setHandler([this](RequestEngine::Outcome outcome, const QByteArray &) {
        if (outcome == RequestEngine::TimedOut) {
            attempts = currentCommand.retries + 1;
            setLastError(tr("Fiskalni stampac ne odgovara na komande"));
            cancelAll();
            return;
        }
        const QByteArray ending = m_ending;
        m_ending.clear();
        if (!ending.isEmpty())
            process(ending);
    });
    m_engine.setBufferLimit(2 * Bisync::maxFrameBytes + 8);
    // Whatever ends the wait (a reply, cancelAll) ends the request on the wire too.
    connect(this, &FiscalPrinter::waitingResponseChanged, this, [this](bool waiting) {
        if (!waiting && m_ending.isEmpty())
            m_engine.cancel();
    });
    const QVector<QPair<int, QString>> rows = {
        { 1, QStringLiteral("Kod greske") },
        { 2, QStringLiteral("Stanje fiskalnog stampaca") },
        { 3, QStringLiteral("Status transakcije") },
        { 4, QStringLiteral("Izvrsena prodaja u tekucoj transakciji") },
        { 5, QStringLiteral("Stanje subtotal-a") },
        { 6, QStringLiteral("Rezim programiranja") },
        { 7, QStringLiteral("ProgNumber") },
        { 9, QStringLiteral("Central Lock") },
        { 10, QStringLiteral("Flag za fiskalni status") },
        { 11, QStringLiteral("Broj racuna") },
        { 15, QStringLiteral("Nefiskalni rezim") },
        { 16, QStringLiteral("Tip Modela") },
        { 18, QStringLiteral("Broj uredjaja") },
        { 35, QStringLiteral("Datum") },
        { 46, QStringLiteral("Vrijeme") },
    };
    for (const auto &row : rows)
        defineStatus(row.first, row.second, QVariant());
    const QVector<QPair<int, QString>> texts = {
        { 1, QStringLiteral("Invalid Entry") },
        { 2, QStringLiteral("Invalid Time") },
        { 3, QStringLiteral("Invalid Date") },
        { 4, QStringLiteral("Invalid Article") },
        { 5, QStringLiteral("Unknown Report") },
        { 6, QStringLiteral("Invalid Function") },
        { 7, QStringLiteral("Transbuff full") },
        { 8, QStringLiteral("Still in Transaction") },
        { 9, QStringLiteral("User Break") },
        { 10, QStringLiteral("No Under/Tender") },
        { 11, QStringLiteral("Still in Tender") },
        { 12, QStringLiteral("Scanning Error") },
        { 13, QStringLiteral("Select Clerk") },
        { 14, QStringLiteral("Select Salesperson") },
        { 15, QStringLiteral("Item not Sold") },
        { 16, QStringLiteral("No Price Entered") },
        { 17, QStringLiteral("No Zero Price") },
        { 18, QStringLiteral("Closed Drawer") },
        { 19, QStringLiteral("Manager Required") },
        { 20, QStringLiteral("Entry to High") },
        { 21, QStringLiteral("Discount not Allowed") },
        { 22, QStringLiteral("Correct not Allowed") },
        { 23, QStringLiteral("Already Discounted") },
        { 24, QStringLiteral("Enter Quantity") },
        { 25, QStringLiteral("Journal Full") },
        { 28, QStringLiteral("Wrong Clerk") },
        { 30, QStringLiteral("Print Invoice") },
        { 31, QStringLiteral("Receipt Paper End") },
        { 32, QStringLiteral("Journal Paper End") },
        { 33, QStringLiteral("Slip No Paper") },
        { 34, QStringLiteral("Logging Error") },
        { 35, QStringLiteral("KP Error") },
        { 37, QStringLiteral("Invoice Buffer Full") },
        { 39, QStringLiteral("PLU File Full") },
        { 40, QStringLiteral("Re-index PLU File") },
        { 41, QStringLiteral("Comm Error Time Out") },
        { 42, QStringLiteral("Retry MC#") },
        { 43, QStringLiteral("Network   Error") },
        { 44, QStringLiteral("Balance   Still Open") },
        { 45, QStringLiteral("Enter     Amount") },
        { 46, QStringLiteral("Still On  Hold") },
        { 47, QStringLiteral("Scale     Error") },
        { 48, QStringLiteral("Not       Authorized") },
        { 49, QStringLiteral("Select    Condimen") },
        { 50, QStringLiteral("Negative  Not Allowed") },
        { 51, QStringLiteral("EFT Comm  Error") },
        { 52, QStringLiteral("EFT Not   Accepted") },
        { 53, QStringLiteral("Subtotal  First!") },
        { 54, QStringLiteral("Enter Covers") },
        { 55, QStringLiteral("Enter Number") },
        { 56, QStringLiteral("Remove Slip") },
        { 57, QStringLiteral("Dispenser Error!") },
        { 58, QStringLiteral("Login     Error!") },
        { 59, QStringLiteral("First Declaration!") },
        { 60, QStringLiteral("Over Balance Limit!") },
        { 61, QStringLiteral("Select Tare Weight!") },
        { 62, QStringLiteral("No USB Stick Found!") },
        { 63, QStringLiteral("No Files Found !") },
        { 64, QStringLiteral("Sign On Required!") },
        { 65, QStringLiteral("EJ Write Error!") },
        { 66, QStringLiteral("EJ Read Error!") },
        { 67, QStringLiteral("Time Out First!") },
        { 68, QStringLiteral("Order too Big") },
        { 69, QStringLiteral("Article not on Stock!") },
        { 70, QStringLiteral("Select Keyboard Level!") },
        { 71, QStringLiteral("System Busy, Try Again") },
        { 72, QStringLiteral("Coupon File Full") },
        { 73, QStringLiteral("Report Journal Full") },
        { 74, QStringLiteral("Fiscal Printer Error") },
        { 75, QStringLiteral("Enter Lease Code") },
        { 129, QStringLiteral("the fiscal memory is full.") },
        { 130, QStringLiteral("incorrect FM record is detected (reading the record).") },
        { 131, QStringLiteral("No Fiscal Module is detected.") },
        { 132, QStringLiteral("a Daily Z-Report is requested to continue.") },
        { 133, QStringLiteral("incorrect FM record is detected (writing the record).") },
        { 134, QStringLiteral("no more free VAT# available.") },
        { 135, QStringLiteral("Fiscal Module is not cleared (starting of Initialization).") },
        { 136, QStringLiteral("department or plu assign with NO tax or more than 1 Tax.") },
        { 137, QStringLiteral("no more free space for Tax Rate changes available.") },
        { 138, QStringLiteral("no more free space for RAM Clear changes available.") },
        { 139,
          QStringLiteral("inputted Time to programming is earlier than the last Time saved in the Fiscal Module.") },
        { 140,
          QStringLiteral("inputted Date to programming is earlier than the last Date saved in the Fiscal Module.") },
        { 141, QStringLiteral("not yet used.") },
        { 142,
          QStringLiteral("tried to make a sale and department Option#1 “No Zero Sale allowed” is not set (depends on "
                         "the country specification).") },
        { 143, QStringLiteral("not more used.") },
        { 144,
          QStringLiteral("no valid sale operation is done before making the Daily Z-Report (depends on the country "
                         "specification).") },
        { 145,
          QStringLiteral(
              "no more free space for Printer Block Counter available (depends on the country specification).") },
        { 146,
          QStringLiteral(
              "tried to program Tax Rates with the same Percent Value (depends on the country specification).") },
        { 147,
          QStringLiteral(
              "tried to change the Fiscal Module with another one (depends on the country specification).") },
        { 148, QStringLiteral("Ram Memory corruption is detected.") },
        { 149, QStringLiteral("tried to make a sale with Total Sum = 0,00(depends on the country specification).") },
        { 150,
          QStringLiteral("tried to make a Dump Of Fiscal Memory Totals with invalid Range of Date or Z-counter "
                         "(depends on the country specification).") },
        { 151, QStringLiteral("special Open Day procedure") },
        { 152, QStringLiteral("no Daily Z report allowed if any open tables") },
        { 153, QStringLiteral("display error") },
        { 154, QStringLiteral("max. Number of Owner changes reached") },
        { 155, QStringLiteral("Zero Tax Rate not allowed to program") },
        { 156, QStringLiteral("wrong password for Programming Mode entered") },
        { 157, QStringLiteral("appear if more than 24 hours no Daily Z Report is done") },
        { 158, QStringLiteral("Printer disconnection") },
        { 159, QStringLiteral("Daily Z Report already done on same day (only 1 Z per day)") },
        { 160, QStringLiteral("Pre Programmed Tax Rate") },
        { 161, QStringLiteral("No Pre Programmed Euro Convert Date") },
        { 162, QStringLiteral("No ECR Type set (1 = Retail 2 = Restaurant)") },
        { 163, QStringLiteral("No saved fiscal sign in FM (Bitmaps)") },
        { 164, QStringLiteral("No saved fiscal sign in FM (Bitmaps)") },
        { 165, QStringLiteral("external EJ cannot write") },
        { 166, QStringLiteral("external EJ cannot read") },
        { 167, QStringLiteral("no Jumper when recover") },
        { 168, QStringLiteral("EJ no clear when init") },
        { 169, QStringLiteral("NOT_ALLOWED") },
        { 170, QStringLiteral("config used in FM system -> some settings like reports structures not ok") },
        { 171, QStringLiteral("with FM connected EJ is changes by another") },
        { 172, QStringLiteral("EJ is full") },
        { 173, QStringLiteral("EJ is not online (test DSR line)") },
        { 174, QStringLiteral("EJ near full (3 paper rols before full)") },
        { 175, QStringLiteral("not allowed (Non Fiscal Fode)") },
        { 176, QStringLiteral("Battery to low") }
    };
    for (const auto &text : texts)
        errorTexts.insert(text.first, text.second);
}

QUORION::~QUORION()
{
    stopThread();
}

void QUORION::read(QByteArray data)
{
    m_engine.read(data);
}

int QUORION::frameStart(const char *data, int size) const
{
    for (int i = 0; i < size; ++i) {
        if (data[i] != 0x10)
            continue;
        // A DLE at the end may start a frame with the next bytes.
        if (i + 1 == size || data[i + 1] == 0x02 || data[i + 1] == Nak)
            return i;
    }
    return -1;
}

FrameReader::Scan QUORION::scan(const char *data, int size, int &length) const
{
    if (size < 2)
        return More;
    if (data[1] == Nak) {
        // The printer's DLE NAK: the child tells it in its log.
        bisync->read(QByteArray(data, 2));
        return Garbage;
    }
    if (data[1] != 0x02)
        return Garbage;
    for (int i = 2; i + 1 < size; ++i) {
        if (data[i] != 0x10)
            continue;
        if (data[i + 1] == 0x10) {
            ++i;
        } else if (data[i + 1] == 0x03) {
            if (i + 3 >= size)
                return More;
            length = i + 4;
            return Whole;
        } else if (data[i + 1] == 0x02) {
            // A new frame starts: this one is cut off.
            return Garbage;
        }
    }
    return More;
}

bool QUORION::answers(const QByteArray &frame)
{
    m_classifying = true;
    bisync->read(frame);
    m_classifying = false;
    const QList<QByteArray> payloads = m_payloads;
    m_payloads.clear();
    for (const QByteArray &data : payloads) {
        const char first = data.isEmpty() ? char(0) : data.at(0);
        if (first == Ack || first == Eot || first == Nak) {
            m_ending = data;
            return true;
        }
        process(data);
    }
    return false;
}

void QUORION::payload(const QByteArray &data)
{
    if (m_classifying)
        m_payloads.append(data);
    else
        process(data);
}

void QUORION::write(QByteArray data)
{
    if (!data.isEmpty())
        countWrite(data);
    emit sent(data);
}

void QUORION::appendCommand(QByteArray data, ushort retry, ushort timeout)
{
    append(data, retry, timeout);
}

void QUORION::appendCommand(QByteArray data, ushort retry)
{
    append(data, retry, 2000);
}

void QUORION::append(const QByteArray &data, int retry, int timeout, char code)
{
    if (elsewhere([this, data, retry, timeout, code]() { append(data, retry, timeout, code); }))
        return;
    FiscalPrinterCommand command;
    command.timeout = quint16(timeout);
    command.retries = quint16(retry);
    command.code = quint32(uchar(code));
    command.data = data;
    QMutexLocker lock(&printerLock);
    commands.append(command);
}

void QUORION::ack()
{
    qCDebug(lcPrinter).noquote() << objectName() + QStringLiteral(" -> [ACK]");
    bisync->write(QByteArray(1, Ack));
}

void QUORION::rollCall()
{
    if (!waitingResponse()) {
        {
            QMutexLocker lock(&printerLock);
            if (commands.isEmpty())
                return;
            currentCommand = commands.takeFirst();
        }
        qCDebug(lcPrinter).noquote() << objectName() << "->" << currentCommand;
        setWaitingResponse(true);
        replyDeadline = Clock::now().addMSecs(currentCommand.timeout);
        attempts = 0;
        send();
        return;
    }
    // The engine repeats the frame or gives up once the deadline has passed.
    m_engine.poll();
}

void QUORION::send()
{
    m_framing = true;
    m_framed.clear();
    bisync->write(currentCommand.data);
    m_framing = false;
    RequestEngine::Request request;
    request.bytes = m_framed;
    request.reply = true;
    request.timeoutMs = currentCommand.timeout;
    request.resends = currentCommand.retries;
    m_engine.cancel();
    m_engine.send(request);
}

QString QUORION::keyPress(QString text)
{
    QString codes;
    for (const QChar c : qAsConst(text))
        codes += QLatin1Char(';') + QString::number(c.unicode() <= 0xFF ? int(c.unicode()) : 0);
    return codes;
}

QString QUORION::keyPress(int value)
{
    return keyPress(QString::number(value));
}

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
    for (const QChar c : qAsConst(text))
        codes += c == QLatin1Char('.') ? QStringLiteral(";29") : keyPress(QString(c));
    return codes;
}

QString QUORION::keyPress(double value)
{
    return keyPress(value, 2);
}

void QUORION::setVersion(int version)
{
    if (m_version == version)
        return;
    m_version = version;
    emit versionChanged(version);
}

void QUORION::decodeStatus(const QByteArray &data)
{
    const int n = data.size();
    const auto text = [&data](int from, int size) { return QString::fromUtf8(data.mid(from, size)); };
    const auto hex = [&data](int from, int size) { return QString::fromLatin1(data.mid(from, size).toHex()); };
    if (n < 2)
        return;
    defineStatus(1, QStringLiteral("Kod greske"), int(uchar(data.at(1))));
    if (n < 3)
        return;
    defineStatus(2, QStringLiteral("Stanje fiskalnog stampaca"), QString(QChar(uchar(data.at(2)))));
    const QStringList signedRows
        = { QStringLiteral("Status transakcije"), QStringLiteral("Izvrsena prodaja u tekucoj transakciji"),
            QStringLiteral("Stanje subtotal-a"), QStringLiteral("Rezim programiranja") };
    for (int i = 0; i < signedRows.size(); ++i) {
        if (n < 4 + i)
            return;
        defineStatus(3 + i, signedRows.at(i), int(qint8(data.at(3 + i))));
    }
    const QVector<QPair<QPair<int, int>, QPair<QString, bool>>> fields = {
        { { 7, 2 }, { QStringLiteral("ProgNumber"), true } },
        { { 9, 1 }, { QStringLiteral("Central Lock"), true } },
        { { 10, 1 }, { QStringLiteral("Flag za fiskalni status"), true } },
        { { 11, 4 }, { QStringLiteral("Broj racuna"), true } },
        { { 15, 1 }, { QStringLiteral("Nefiskalni rezim"), true } },
        { { 16, 2 }, { QStringLiteral("Tip Modela"), false } },
        { { 18, 17 }, { QStringLiteral("Broj uredjaja"), false } },
        { { 35, 11 }, { QStringLiteral("Datum"), false } },
        { { 46, 5 }, { QStringLiteral("Vrijeme"), false } },
    };
    for (const auto &f : fields) {
        const int from = f.first.first;
        const int size = f.first.second;
        if (n < from + size)
            return;
        defineStatus(from, f.second.first, f.second.second ? hex(from, size) : text(from, size));
    }
    if (n < 53)
        return;
    static const QStringList counters = {
        QStringLiteral("Credit Counter"),
        QStringLiteral("Invoice number"),
        QStringLiteral("Last Z Number"),
        QStringLiteral("Last CNF (non fisc.)"),
        QStringLiteral("Subtotal amount"),
        QStringLiteral("Number of items"),
        QStringLiteral("Taxable 1 Amount (BIG)"),
        QStringLiteral("Tax 1 Amount (IVAG)"),
        QStringLiteral("Taxable 2 Amount (BIR)"),
        QStringLiteral("Tax 2 Amount (IVAR)"),
        QStringLiteral("BIA"),
        QStringLiteral("IVAA"),
        QStringLiteral("EXEMPT (no taxable amount)"),
        QStringLiteral("Power fail flag"),
    };
    const QList<QByteArray> parts = data.mid(52).split('|');
    for (int k = 0; k < counters.size() && k < parts.size(); ++k) {
        const qlonglong value = parts.at(k).trimmed().toLongLong();
        defineStatus(50 + k, counters.at(k), value);
        if (k == 2) {
            lastZNumber = int(value);
            qCDebug(lcPrinter) << objectName() << "Last Z number" << lastZNumber;
        } else if (k == 6) {
            amount = value / 100.0;
        } else if (k >= 7 && k <= 9) {
            amount += value / 100.0;
        }
    }
}

void QUORION::process(QByteArray data)
{
    qCDebug(lcPrinter).noquote() << objectName() << "<- 0x " + data.toHex() + "\n" + QString::fromUtf8(data);
    emit received(data);
    clearStatusValues();
    emit statusChanged();
    if (data.isEmpty())
        return;
    switch (data.at(0)) {
    case Syn:
        qCDebug(lcPrinter).noquote() << objectName() << " <- [SYN]";
        return;
    case Eot:
        qCDebug(lcPrinter).noquote() << objectName() << " <- [EOT]";
        decodeBufferData();
        setWaitingResponse(false);
        return;
    case Nak:
        setLastError(tr(" <- [NAK] - fiskalni nije primio ispravan paket:"));
        cancelAll();
        return;
    case Ack:
        break;
    default:
        qCDebug(lcPrinter) << objectName() << "Append buffer data";
        bufferData.append(data).append('\n');
        ack();
        return;
    }
    decodeStatus(data);
    emit statusChanged();
    // A reply without the receipt number leaves the last one as it was.
    if (data.size() >= 15) {
        bool ok = false;
        const qulonglong number = data.mid(11, 4).toHex().toULongLong(&ok, 16);
        setLastReceiptId(ok && number <= 2147483647ULL ? int(number) : 0);
    }
    const int error = data.size() > 1 ? uchar(data.at(1)) : 0;
    setLastErrorCode(error);
    const QByteArray sent = currentCommand.data;
    if (error != 0) {
        if (sent.startsWith("U10000;"))
            itemProgrammed(field(sent, 1).toInt(), false);
        else if (sent == "CPX")
            qCCritical(lcPrinter) << objectName() << "Greska brisanja artikala";
        cancelAll();
        return;
    }
    if (sent.startsWith("F0")) {
        if (sent == "F0;3")
            qCInfo(lcPrinter).noquote() << objectName() << "Iznos poslednjeg fiskalnog racuna "
                                        << QString::number(amount, 'f', 2);
        const QString state = statusValues.value(2).toString();
        if (state == QLatin1String("N")) {
            qCWarning(lcPrinter) << objectName() << "zatvaram zaostali nefiskalni blok";
            closeTicket();
            QMutexLocker lock(&printerLock);
            prependLastCommand();
            m_closingLeftover = true;
        } else if (state == QLatin1String("O")) {
            qCWarning(lcPrinter) << objectName() << "storniram zaostali fiskalni racun";
            cancelReceipt();
            QMutexLocker lock(&printerLock);
            prependLastCommand();
        } else if (state == QLatin1String("R")) {
            qCDebug(lcPrinter) << objectName() << "Rezim fiskalnog 'R'";
        } else {
            qCCritical(lcPrinter) << objectName() << "Nepoznat status racuna" << state;
        }
    } else if (sent.startsWith("U10000;")) {
        itemProgrammed(field(sent, 1).toInt(), true);
        itemsMerged = false;
        bool last = false;
        {
            QMutexLocker lock(&printerLock);
            last = itemsToProgram.isEmpty();
        }
        if (last)
            mergeItems();
    } else if (sent == "F3;1;0") {
        lastZNumber += 1;
        fiscalClosure(amount, lastZNumber);
    } else if (sent == "F1;2") {
        if (m_closingLeftover) {
            // The block left open before this receipt: the receipt itself is still to print.
            m_closingLeftover = false;
            qCWarning(lcPrinter) << objectName() << "Zatvoren zaostali nefiskalni blok";
        } else {
            completeReceipt(true);
        }
    } else if (sent.startsWith("F2;2")) {
        // The last payment ends the receipt, also when other work (the customer display) waits behind it.
        bool last = true;
        {
            QMutexLocker lock(&printerLock);
            for (const FiscalPrinterCommand &command : qAsConst(commands))
                last = last && !command.data.startsWith("F2;2");
        }
        if (last)
            completeReceipt(true);
        else
            qCDebug(lcPrinter) << objectName() << "Ima jos placanja prije zakljucenja racuna";
    } else if (sent.startsWith("R")) {
        decodeBufferData();
    } else if (sent.startsWith("F1;6;2;")) {
        qCDebug(lcPrinter) << objectName() << "Izmijenjen tekst na displejy";
    } else if (sent.startsWith("F2;8;")) {
        qCDebug(lcPrinter) << objectName() << "Prijavljen operater";
    } else if (sent.startsWith("F1;7;")) {
        qCDebug(lcPrinter) << objectName() << "Odstampan barkod";
    } else if (sent.startsWith("U5;")) {
        qCDebug(lcPrinter) << objectName() << "Simulirano pritiskanje tastature";
    } else if (sent.startsWith("D10000;")) {
        if (!bufferData.isEmpty()) {
            decodeBufferData();
        } else {
            FPItem item;
            item.id = field(sent, 1).toInt();
            itemReceived(item);
        }
    } else if (sent == "F2;1;0") {
        qCDebug(lcPrinter) << objectName() << "Otvroren fiskalni blok";
    } else if (sent == "CPX") {
        qCInfo(lcPrinter) << objectName() << "Artikli su obrisani";
        QMutexLocker lock(&printerLock);
        verifiedItems.clear();
    } else if (sent == "CPM") {
        qCInfo(lcPrinter) << objectName() << "Artikli su spojeni";
        itemsMerged = true;
    } else {
        qCDebug(lcPrinter) << "Neobradjena komanda " << sent;
    }
    setWaitingResponse(false);
    emit fastRollCall();
}

void QUORION::decodeBufferData()
{
    qCDebug(lcPrinter) << objectName() << "Obrada prikupljenih podataka";
    const QByteArray sent = currentCommand.data;
    const QByteArray b = bufferData;
    bufferData.clear();
    if (sent.startsWith("PR")) {
        if (sent.startsWith(QByteArray("PR\x01\x04", 4))) {
            const int m = b.size();
            const int index = m > 5 ? int(qint8(b.at(5))) - 1 : -1;
            int hundredths = 0;
            for (int i = 0; i < 3; ++i) {
                if (33 + i < m)
                    hundredths += uchar(b.at(33 + i)) << (8 * i);
            }
            const double rate = hundredths / 100.0;
            qCDebug(lcPrinter) << objectName() << "Tax " << index << rate;
            QList<double> rates = taxModel->taxList();
            rates.insert(qBound(0, index, rates.size()), rate);
            taxModel->setTaxList(rates);
        } else if (sent.startsWith(QByteArray("PR\x01\xF4", 4))) {
            qCCritical(lcPrinter) << objectName() << "Procitaj artikal " << b;
        } else {
            qCCritical(lcPrinter) << objectName() << "Komanda programiranja " << b;
        }
    } else if (sent.startsWith("D10000;")) {
        const QList<QByteArray> parts = b.split(';');
        FPItem requested;
        requested.id = field(sent, 1).toInt();
        // An answer without the fields of an article counts as no article.
        if (parts.size() < 8) {
            itemReceived(requested);
            return;
        }
        FPItem item;
        item.id = parts.at(1).toInt();
        QByteArray name = parts.at(2).mid(1);
        const int nul = name.indexOf('\0');
        if (nul >= 0)
            name.truncate(nul);
        name.chop(1);
        item.name = QString::fromUtf8(name);
        item.taxGroup = parts.at(4).toInt() - 1;
        item.price = QByteArray(parts.at(7)).replace(',', '.').trimmed().toDouble();
        if (item.id == requested.id) {
            itemReceived(item);
            return;
        }
        if (item.id != 0)
            qCWarning(lcPrinter) << objectName() << "Izvrseno citanje jednog " << requested.id
                                 << "artikla stigao drugi..." << item;
        itemReceived(requested);
    } else if (sent.startsWith("RS")) {
        for (const QByteArray &line : b.split('\n')) {
            qCDebug(lcPrinter) << objectName() << "linija sistemskog izvjestaja " << line;
            if (!line.startsWith("1;1;1;1;1;"))
                continue;
            const QList<QByteArray> parts = line.split(';');
            if (parts.size() > 8) {
                amount = QByteArray(parts.at(8)).replace(',', '.').trimmed().toDouble();
                qCInfo(lcPrinter).noquote() << objectName() << "Promet " + QString::number(amount, 'f', 2);
                emit xReportCompleted(amount);
            } else {
                qCCritical(lcPrinter) << objectName() << "Nema dovoljno podataka za promet";
            }
        }
    } else if (sent.startsWith("RUz120001001")) {
        emit receivedKlen(QString::fromUtf8(b));
    } else {
        qCCritical(lcPrinter) << objectName() << "Nepoznato pitanje buffer data";
    }
}

void QUORION::test()
{
    append("F0", 1, 2000);
}

void QUORION::testExtended()
{
    append("F0;3", 1, 2000);
}

void QUORION::openDrawer()
{
    append("F2;11;6;1", 1, 2000);
}

void QUORION::openReceipt()
{
    append("F2;1;0", 1, 2000);
}

void QUORION::fullPayment()
{
    append("F2;2;", 0, 2000);
}

void QUORION::subtotal()
{
    append("F2;4", 0, 2000);
}

void QUORION::cancelReceipt()
{
    append("F2;5;4", 1, 2000);
}

void QUORION::paperFeed()
{
    append("F1;4", 0, 2000);
}

void QUORION::paperCut()
{
    append("F1;5", 1, 2000);
}

void QUORION::mergeItems()
{
    append("CPM", 0, 10000);
}

void QUORION::xReportInfo()
{
    testExtended();
    append("RSx0000001", 0, 10000);
}

void QUORION::zReport()
{
    xReportInfo();
    append("F3;1;0", 0, 10000);
}

void QUORION::xReport()
{
    xReportInfo();
    append("F3;1;1", 0, 5000);
}

void QUORION::sumReportByDate(QDateTime from, QDateTime to)
{
    append("F3;2;" + from.toString(QStringLiteral("yyMMdd;")).toLatin1()
               + to.toString(QStringLiteral("yyMMdd")).toLatin1(),
           0, 5000);
}

void QUORION::detailReportByDate(QDateTime from, QDateTime to)
{
    append("F3;5;" + from.toString(QStringLiteral("yyMMdd;")).toLatin1()
               + to.toString(QStringLiteral("yyMMdd")).toLatin1(),
           0, 5000);
}

void QUORION::sumReportByNumber(uint from, uint to)
{
    append("F3;3;" + QByteArray::number(from) + ';' + QByteArray::number(to), 0, 5000);
}

void QUORION::detailReportByNumber(uint from, uint to)
{
    append("F3;5;" + QByteArray::number(from) + ';' + QByteArray::number(to), 0, 5000);
}

void QUORION::printKlen(QDateTime from, QDateTime to)
{
    append("F3;5;" + from.toString(QStringLiteral("yyMMdd;")).toLatin1()
               + to.toString(QStringLiteral("yyMMdd")).toLatin1(),
           0, 2000);
}

void QUORION::readKlen(QDateTime from, QDateTime to)
{
    append("RUz120001001;" + from.toString(QStringLiteral("ddMMyy;")).toLatin1()
               + to.toString(QStringLiteral("ddMMyy;0;0")).toLatin1(),
           1, 2000, 'F');
}

void QUORION::writeKlenCommand(QString command)
{
    append(command.toUtf8(), 0, 2000);
}

void QUORION::deposit(double value)
{
    const QString hundredths = QString::number(std::fabs(value), 'f', 2).remove(QLatin1Char('.'));
    append("U5;1" + keyPress(hundredths).toLatin1() + (value >= 0 ? ";902" : ";901"), 0, 2000);
}

void QUORION::setDateTime()
{
    const QDateTime now = Clock::now();
    append("U5;1;9" + keyPress(now.toString(QStringLiteral("ddMMyyyy"))).toLatin1() + ";9"
               + keyPress(now.toString(QStringLiteral("hhmm"))).toLatin1() + ";8",
           1, 2000);
}

void QUORION::setItem(FPItem fpitem)
{
    append("U10000;" + QByteArray::number(fpitem.id) + ';' + quoted(fpitem.name) + ";;"
               + QByteArray::number(fpitem.taxGroup + 1) + ";;;" + comma(fpitem.price),
           0, 10000);
}

void QUORION::getItem(uint id)
{
    if (elsewhere([this, id]() { getItem(id); }))
        return;
    if (!itemsMerged)
        mergeItems();
    append("D10000;" + QByteArray::number(id), 1, 2000);
}

void QUORION::deleteAllItems()
{
    qCWarning(lcPrinter) << objectName() << "Pokrenuto brisanje artikala";
    {
        QMutexLocker lock(&printerLock);
        verifiedItems.clear();
    }
    append("CPX", 0, 10000);
}

void QUORION::registerSale(int item, double quantity, double price, double discountPrice, double discountPercent)
{
    Q_UNUSED(discountPercent)
    if (item == 0)
        return;
    append("U5;1" + keyPress(quantity, 3).toLatin1() + ";2" + keyPress(item).toLatin1() + ";10000", 0, 2000);
    if (discountPrice == 0)
        return;
    const double base = quantity * price;
    if (base == 0) {
        qCWarning(lcPrinter) << objectName() << "Popust na stavku bez iznosa nije poslat" << item;
        return;
    }
    const QByteArray percent
        = QByteArray::number(std::fabs(discountPrice) / base * 100, 'f', 2).replace(".", QByteArray());
    const QByteArray kind
        = discountPrice > 0 ? "1;" + quoted(QStringLiteral("Popust")) : "2;" + quoted(QStringLiteral("Dodatak"));
    append("F2;6;;" + kind + ';' + percent + ";;46", 0, 2000);
}

void QUORION::registerPayment(double received, int type)
{
    static const QMap<int, int> kinds = { { 0, 1 }, { 1, 5 }, { 2, 2 }, { 3, 3 }, { 4, 4 } };
    append("F2;2;" + (received > 0 ? comma(received) : QByteArray()) + ';' + QByteArray::number(kinds.value(type, 0)),
           0, 10000);
}

void QUORION::closeReceipt() { }

void QUORION::openTicket()
{
    FiscalPrinter::openTicket();
    append("F1;1", 1, 2000);
}

void QUORION::printTicketText(QString text)
{
    FiscalPrinter::printTicketText(text);
    append("F1;3;" + quoted(text), 0, 2000);
}

void QUORION::closeTicket()
{
    FiscalPrinter::closeTicket();
    append("F1;2", 1, 2000);
}

void QUORION::setUser(FPUser user)
{
    append("F2;8;" + QByteArray::number((user.id & 7) + 1) + ";;" + quoted(user.name), 1, 2000);
}

void QUORION::printBarCode(QString code)
{
    append("F1;7;" + code.rightJustified(13, QLatin1Char('0')).toUtf8() + ";3456", 1, 2000);
}

void QUORION::displayLine(QString text, int line)
{
    append("F1;6;2;" + QByteArray(line == 0 ? "1" : "2") + ';' + quoted(text.left(displaySize())), 1, 2000);
}

void QUORION::displayFPSale(FPSale sale, double total)
{
    Q_UNUSED(total)
    displayLine(QString::number(sale.total(), 'f', 2).rightJustified(displaySize(), QLatin1Char(' '), true), 0);
    displayLine(sale.name.left(displaySize()), 1);
}

void QUORION::clearDisplay()
{
    displayLine(QString(), 0);
    displayLine(QString(), 1);
}

void QUORION::getTaxRate(int index)
{
    QByteArray data("PR\x01\x04\x01", 5);
    data.append(char(index + 1));
    data.append('\x01');
    append(data, 1, 2000);
}

void QUORION::getTaxRates()
{
    if (elsewhere([this]() { getTaxRates(); }))
        return;
    taxModel->setTaxList({});
    for (int index = 0; index < 8; ++index)
        getTaxRate(index);
}

void QUORION::lastReceiptCopy()
{
    setLastError(tr("Funkcija za štampanje duplikata računa ne postoji za ovaj fiskalni štampač"));
}

void QUORION::loadReceipt(FPReceipt *receipt)
{
    if (!receipt)
        return;
    test();
    setUser(receipt->user);
    printBarCode(QString::number(receipt->id));
    openReceipt();
    for (const FPSale &sale : qAsConst(receipt->sales))
        registerFPSale(sale);
    QMap<int, double> sums;
    double change = 0;
    for (const FPPayment &payment : qAsConst(receipt->payments)) {
        sums[payment.type] += payment.received;
        change += payment.change;
    }
    // Highest kind first; the last one takes the rest of the receipt unless change is given.
    for (auto it = sums.constEnd(); it != sums.constBegin();) {
        --it;
        const bool lastOne = it == sums.constBegin();
        registerPayment(lastOne && change == 0 ? 0 : it.value(), it.key());
    }
}

QPrintFM::QPrintFM(QObject *parent)
    : QUORION(parent)
{
    setPrintBarCode(1);
    setItemSize(42);
    setTextSize(42);
    setDisplaySize(16);
    setItemCount(99999);
}

QPrintFM::~QPrintFM()
{
    stopThread();
}

CR21::CR21(QObject *parent)
    : QUORION(parent)
{
    setPrintBarCode(1);
    setItemSize(24);
    setTextSize(24);
    setDisplaySize(12);
    setItemCount(99999);
}

CR21::~CR21()
{
    stopThread();
}
