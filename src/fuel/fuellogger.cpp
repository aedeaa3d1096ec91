/*
 * Turns a stream of characters into printed fiscal receipts. read() feeds readChar(), which frames
 * one record at a time in m_state and m_buffer and passes it to processData(); that looks the fuel
 * key up in m_fuel, builds and saves a receipt and gives it to the printer. The fuel bindings and
 * the printer must therefore be set before data arrives, or the record is logged and dropped.
 */
#include "fuellogger.h"

#include "database/sqlrecord.h"
#include "documents/paymenttypemodel.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fuel/fuellog.h"
#include "registry/objectmodel.h"
#include "sale/payment.h"
#include "sale/receipt.h"
#include "sale/receiptpaymentsmodel.h"

#include <QDebug>
#include <QSqlField>

FuelLogger::FuelLogger(QObject *parent)
    : QObject(parent)
{
}

FuelLogger::~FuelLogger()
{
    // Without a parent the receipts escape the deletion of the logger's children; their own
    // connections to deleteLater free them later.
    for (Receipt *receipt : findChildren<Receipt *>(QString(), Qt::FindDirectChildrenOnly))
        receipt->setParent(nullptr);
}

void FuelLogger::setPrinter(QString arg)
{
    if (arg == m_printerPath)
        return;
    // The path is resolved now, so the printer must already be registered. A failed lookup leaves
    // the earlier binding in place.
    QObject *found = ObjectModel::instance()->findObject(arg);
    if (!found) {
        qCCritical(lcFuel) << objectName() << "Nije pronadjen objekat" << arg;
        return;
    }
    auto *printer = qobject_cast<FiscalPrinter *>(found);
    if (!printer) {
        qCCritical(lcFuel) << objectName() << "Objekat  " << arg << "nije fiskalni stampac";
        return;
    }
    m_printer = printer;
    m_printerPath = arg;
    emit printerChanged(arg);
}

void FuelLogger::setHomeId(QString arg)
{
    if (arg == m_homeId)
        return;
    m_homeId = arg;
    emit homeIdChanged(arg);
}

void FuelLogger::addFuelItem(QString fuel, int item)
{
    SqlRecord record(QStringLiteral("item"), item);
    if (!record.contains(QStringLiteral("tax_id")))
        return;
    const SqlRecord tax(QStringLiteral("tax"), record.value(QStringLiteral("tax_id")).toInt());
    if (!tax.contains(QStringLiteral("tax_group")))
        return;
    // The tax group lives in another table, so it is added to the item's record before the line is
    // loaded from it.
    record.append(tax.field(QStringLiteral("tax_group")));
    ReceiptItem line;
    line.load(record);
    m_fuel.insert(fuel, line);
    qCDebug(lcFuel) << objectName() << "gorivo/artikal" << fuel << item;
}

void FuelLogger::read(QByteArray data)
{
    for (const char ch : qAsConst(data))
        readChar(ch);
}

void FuelLogger::readChar(char ch)
{
    // A "d" starts a new record in whatever state the framer is, so a broken record costs only
    // itself.
    if (ch == 'd') {
        m_state = 1;
        if (!m_buffer.isEmpty())
            qCWarning(lcFuel) << objectName() << "odbaceni podaci" << m_buffer;
        m_buffer = QString(QLatin1Char('d'));
        return;
    }
    switch (m_state) {
    case 0:
        m_buffer.append(QLatin1Char(ch));
        break;
    case 1:
        if (ch == '!')
            m_state = 2;
        else
            m_buffer.append(QLatin1Char(ch));
        break;
    default:
        // Fewer than three "!" in a row do not end a record: the framer falls back to state 0, and
        // what it gathered is discarded at the next "d".
        if (ch != '!') {
            m_buffer.append(QLatin1Char(ch));
            m_state = 0;
        } else if (++m_state > 3) {
            const QString record = m_buffer;
            m_buffer.clear();
            m_state = 0;
            processData(record);
        }
        break;
    }
}

void FuelLogger::processData(QString data)
{
    qCDebug(lcFuel) << objectName() << "obrada podataka " << data;
    const int star = data.indexOf(QLatin1Char('*'));
    const int plus = data.indexOf(QLatin1Char('+'));
    // For "d12.5*3+abc" the star is at 5 and the plus at 7, which gives quantity "12.5" and fuel
    // "3". Without a star everything after the "d" is the quantity.
    const QString quantityText = data.mid(1, star < 0 ? -1 : star - 1);
    QString fuel;
    if (star >= 0)
        fuel = data.mid(star + 1, plus > star ? plus - star - 1 : -1);
    const double quantity = quantityText.toDouble();
    // Written as a negation so that NaN is refused too; text that is no number converts to 0 and
    // ends here as well.
    if (!(quantity > 0)) {
        qCCritical(lcFuel) << objectName() << "Neispravna kolicina " << quantityText;
        return;
    }
    if (!m_fuel.contains(fuel)) {
        qCCritical(lcFuel) << objectName() << "Nije podesena vrsta goriva " << fuel;
        return;
    }
    if (!m_printer) {
        qCCritical(lcFuel) << objectName() << "Nije podesen fiskalni stampac";
        return;
    }
    // Being a direct child is what lets the destructor find the receipts still in progress.
    auto *receipt = new Receipt(this);
    receipt->setDeleteMe(true);
    // Kept until the printer is done with it, printed or not.
    connect(receipt->fpReceipt(), &FPReceipt::completed, receipt, &QObject::deleteLater);
    connect(receipt->fpReceipt(), &FPReceipt::failed, receipt, &QObject::deleteLater);

    // A copy: the quantity and discount set below leave the binding in m_fuel unchanged for the
    // next sale.
    ReceiptItem line = m_fuel.value(fuel);
    line.discountPercent = 0;
    line.setQuantity(quantity);
    receipt->append(line);
    // The item bound to key "0" goes on the receipt as a second line, with the same quantity as
    // the fuel.
    const auto companion = m_fuel.constFind(QStringLiteral("0"));
    if (companion != m_fuel.constEnd()) {
        ReceiptItem extra = companion.value();
        extra.setQuantity(quantity);
        extra.discountPercent = 0;
        receipt->append(extra);
    }
    Payment payment;
    payment.paymentType = PaymentTypeModel::instance()->at(0);
    // Taken after both lines are appended, so that the payment covers the whole sum.
    payment.setAmount(receipt->totalSum());
    receipt->payments()->append(payment);
    receipt->description = QStringLiteral("Fiskalni račun");
    receipt->setStatus(QStringLiteral("ok"));
    receipt->type = QStringLiteral("invoice");
    bool numeric = false;
    const uint supplier = m_homeId.toUInt(&numeric, 10);
    receipt->supplierId = numeric ? supplier : 0;

    receipt->savea();
    receipt->fpReceiptLoad();
    m_printer->printReceipt(receipt->fpReceipt());
}
