/*
 * Turns one request of a hotel system into a receipt and writes back an XML answer. read() cuts
 * the XML out of the request, parse() splits it into records, and each record becomes a sale line
 * or a payment on the shared m_receipt before the sums are compared and the receipt is handed
 * over. Each refusal goes through refuse() and receiptFailed(), and a success ends in
 * receiptCompleted(); both write the HTTP answer through writeHtml(). The receipt must not be
 * touched while an earlier one is still under way, so read() tests that before it clears anything.
 */
#include "fidelioimport.h"
#include "core/clock.h"
#include "core/money.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/payment.h"
#include "sale/receipt.h"
#include "sale/receiptitem.h"
#include "sale/receiptpaymentsmodel.h"
#include "sale/salelog.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Matched byte for byte; whatever precedes it, such as HTTP headers or an XML declaration, is cut
// off by read().
const QByteArray rootTag = QByteArrayLiteral("<FidelioFiscal>");
const QString noPrinter = QStringLiteral("Nije dodijeljen fiskalni stampac");

// A missing, empty or unreadable field gives 0. A record without CDT therefore has kind 0 and is
// refused as unknown.
int integerOf(const FidelioRecord &record, const QString &name)
{
    return record.fields.value(name).trimmed().toInt();
}

double numberOf(const FidelioRecord &record, const QString &name)
{
    bool ok = false;
    const double value = record.fields.value(name).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Six significant digits without trailing zeros: 12.50 becomes "12.5" and 1234567 becomes
// "1.23457e+06".
QString general(double value)
{
    return QString::number(value, 'g', 6);
}

QString xmlEscaped(QString text)
{
    // The ampersand has to go first; done last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

} // namespace

FidelioImport::FidelioImport(QObject *parent)
    : FiscalImport(parent)
{
}

// Walks the document with three stacks that grow and shrink together, one entry for each open
// element. Text is credited to the top entry: to its record's full text and, if it fills a field,
// to that field as well.
FidelioRequest FidelioImport::parse(const QByteArray &document)
{
    FidelioRequest request;
    QXmlStreamReader xml(document);
    QStringList open;
    // Index of the record each open element belongs to (-1 outside records), and the field it fills.
    QList<int> owners;
    QList<QString> fieldOf;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            // An element starts with its parent's record and field, so text nested deeper inside a
            // field is still added to that field.
            int owner = owners.isEmpty() ? -1 : owners.last();
            QString field = fieldOf.isEmpty() ? QString() : fieldOf.last();
            // The root is never a record, even if it has that name. A record inside another starts
            // a new one, and the outer one goes on when the inner closes, because its index is
            // still on the stack.
            if (name == QLatin1String("record") && !open.isEmpty()) {
                request.records.append(FidelioRecord());
                owner = request.records.size() - 1;
                field.clear();
            } else if (!open.isEmpty() && open.last() == QLatin1String("record") && owner >= 0) {
                // A direct child of a record: its first element of a name is the one read.
                field = request.records[owner].fields.contains(name) ? QString() : name;
                // The name is entered with an empty text at once, so an empty element counts as
                // the first of its name. After an empty QTY, a second QTY holding 2 adds only to
                // the record's text and the field stays empty.
                if (!field.isEmpty())
                    request.records[owner].fields.insert(name, QString());
            }
            open.append(name);
            owners.append(owner);
            fieldOf.append(field);
        } else if (token == QXmlStreamReader::EndElement) {
            if (!open.isEmpty()) {
                open.removeLast();
                owners.removeLast();
                fieldOf.removeLast();
            }
        } else if (token == QXmlStreamReader::Characters && !owners.isEmpty() && owners.last() >= 0) {
            FidelioRecord &record = request.records[owners.last()];
            const QString text = xml.text().toString();
            record.text += text;
            // Appended, not assigned: the reader can deliver an element's text in several pieces,
            // for instance around a nested element.
            if (!fieldOf.last().isEmpty())
                record.fields[fieldOf.last()] += text;
        }
    }
    // A parser error also ends the loop. Records read up to that point are dropped, so half a
    // request never becomes a receipt.
    if (xml.hasError()) {
        request.ok = false;
        request.line = xml.lineNumber();
        request.column = xml.columnNumber();
        request.error = xml.errorString();
        request.records.clear();
    }
    return request;
}

// The letter "č" is the bytes C4 8D in UTF-8. Encoded twice, it arrives as the two characters
// U+00C4 and U+008D; as Latin-1 they are C4 8D again, which reads as "č". Plain ASCII passes
// unchanged.
QString FidelioImport::decodeName(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

QByteArray FidelioImport::successBody(const QDateTime &moment)
{
    // Without an AM/PM mark in the format, "hh" is the 24-hour clock, so 14:07:09 ends the number
    // in 140709.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><FidelioFiscal><response><status>OK</status>"
                             "<fiscalNumber>")
        + moment.toString(QStringLiteral("yyMMddhhmmss")).toUtf8()
        + QByteArrayLiteral("</fiscalNumber></response></FidelioFiscal>");
}

// The message can quote text from the request, such as an unknown CDT, hence the escaping.
QByteArray FidelioImport::failureBody(const QString &message)
{
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><FidelioFiscal><response><status>Greska</status>"
               "<errorMessage>")
        + xmlEscaped(message).toUtf8()
        + QByteArrayLiteral("</errorMessage><fiscalNumber></fiscalNumber></response></FidelioFiscal>");
}

// The length counts the bytes of the encoded body, not characters: a "č" counts as 2. Refusals
// also travel under 200 OK, and the XML status tells them apart.
QByteArray FidelioImport::httpAnswer(const QByteArray &body)
{
    return QByteArrayLiteral("HTTP/1.1 200 OK\r\n")
        + QByteArrayLiteral("Content-Disposition: attachment; filename=response.xml;\r\n")
        + QByteArrayLiteral("Content-Length: ") + QByteArray::number(body.size())
        + QByteArrayLiteral("\r\nKeep-Alive: timeout=5, max=100\r\n")
        + QByteArrayLiteral("Content-Type: application/xml\r\n\r\n") + body;
}

// The text passes through lastError, where receiptFailed() picks it up, answers with it and clears
// it.
void FidelioImport::refuse(const QString &message)
{
    setLastError(message);
    receiptFailed();
}

void FidelioImport::read(QByteArray data)
{
    qCDebug(lcSale) << objectName() << data;
    const int start = data.indexOf(rootTag);
    // Without the root tag no answer is written; the request is only logged.
    if (start < 0) {
        qCWarning(lcSale) << objectName() << "Request empty";
        return;
    }
    data.remove(0, start);
    // A receipt already handed over stays as it is until its outcome.
    if (busy() || waiting()) {
        refuse(QStringLiteral("Interfejs je zauzet..."));
        return;
    }
    const FidelioRequest request = parse(data);
    if (!request.ok) {
        refuse(QStringLiteral("Neispravan XML dokument, Red: %1, Kolona: %2, Greska: %3")
                   .arg(request.line)
                   .arg(request.column)
                   .arg(request.error));
        return;
    }

    // The same receipt object serves every request. A refusal further down can leave it partly
    // filled, and this clearing is what keeps those lines out of the next one.
    m_receipt->clear();
    m_receipt->operatorId = 1;
    m_receipt->operatorText1 = QStringLiteral("fidelio");
    m_receipt->operatorText3 = QStringLiteral("Fidelio");

    for (const FidelioRecord &record : request.records) {
        const int kind = integerOf(record, QStringLiteral("CDT"));
        if (kind == 1) {
            ReceiptItem line;
            line.itemId = quint32(integerOf(record, QStringLiteral("ZDCO_ID")));
            line.setName(decodeName(record.fields.value(QStringLiteral("DDESC"))));
            line.taxGroup = qint8(integerOf(record, QStringLiteral("TAX_ID")));
            line.setPrice(numberOf(record, QStringLiteral("UNIT")));
            line.setQuantity(numberOf(record, QStringLiteral("QTY")));
            line.discountPercent = 0;
            // Only this line is left out and the request goes on. An unreadable UNIT lands here
            // too, because numberOf() makes it 0.
            if (line.price() <= 0) {
                qCCritical(lcSale) << objectName() << "Pronadjen artikal sa cijenom <= 0" << record.text;
                continue;
            }
            m_receipt->append(line);
        } else if (kind == 5) {
            const QString codeText = record.fields.value(QStringLiteral("ZDCO_ID"));
            const int code = integerOf(record, QStringLiteral("ZDCO_ID"));
            int fiscalKind = code;
            // A mapped code takes its mapped kind, even a negative code; an unmapped one stands
            // for itself unless negative. With 7 mapped to 2, code 7 gives 2, while an unmapped 3
            // stays 3.
            if (m_paymentMap.contains(code))
                fiscalKind = m_paymentMap.value(code);
            else if (code < 0) {
                refuse(QStringLiteral("Nepoznata vrsta placanja ") + codeText);
                return;
            }
            Payment payment;
            payment.setAmount(numberOf(record, QStringLiteral("PAY")));
            payment.paymentType = PaymentTypeModel::instance()->defaultPayment(PaymentType::FiscalType(fiscalKind));
            // Never a payment without a type.
            if (!payment.paymentType) {
                refuse(QStringLiteral("Nepoznata vrsta placanja ") + codeText);
                return;
            }
            m_receipt->payments()->appendSeparate(payment);
        } else {
            // One record of another kind refuses the whole request, whatever was already added to
            // the receipt.
            refuse(QStringLiteral("Nepoznata vrsta zapisa CDT = ") + record.fields.value(QStringLiteral("CDT")));
            return;
        }
    }

    // Tested only after the records, so an error in the request is reported ahead of a missing
    // printer.
    if (!m_printer) {
        refuse(noPrinter);
        return;
    }
    const double total = m_receipt->totalSum();
    const double paid = m_receipt->paymentSum();
    const double shortBy = Money::importCents(total - paid);
    // Underpayment refuses the receipt, while overpayment below is only logged and the receipt
    // goes on.
    if (shortBy >= 1) {
        refuse(QStringLiteral("Nedovoljan iznos placanja %1 za racun od %2").arg(general(paid), general(total)));
        return;
    }
    if (shortBy < 0)
        qCWarning(lcSale).noquote()
            << objectName() << QStringLiteral("Racun od %1 preplacen za %2").arg(general(total), general(paid - total));
    const double totalCents = Money::importCents(total);
    if (totalCents >= 1) {
        // No answer is written here; it comes with the printer's outcome, through
        // receiptCompleted() or receiptFailed().
        handOver();
    } else if (totalCents == 0) {
        qCCritical(lcSale) << objectName() << "Iznos na racunu je 0, nepotrebna stampa racuna";
        // Nothing is printed for a zero total, yet the sender still gets an OK answer.
        receiptCompleted();
    } else {
        qCWarning(lcSale) << objectName() << data;
        refuse(QStringLiteral("Iznos racuna je negativan, stampa odbijena"));
    }
}

void FidelioImport::receiptCompleted()
{
    setLastError(QString());
    writeHtml(successBody(Clock::now()));
}

// The reason is taken from the first source that applies: the text left by refuse(), then the
// printer's own error, then the missing printer. The first is cleared once used, so a later
// printer failure is not answered with an old refusal.
void FidelioImport::receiptFailed()
{
    QString message = lastError();
    if (!message.isEmpty())
        setLastError(QString());
    else if (m_printer)
        message = m_printer->property("lastError").toString();
    else
        message = noPrinter;
    qCCritical(lcSale) << objectName() << "Racun odbijen" << message;
    writeHtml(failureBody(message));
}

// A second call for the same code replaces the earlier kind.
void FidelioImport::addPayment(int code, int kind)
{
    m_paymentMap.insert(code, kind);
}

void FidelioImport::writeHtml(QByteArray body)
{
    write(httpAnswer(body));
}

void FidelioImport::testRead()
{
    QFile file(QStringLiteral(":/data/fidelio-sample.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcSale) << objectName() << "Nema primjera zahtjeva" << file.fileName();
        return;
    }
    // Surrounding white space is trimmed and the sample then takes the same path as a real
    // request, answer included.
    read(QString::fromUtf8(file.readAll()).trimmed().toUtf8());
}
