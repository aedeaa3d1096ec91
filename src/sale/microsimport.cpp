/*
 * Serves a request protocol in which a check arrives piece by piece and is printed as one fiscal
 * receipt. read picks the handler by the opcode byte, and each handler walks the tagged items of
 * its request and answers. The header empties the shared m_receipt, details add sales and
 * payments, the summary may add a charge, and the trailer checks the result and hands it over, so
 * the requests have to come in that order. Printing ends later: m_state is 0 while no outcome is
 * known, 1 after a print and -1 after a failure or refusal, and a 'G' request reads it.
 */
#include "microsimport.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/payment.h"
#include "sale/receipt.h"
#include "sale/receiptitem.h"
#include "sale/receiptpaymentsmodel.h"
#include "sale/salelog.h"

#include <cmath>

namespace {

// These texts become the last error and travel in the answer to a refused trailer.
const QString noPrinter = QStringLiteral("Nije dodijeljen fiskalni stampac");
const QString interfaceBusy = QStringLiteral("Interfejs je zauzet");
const QString unknownPayment = QStringLiteral("Nepoznata vrsta placanja");
// The whole answer must fit its length byte.
constexpr int maxMessage = 255;

// The values of byte 3 of a request. They are repeated in the answers, except for Init, whose
// answer is a single byte.
enum Opcode : quint8 { Init = 1, Header = 3, Detail = 4, Summary = 5, Trailer = 6 };

// Numbers travel as text, not as binary: the bytes "0012" give 12. Text that is no number gives 0.
int integerOf(const QByteArray &value)
{
    return MicrosImport::text(value).trimmed().toInt();
}

// The decimal sign is a point; text that does not parse, infinity and NaN give 0.
double numberOf(const QByteArray &value)
{
    bool ok = false;
    const double number = MicrosImport::text(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

QByteArray hex(const QByteArray &bytes)
{
    return bytes.toHex(' ');
}

} // namespace

MicrosImport::MicrosImport(QObject *parent)
    : FiscalImport(parent)
{
}

// Byte 0 belongs to the frame, then come items of one tag byte, one length byte and the value. In
// 'x' 01 01 03 04 02 '1' '2' the first item is tag 1 with the value 3, the second starts at index
// 4 and is tag 4 with "12". A length past the end yields the bytes that are there, and a lone last
// byte is ignored.
QList<MicrosItem> MicrosImport::items(const QByteArray &frame)
{
    QList<MicrosItem> found;
    int at = 1;
    while (at + 1 < frame.size()) {
        MicrosItem item;
        item.tag = quint8(frame.at(at));
        // Through quint8 because char may be signed: a length of 200 would otherwise read as -56
        // and the index would run backwards.
        const int length = quint8(frame.at(at + 1));
        item.value = frame.mid(at + 2, length);
        found.append(item);
        at += 2 + length;
        // The item with tag 0 is already in the list when the loop ends, so callers see it and log
        // it as unknown.
        if (item.tag == 0)
            break;
    }
    return found;
}

// The text ends at the first zero byte, even when the item's length goes on.
QString MicrosImport::text(const QByteArray &value)
{
    const int zero = value.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? value : value.left(zero));
}

// Cuts between characters, never inside one. If a two-byte character occupies bytes 254 and 255,
// byte 255 is a continuation byte, so end steps back to 254 and the whole character is dropped. If
// byte 255 starts a character, all 255 bytes before it stay.
QByteArray MicrosImport::messageBytes(const QString &message)
{
    QByteArray bytes = message.toUtf8();
    if (bytes.size() <= maxMessage)
        return bytes;
    int end = maxMessage;
    // Back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

// Builds the same layout that items reads: the finished flag, item 1 with the opcode, item 2 with
// 1 for success or 2 for failure, and on failure item 3 with the message. A refused trailer with
// the message "abc" is '1' 01 01 06 02 01 02 03 03 'a' 'b' 'c'.
QByteArray MicrosImport::response(char opcode, bool success, char finished, const QString &message)
{
    QByteArray frame;
    frame.append(finished);
    frame.append(char(0x01)).append(char(0x01)).append(opcode);
    frame.append(char(0x02)).append(char(0x01)).append(success ? char(0x01) : char(0x02));
    if (!success && !message.isEmpty()) {
        const QByteArray bytes = messageBytes(message);
        frame.append(char(0x03)).append(char(bytes.size())).append(bytes);
    }
    return frame;
}

// The message is taken from the last error, so a caller reporting a failure must set that first.
// On success response leaves it out.
void MicrosImport::writeResponse(char opcode, bool success, char finished)
{
    const QByteArray frame = response(opcode, success, finished, lastError());
    qCDebug(lcSale) << objectName() << "Odgovor" << hex(frame);
    write(frame);
}

// Each call is handled as one complete request; no bytes are kept for the next call.
void MicrosImport::read(QByteArray data)
{
    qCDebug(lcSale) << "Zahtjev " << hex(data);
    // The opcode is byte 3: a shorter chunk is no request.
    if (data.size() < 4) {
        qCWarning(lcSale) << objectName() << "Prekratak upit" << hex(data);
        return;
    }
    const char opcode = data.at(3);
    // A question about the outcome, answered before the dispatch so that it leaves the receipt
    // alone. The flag '1' says the check is finished, printed or failed; '0' says to ask again.
    if (data.at(0) == 'G') {
        if (m_state == 1)
            writeResponse(opcode, true, '1');
        else if (m_state == -1)
            writeResponse(opcode, false, '1');
        else
            writeResponse(opcode, true, '0');
        return;
    }
    switch (quint8(opcode)) {
    case Init:
        initRequest(data);
        break;
    case Header:
        headerRequest(data);
        break;
    case Detail:
        detailRequest(data);
        break;
    case Summary:
        summaryRequest(data);
        break;
    case Trailer:
        trailerRequest(data);
        break;
    // An unknown opcode is logged and gets no answer.
    default:
        qCWarning(lcSale) << objectName() << "Nepoznat upit " << int(quint8(opcode));
    }
}

// An unknown tag does not end a request: the items after it are still read.
void MicrosImport::unknownItem(const MicrosItem &item)
{
    qCWarning(lcSale) << objectName() << "NEPOZNATA KOMANDA" << int(item.tag) << item.value.size() << hex(item.value);
}

// Touches neither the receipt nor m_state. The answer is the bare flag byte without items.
void MicrosImport::initRequest(QByteArray data)
{
    for (const MicrosItem &item : items(data)) {
        if (item.tag == 0x01)
            qCDebug(lcSale) << objectName() << "Opcode" << hex(item.value);
        else
            unknownItem(item);
    }
    const QByteArray answer(1, '1');
    qCDebug(lcSale) << objectName() << "Odgovor" << hex(answer);
    write(answer);
}

void MicrosImport::headerRequest(QByteArray data)
{
    // Details only add to the receipt, so the lines of the previous check must go before the new
    // ones arrive.
    m_receipt->clear();
    // Without this a 'G' request would report the outcome of the previous check for the new one.
    m_state = 0;
    for (const MicrosItem &item : items(data)) {
        const quint8 tag = item.tag;
        const QString value = text(item.value);
        if (tag == 0x01) {
            qCDebug(lcSale) << objectName() << "Opcode" << hex(item.value);
        } else if (tag == 0x04) {
            m_receipt->documentId = quint32(integerOf(item.value));
            qCDebug(lcSale) << objectName() << "Broj racuna: " << m_receipt->documentId;
        } else if (tag == 0x05) {
            qCDebug(lcSale) << objectName() << "Broj Gostiju: " << value;
        } else if (tag == 0x06) {
            qCDebug(lcSale) << objectName() << "Zaposleni (kreirao): " << value;
        } else if (tag == 0x07) {
            // One value serves as both name and number: "12" gives the text "12" and the id 12,
            // while a value with letters gives the id 0.
            m_receipt->operatorText1 = value;
            m_receipt->operatorId = integerOf(item.value);
            qCDebug(lcSale) << objectName() << "Zaposleni (zakljucio): " << value;
        } else if (tag == 0x08) {
            qCDebug(lcSale) << objectName() << "Datum/vrijeme: " << value.trimmed().toLongLong();
        } else if (tag >= 0x31 && tag <= 0x3C) {
            // Subtracting 0x30 numbers the header lines from 1 to 12.
            qCDebug(lcSale) << objectName() << "Header linija: " << tag - 0x30 << value;
        } else if (tag == 0x3D) {
            qCDebug(lcSale) << objectName() << "Broj stola: " << value;
        } else if (tag == 0x3E) {
            qCDebug(lcSale) << objectName() << "Broj grupe (za stolom): " << value;
        } else if (tag == 0x3F) {
            qCDebug(lcSale) << objectName() << "Guest Check ID: " << value;
        } else if (tag == 0x40) {
            qCDebug(lcSale) << objectName() << "Centar prihoda: " << value;
        } else if (tag == 0x41) {
            qCDebug(lcSale) << objectName() << "Stampaj popust nakon subtotal-a: " << hex(item.value);
        } else if (tag == 0x42) {
            qCDebug(lcSale) << objectName() << "Stampaj udruzen porez: " << hex(item.value);
        } else if (tag == 0x43) {
            qCDebug(lcSale) << objectName() << "Stampaj ZERO porez: " << hex(item.value);
        } else if (tag == 0x44) {
            qCDebug(lcSale) << objectName() << "Stampaj NET porez: " << hex(item.value);
        } else if (tag == 0x45) {
            qCDebug(lcSale) << objectName() << "Stampaj porez prije subtotal-a: " << hex(item.value);
        } else {
            unknownItem(item);
        }
    }
    writeResponse(char(Header), true);
}

// A sale line and a payment are filled side by side, and the detail type decides at the end which
// of them is used. The type item 0x50 has to come before 0x51, because the number is looked up as
// a payment kind only when type is already 4.
void MicrosImport::detailRequest(QByteArray data)
{
    ReceiptItem line;
    Payment payment;
    int type = 0;
    for (const MicrosItem &item : items(data)) {
        const quint8 tag = item.tag;
        const QString value = text(item.value);
        if (tag == 0x01) {
            qCDebug(lcSale) << objectName() << "Opcode" << hex(item.value);
        } else if (tag == 0x50) {
            // An empty value gives type 0, which adds nothing to the receipt.
            type = item.value.isEmpty() ? 0 : int(qint8(item.value.at(0)));
            qCDebug(lcSale) << objectName() << "Vrsta detalja:" << type;
        } else if (tag == 0x51) {
            bool isNumber = false;
            const int number = value.trimmed().toInt(&isNumber);
            line.itemId = quint32(number);
            if (type == 4) {
                // The map translates the sender's number and an unmapped number stands for itself:
                // with 7 mapped to 1, 7 gives 1 and an unmapped 2 gives 2. Text that is no number
                // arrives as 0 and, unless 0 is mapped, becomes -1, which lies outside the fiscal
                // kinds.
                const int kind = m_paymentMap.value(number, isNumber ? number : -1);
                // A kind outside the fiscal kinds stays without a type, so the trailer refuses the check.
                if (kind >= PaymentType::CASH && kind <= PaymentType::TRANSFER)
                    payment.paymentType = PaymentTypeModel::instance()->defaultPayment(PaymentType::FiscalType(kind));
                else
                    qCWarning(lcSale).noquote() << objectName() << unknownPayment << value;
            }
            qCDebug(lcSale) << objectName() << "Detail order number:" << value;
        } else if (tag == 0x52) {
            line.setName(value);
            qCDebug(lcSale) << objectName() << "Detail Name:" << value;
        } else if (tag == 0x53) {
            qCDebug(lcSale) << objectName() << "Detail status:" << value;
        } else if (tag == 0x54) {
            line.setQuantity(numberOf(item.value));
            qCDebug(lcSale) << objectName() << "Kolicina:" << value;
        } else if (tag == 0x55) {
            line.setPrice(numberOf(item.value));
            qCDebug(lcSale) << objectName() << "Cijena:" << value;
        } else if (tag == 0x56) {
            // Only a payment uses this total; a sale line takes its value from price and quantity.
            payment.setAmount(numberOf(item.value));
            qCDebug(lcSale) << objectName() << "Ukupno:" << value;
        } else if (tag == 0x57) {
            qCDebug(lcSale) << objectName() << "Procenat:" << hex(item.value);
        } else if (tag == 0x58) {
            qCDebug(lcSale) << objectName() << "Type Definition:" << hex(item.value);
        } else if (tag == 0x59) {
            qCDebug(lcSale) << objectName() << "major group:" << hex(item.value);
        } else if (tag == 0x5A) {
            qCDebug(lcSale) << objectName() << "family group:" << hex(item.value);
        } else if (tag == 0x5B) {
            qCDebug(lcSale) << objectName() << "Sales itemizer number:" << hex(item.value);
        } else if (tag == 0x5C) {
            qCDebug(lcSale) << objectName() << "Tmed posts as credit:" << hex(item.value);
        } else if (tag >= 0x71 && tag <= 0x78) {
            // The tag itself carries the tax group, from 0 for 0x71 to 7 for 0x78, and the amount
            // in the value is only logged. If a detail has several of these tags, the last one
            // wins.
            line.taxGroup = qint8(tag - 0x71);
            qCDebug(lcSale) << objectName() << "tax amount:" << value;
        } else if (tag >= 0x79 && tag <= 0x80) {
            qCDebug(lcSale) << objectName() << "taxable amount:" << tag - 0x78 << value;
        } else {
            unknownItem(item);
        }
    }
    // Types 2, 3 and 5 are accepted without adding anything. The answer is success in every case;
    // a payment of unknown kind is refused at the trailer.
    if (type == 1)
        m_receipt->append(line);
    else if (type == 4)
        m_receipt->payments()->appendSeparate(payment);
    else if (type < 1 || type > 5)
        qCDebug(lcSale) << objectName() << "Nepoznata vrsta detalja" << type;
    writeResponse(char(Detail), true);
}

// The totals sent here are logged and not compared with the receipt; only tag 0x8B can change it.
void MicrosImport::summaryRequest(QByteArray data)
{
    for (const MicrosItem &item : items(data)) {
        const quint8 tag = item.tag;
        const QString value = text(item.value);
        if (tag == 0x01) {
            qCDebug(lcSale) << objectName() << "Opcode" << hex(item.value);
        } else if (tag >= 0x71 && tag <= 0x78) {
            qCDebug(lcSale) << objectName() << "tax amount:" << tag - 0x70 << value;
        } else if (tag >= 0x79 && tag <= 0x80) {
            qCDebug(lcSale) << objectName() << "taxable amount:" << tag - 0x78 << value;
        } else if (tag >= 0x81 && tag <= 0x88) {
            qCDebug(lcSale) << objectName() << "sales itemizer:" << tag - 0x80 << value;
        } else if (tag == 0x89) {
            qCDebug(lcSale) << objectName() << "discount total:" << value;
        } else if (tag == 0x8A) {
            qCDebug(lcSale) << objectName() << "item discount total:" << value;
        } else if (tag == 0x8B) {
            ReceiptItem charge;
            charge.clear();
            charge.setName(QStringLiteral("Auto Servise Charge"));
            charge.itemId = 0;
            charge.setPrice(0);
            charge.setQuantity(1);
            // Set after price and quantity, because those setters recompute the discounts. The
            // line itself is worth 0, and the charge sits in the discount amount alone.
            charge.discountAmount = numberOf(item.value);
            qCDebug(lcSale) << objectName() << charge.name() << charge.discountAmount;
            // Item 0 appends without merging and counts in no total.
            if (charge.discount() > 0)
                m_receipt->append(charge);
        } else {
            unknownItem(item);
        }
    }
    writeResponse(char(Summary), true);
}

// Nothing is printed until the checks below have passed, in this order: no receipt in progress, a
// printer assigned, a type for each payment. Each refusal sets the last error before it answers,
// since the answer carries that text.
void MicrosImport::trailerRequest(QByteArray data)
{
    for (const MicrosItem &item : items(data)) {
        const quint8 tag = item.tag;
        if (tag == 0x01)
            qCDebug(lcSale) << objectName() << "Opcode" << hex(item.value);
        else if (tag == 0x04)
            qCDebug(lcSale) << objectName() << "Guest check number" << integerOf(item.value);
        else if (tag >= 0x91 && tag <= 0x9C)
            qCDebug(lcSale) << objectName() << "trailer line:" << tag - 0x90 << text(item.value);
        else
            unknownItem(item);
    }
    // A receipt already handed over stays as it is until its outcome.
    if (busy() || waiting()) {
        // m_state is left alone here: it belongs to the receipt in progress, whose outcome will
        // still set it.
        setLastError(interfaceBusy);
        writeResponse(char(Trailer), false, '1');
        return;
    }
    if (!m_printer) {
        setLastError(noPrinter);
        // Keeps the refusal, so that a later 'G' request gets the same failure and not an endless
        // '0'.
        m_state = -1;
        writeResponse(char(Trailer), false, '1');
        return;
    }
    // A tender without a payment type would be printed as cash.
    for (const Payment &payment : m_receipt->payments()->payments()) {
        if (!payment.paymentType) {
            setLastError(unknownPayment);
            m_state = -1;
            writeResponse(char(Trailer), false, '1');
            return;
        }
    }
    qCDebug(lcSale) << objectName() << "Racun je ucitan saljem na stampu";
    // The acceptance goes out before the printing starts, with '0' because the outcome is still
    // open; the sender fetches that with 'G'.
    writeResponse(char(Trailer), true, '0');
    handOver();
}

// Sends nothing by itself; the next 'G' request picks up the result.
void MicrosImport::receiptCompleted()
{
    m_state = 1;
}

void MicrosImport::receiptFailed()
{
    // The printer's own error text becomes the message of the next 'G' answer. Without a printer
    // the earlier error text stays.
    if (m_printer)
        setLastError(m_printer->property("lastError").toString());
    m_state = -1;
}
