/*
 * Holds one sale in memory, turns it into the fiscal printer's structure and changes the status of
 * its stored row. The line, payment and instalment models are created on first use, so read-only
 * checks have to cope with their absence. Adding or cancelling lines, clearing, and the payment
 * model's paymentsChanged signal all lead to validate(), which recomputes everything from the
 * current state and reports through signals. loadDocument() can fill the lines and payments from a
 * stored document, fpReceiptLoad() copies the current state out for printing, and update() needs a
 * documentId that is already set.
 */
#include "receipt.h"

#include "catalogue/item.h"
#include "catalogue/tax.h"
#include "core/clock.h"
#include "core/money.h"
#include "database/contact.h"
#include "database/sqlquery.h"
#include "documents/address.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemdiscountmodel.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "documents/installmentmodel.h"
#include "documents/paymenttype.h"
#include "fiscal/fpreceipt.h"
#include "sale/receiptitemsmodel.h"
#include "sale/receiptpaymentsmodel.h"
#include "sale/salelog.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace {

// A missing discount list counts as zero rows, so a non-zero result also tells the callers that
// discountList() may be dereferenced.
int discountRows(const ReceiptItem &line)
{
    const DocumentItemDiscountModel *list = line.discountList();
    return list ? list->rows.size() : 0;
}

// A recalculation keeps percent rows only: a fixed row or a discount set on the line would be lost in a merge.
bool mergeable(const ReceiptItem &line)
{
    if (discountRows(line) == 0)
        return line.discountPercent == 0 && line.discountAmount == 0;
    // One row with percent 0 is enough to refuse: rows of 10 and 5 percent pass, rows of 10 and 0
    // do not.
    for (const Record *row : qAsConst(line.discountList()->rows)) {
        if (row->value(QStringLiteral("percent")).toDouble() == 0)
            return false;
    }
    return true;
}

// The list comparison runs only when both sides have rows, because either pointer may be null
// otherwise. A null list and an empty one are equal here; no rows against two rows is a
// difference.
bool sameDiscounts(const ReceiptItem &a, const ReceiptItem &b)
{
    if (discountRows(a) == 0 || discountRows(b) == 0)
        return discountRows(a) == discountRows(b);
    return a.discountList()->equals(b.discountList());
}

} // namespace

Receipt::Receipt(QObject *parent)
    : PartSignals(parent)
    , m_fpReceipt(new FPReceipt(this))
{
    m_fpReceipt->clear();
    // clear() runs while the line and payment models do not exist yet, which is why it tests each
    // pointer. Its closing validate() is what first creates the payment and instalment models.
    clear();
    payments();
    validate();
}

// The receipt owns deliveryAddress and contact although they are public pointers: whatever is
// assigned must come from new and must not be deleted elsewhere. deliveryType is only borrowed and
// is left alone.
Receipt::~Receipt()
{
    delete m_installments;
    delete m_items;
    delete m_payments;
    delete deliveryAddress;
    delete contact;
}

ReceiptItemsModel *Receipt::items()
{
    if (!m_items)
        m_items = new ReceiptItemsModel(this);
    return m_items;
}

// The pointer is stored before the connection is made, so a validate() triggered later finds the
// model here instead of creating another. Go through this method rather than constructing the
// model elsewhere, or payment changes would no longer revalidate the receipt.
ReceiptPaymentsModel *Receipt::payments()
{
    if (!m_payments) {
        m_payments = new ReceiptPaymentsModel(this);
        connect(m_payments, &ReceiptPaymentsModel::paymentsChanged, this, &Receipt::validate);
    }
    return m_payments;
}

InstallmentModel *Receipt::installments()
{
    if (!m_installments)
        m_installments = new InstallmentModel(this);
    return m_installments;
}

bool Receipt::isEmpty() const
{
    return !m_items || m_items->lines.isEmpty();
}

// Weaker than !isEmpty(): an operator or a payment without any lines already counts as data. The
// payment model is tested by pointer, since this const method must not create it.
bool Receipt::hasData() const
{
    return operatorId != 0 || !isEmpty() || (m_payments && !m_payments->payments().isEmpty())
        || !operatorText1.isEmpty();
}

double Receipt::taxBaseSum() const
{
    double sum = 0;
    if (m_items) {
        // qAsConst keeps the range loop from detaching, and so copying, a shared Qt list.
        for (const ReceiptItem &line : qAsConst(m_items->lines)) {
            if (line.itemId != 0)
                sum += line.taxBase();
        }
    }
    return sum;
}

double Receipt::taxSum() const
{
    double sum = 0;
    if (m_items) {
        for (const ReceiptItem &line : qAsConst(m_items->lines)) {
            if (line.itemId != 0)
                sum += line.taxValue();
        }
    }
    return sum;
}

double Receipt::discountSum() const
{
    double sum = 0;
    if (m_items) {
        for (const ReceiptItem &line : qAsConst(m_items->lines)) {
            if (line.itemId != 0)
                sum += line.discount();
        }
    }
    return sum;
}

double Receipt::totalSum() const
{
    double sum = 0;
    if (m_items) {
        for (const ReceiptItem &line : qAsConst(m_items->lines)) {
            if (line.itemId != 0)
                sum += line.total();
        }
    }
    return sum;
}

double Receipt::paymentSum() const
{
    double sum = 0;
    if (!m_payments)
        return sum;
    for (const Payment &payment : m_payments->payments()) {
        // The amounts added so far are dropped and later payments are not looked at. With a total
        // of 50 and payments of 20 and 0 the result is 50, not 20.
        if (payment.amount() == 0)
            return totalSum();
        sum += payment.amount();
    }
    return sum;
}

// validate() compares this result with exactly 0, so Money::settled() decides which remainder of
// the floating-point sums still counts as a debt or an overpayment.
double Receipt::unpaid() const
{
    const double rest = totalSum() - paymentSum();
    return Money::settled(rest);
}

// The argument is a copy, so its quantity can be used as a marker: a merge sets it to 0 and the
// final check then skips the append. Both lines must be mergeable and agree in item, price and
// discounts. An item line arriving with quantity 0 is not added, while a text line with item 0 is
// added whatever its quantity.
void Receipt::append(ReceiptItem line)
{
    ReceiptItemsModel *model = items();
    QList<ReceiptItem> &lines = model->lines;
    model->beginResetModel();
    if (line.itemId != 0 && mergeable(line)) {
        for (int i = 0; i < lines.size(); ++i) {
            const ReceiptItem &held = lines.at(i);
            if (held.itemId != line.itemId || held.price() != line.price() || !mergeable(held)
                || !sameDiscounts(held, line))
                continue;
            // The held line is taken out and put back at the end, so a merge changes the order.
            // Held 2 plus new 3 gives one last line of 5; held 2 plus new -2 gives 0 and the line
            // disappears. The reference held is invalid after takeAt() and must not be read below.
            ReceiptItem merged = lines.takeAt(i);
            merged.setQuantity(merged.quantity() + line.quantity());
            line.setQuantity(0);
            if (merged.quantity() != 0)
                lines.append(merged);
            break;
        }
    }
    if (line.itemId == 0 || line.quantity() != 0)
        lines.append(line);
    model->endResetModel();
    validate();
}

// Expects a negative quantity. With matching lines of 2 and 3, cancelling -4 first gives 2 - 4 =
// -2, which removes the first line and carries -2 on; then 3 - 2 = 1 stays on the second line and
// the rest becomes 0.
void Receipt::cancel(ReceiptItem line)
{
    ReceiptItemsModel *model = items();
    QList<ReceiptItem> &lines = model->lines;
    double rest = line.quantity();
    model->beginResetModel();
    int i = 0;
    while (rest != 0 && i < lines.size()) {
        ReceiptItem &held = lines[i];
        if (held.itemId != line.itemId || held.price() != line.price() || held.discountAmount != line.discountAmount
            || held.discountPercent != line.discountPercent) {
            ++i;
            continue;
        }
        const double q = held.quantity() + rest;
        if (q > 0) {
            held.setQuantity(q);
            rest = 0;
        } else {
            // The index stays where it is, because the next line moves into the freed position. An
            // exact match gives q = 0, which removes the line and ends the loop.
            lines.removeAt(i);
            rest = q;
        }
    }
    model->endResetModel();
    // More was cancelled than the receipt held. The matching lines are already gone at this point;
    // the remainder is only logged.
    if (rest != 0)
        qCWarning(lcSale) << line.name() << "Stornirano vise nego sto postoji " << rest;
    validate();
}

void Receipt::appendPayment(Payment payment)
{
    qCDebug(lcSale) << "Dodajem placanje " << payment.amount()
                    << (payment.paymentType ? payment.paymentType->name() : QString());
    payments()->append(payment);
}

// Each area reports its own state and the checks go on after a failure, so listeners get the full
// picture in one run. Having no lines emits itemsEmpty() but is not counted as an error.
bool Receipt::validate()
{
    int errors = 0;
    if (isEmpty())
        emit itemsEmpty();
    else
        emit itemsReady();

    if (unpaid() != 0) {
        emit paymentsError();
        ++errors;
    } else if (Money::isPayment(paymentSum())) {
        emit paymentsReady();
    } else {
        emit paymentsEmpty();
    }

    bool customerRequired = false;
    bool contactRequired = false;
    double installmentAmount = 0;
    // One payment whose type demands a customer or a contact is enough to require it for the whole
    // receipt. Payments without a type demand nothing and add nothing to the instalment amount.
    for (const Payment &payment : payments()->payments()) {
        const PaymentType *type = payment.paymentType;
        if (!type)
            continue;
        customerRequired |= type->value(QStringLiteral("client")).toBool();
        contactRequired |= type->value(QStringLiteral("contact")).toBool();
        if (type->value(QStringLiteral("installment")).toBool())
            installmentAmount += payment.amount();
    }

    // Comparing text with two decimals hides floating-point noise: 0.1 + 0.2 and 0.3 both become
    // "0.30". An instalment plan without a matching instalment payment is an error too.
    if (QString::number(installments()->sum(), 'f', 2) != QString::number(installmentAmount, 'f', 2)) {
        emit installmentError();
        ++errors;
    } else if (installmentAmount > 0) {
        emit installmentReady();
    } else {
        emit installmentEmpty();
    }

    bool customerFailed = false;
    if (guarantorId != 0)
        emit guarantorReady();
    else
        emit guarantorEmpty();
    if (customerId != 0) {
        emit customerReady();
    } else if (guarantorId != 0 || customerRequired) {
        // A guarantor needs a customer even when no payment type asks for one.
        emit customerError();
        customerFailed = true;
        ++errors;
    } else {
        emit customerEmpty();
    }

    bool contactFailed = false;
    if (contact) {
        emit contactReady();
    } else if (contactRequired) {
        emit contactError();
        emit subjectError();
        contactFailed = true;
        ++errors;
    } else {
        emit contactEmpty();
    }

    // The subject signals sum up customer, contact, delivery and guarantor. A missing contact has
    // already sent subjectError(), so this block is skipped to keep it to one subject signal per
    // run, even if the customer is missing as well.
    if (!contactFailed) {
        if (customerFailed)
            emit subjectError();
        else if (customerId != 0 || contact || deliveryType || guarantorId != 0)
            emit subjectReady();
        else
            emit subjectEmpty();
    }

    if (deliveryType)
        emit deliveryReady();
    else
        emit deliveryEmpty();

    if (!note.isEmpty() || !description.isEmpty())
        emit noteReady();
    else
        emit noteEmpty();

    const bool ok = errors == 0;
    emit receiptReady(ok);
    return ok;
}

void Receipt::fpReceiptLoad()
{
    FPReceipt *fp = m_fpReceipt;
    // Clearing first lets the method be called again without doubling the articles, sales and
    // payments.
    fp->clear();
    fp->id = documentId;
    fp->code = code;
    fp->fiscal = fiscal;
    fp->user.id = operatorId;
    fp->user.username = operatorText1;
    fp->user.password = operatorText2;
    fp->user.name = operatorText3;
    for (const ReceiptItem &line : qAsConst(items()->lines)) {
        FPItem article;
        if (line.item) {
            article.id = line.item->fiscalId();
            article.name = line.item->fiscalName();
            // The article carries the catalogue price while the sale below carries the line's
            // price, so the two may differ.
            article.price = line.item->price();
            const Tax *tax = line.item->tax();
            article.taxGroup = tax ? tax->fiscalId() : 0;
        } else {
            // Importer and sample lines carry their article themselves; item 0 is a text line.
            article.id = int(line.itemId);
            article.name = line.fiscalName();
            article.price = line.price();
            article.taxGroup = line.taxGroup;
        }
        // Lines without a positive article id, such as text lines, appear among the sales only.
        if (article.id > 0)
            fp->items.insert(article.id, article);
        FPSale sale;
        sale.id = int(line.lineId);
        sale.item = article.id;
        sale.quantity = line.quantity();
        sale.price = line.price();
        // The sign is turned for the printer's structure. A document discount of 1.5 is stored by
        // loadDocument() as -1.5 and comes out here as 1.5 again.
        sale.discountPrice = -line.discountAmount;
        sale.discountPercent = -line.discountPercent;
        sale.name = article.name;
        fp->sales.append(sale);
    }
    for (const Payment &payment : payments()->payments()) {
        FPPayment paid;
        if (payment.paymentType) {
            paid.type = payment.paymentType->fiscalId();
            paid.name = payment.paymentType->name();
        }
        paid.received = payment.received();
        paid.change = payment.change();
        fp->payments.append(paid);
    }
}

void Receipt::loadDocument(Document *document)
{
    if (!document)
        return;
    documentId = quint32(document->id());
    ReceiptItemsModel *model = items();
    model->beginResetModel();
    if (document->items) {
        for (const Record *row : qAsConst(document->items->rows)) {
            // The cast is unchecked, so the document's item rows must really be DocumentItem
            // objects.
            const auto *source = static_cast<const DocumentItem *>(row);
            ReceiptItem line;
            line.item = source->item();
            if (line.item) {
                line.itemId = quint32(line.item->id());
                line.setFiscalName(line.item->fiscalName());
                line.setName(line.item->name());
            }
            line.setPrice(source->price());
            line.setQuantity(source->quantity());
            line.discountPercent = 0;
            line.discountAmount = -source->discount();
            // Lines go straight into the list instead of through append(), so equal lines of the
            // document stay separate and keep their order.
            model->lines.append(line);
        }
    }
    model->endResetModel();
    // Payments follow the lines because a change in the payment model can run validate(), which
    // weighs the payments against the total of the lines.
    if (document->payments) {
        for (const Record *row : qAsConst(document->payments->rows)) {
            const auto *source = static_cast<const DocumentPayment *>(row);
            Payment payment;
            payment.setAmount(source->amount());
            payment.paymentType = source->paymentType();
            payments()->append(payment);
        }
    }
}

void Receipt::update(const QString &status)
{
    if (documentId == 0) {
        qCWarning(lcSale) << "Racun nije prethodno upisan u bazu, ne moze se promijeniti status";
        return;
    }
    SqlQuery query(QSqlDatabase::database());
    // The && runs the binding and exec() only after a successful prepare(), so lastError() below
    // belongs to the step that failed. Failures are logged and not returned to the caller, and an
    // id that matches no row is not an SQL error.
    const bool done = query.prepare(QStringLiteral("UPDATE document SET status = :p1 WHERE id = :p2")) && [&]() {
        query.bindValue(QStringLiteral(":p1"), status);
        query.bindValue(QStringLiteral(":p2"), documentId);
        return query.exec();
    }();
    if (!done) {
        qCCritical(lcSale) << "greska promjene statusa racuna " << query.lastError().text();
        qCDebug(lcSale) << query.lastQuery();
    }
}

void Receipt::clear()
{
    fiscal = true;
    m_queued = false;
    m_printing = false;
    m_deleteMe = false;
    documentId = 0;
    customerId = 0;
    supplierId = 0;
    companyId = 0;
    userId = 0;
    shiftId = 0;
    number = 0;
    operatorId = 0;
    code.clear();
    description.clear();
    operatorText1.clear();
    operatorText2.clear();
    operatorText3.clear();
    record.clear();
    if (m_items) {
        m_items->beginResetModel();
        m_items->lines.clear();
        m_items->endResetModel();
    }
    if (m_payments && !m_payments->payments().isEmpty())
        m_payments->removeRows(0, m_payments->payments().size());
    setStatus(QStringLiteral("open"));
    delete deliveryAddress;
    deliveryAddress = nullptr;
    delete contact;
    // The pointer must be null before validate() runs, since that tests it to decide whether a
    // contact is present.
    contact = nullptr;
    deliveryType = nullptr;
    deliveryDate = Clock::today();
    if (m_installments)
        m_installments->clear();
    note = QString();
    validate();
    emit receiptEmpty();
}

void Receipt::setQueued(bool queued)
{
    if (m_queued == queued)
        return;
    m_queued = queued;
    emit queuedChanged(queued);
}

void Receipt::setPrinting(bool printing)
{
    if (m_printing == printing)
        return;
    m_printing = printing;
    // The parameter hides the signal of the same name, so this-> is needed to reach the signal.
    emit this->printing(printing);
}

void Receipt::setDeleteMe(bool deleteMe)
{
    if (m_deleteMe == deleteMe)
        return;
    m_deleteMe = deleteMe;
    emit deleteMeChanged(deleteMe);
}

// As a slot this can end a queued connection, in which case completed() is emitted in the
// receipt's own thread.
void Receipt::notifyCompleted()
{
    emit completed();
}

void Receipt::notifyFailed()
{
    emit failed();
}

void Receipt::setFiscalId(int fiscalId)
{
    if (m_fiscalId == fiscalId)
        return;
    m_fiscalId = fiscalId;
    emit fiscalIdChanged(fiscalId);
}

// The value "ok" makes readOnly() true. Only the object in memory changes here; update() is what
// writes a status to the database.
void Receipt::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}
