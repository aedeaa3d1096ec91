/*
 * Gives typed access to one payment, whose values all live in the underlying Record's columns
 * rather than in fields here. The payment type, terminal and guarantor are stored as ids and
 * resolved through lookUp on each call, so a result depends on what the shared lists hold at that
 * moment. isValid combines these look-ups with the flags of the payment type.
 */
#include "documentpayment.h"

#include "catalogue/subjectmodel.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttypemodel.h"

namespace {

// A record of the model by id; 0 and unknown ids give null.
template<typename Model> auto *lookUp(Model *model, int id)
{
    // The cast takes its pointer type from the model's own at, so one template serves the three
    // lists.
    return id == 0 ? nullptr : static_cast<decltype(model->at(0))>(model->idMap.value(id));
}

QVariant nullForZero(int id)
{
    // An invalid QVariant stands for SQL NULL, so the id columns do not store a 0 that names no
    // row.
    return id == 0 ? QVariant() : QVariant(id);
}

} // namespace

DocumentPayment::DocumentPayment()
    : Record(QStringLiteral("payment"))
{
}

DocumentPayment::~DocumentPayment() = default;

double DocumentPayment::amount() const
{
    return value(QStringLiteral("price")).toDouble();
}

void DocumentPayment::setAmount(double amount)
{
    insert(QStringLiteral("price"), amount);
}

double DocumentPayment::received() const
{
    return value(QStringLiteral("received")).toDouble();
}

void DocumentPayment::setReceived(double received)
{
    insert(QStringLiteral("received"), received);
}

double DocumentPayment::change() const
{
    // Received 50 for an amount of 42.50 gives 7.50; it is negative when less was received than
    // the amount.
    return received() - amount();
}

PaymentType *DocumentPayment::paymentType() const
{
    const int id = value(QStringLiteral("payment_type_id")).toInt();
    return id == 0 ? nullptr : lookUp(PaymentTypeModel::instance(), id);
}

void DocumentPayment::setPaymentType(PaymentType *type)
{
    insert(QStringLiteral("payment_type_id"), type ? nullForZero(type->id()) : QVariant());
    // The kind is stored next to the id, so fiscalId answers without a look-up, even if the type
    // is not in the list. No type stores 0.
    insert(QStringLiteral("type"), type ? int(type->fiscalId()) : 0);
}

int DocumentPayment::fiscalId() const
{
    return value(QStringLiteral("type")).toInt();
}

PaymentTerminal *DocumentPayment::terminal() const
{
    const int id = value(QStringLiteral("terminal_id")).toInt();
    return id == 0 ? nullptr : lookUp(PaymentTerminalModel::instance(), id);
}

void DocumentPayment::setTerminalId(int terminalId)
{
    insert(QStringLiteral("terminal_id"), nullForZero(terminalId));
}

QString DocumentPayment::reference() const
{
    return value(QStringLiteral("reference")).toString();
}

void DocumentPayment::setReference(const QString &reference)
{
    insert(QStringLiteral("reference"), reference.isEmpty() ? QVariant() : QVariant(reference));
}

Subject *DocumentPayment::guarantor() const
{
    const int id = value(QStringLiteral("guarantor_id")).toInt();
    return id == 0 ? nullptr : lookUp(SubjectModel::instance(), id);
}

void DocumentPayment::setGuarantorId(int guarantorId)
{
    insert(QStringLiteral("guarantor_id"), nullForZero(guarantorId));
}

bool DocumentPayment::isValid() const
{
    const PaymentType *type = paymentType();
    if (!type)
        return true;
    const auto flag = [type](const char *column) { return type->value(QLatin1String(column)).toBool(); };
    bool valid = true;
    if (flag("reference"))
        valid = !reference().isEmpty();
    // An id that is set but missing from its list counts as absent, here and for the guarantor.
    // The checks add up: one unmet requirement makes the payment invalid.
    if (flag("terminal") && !terminal())
        valid = false;
    if (flag("guarantor") && !guarantor())
        valid = false;
    return valid;
}

QDebug operator<<(QDebug debug, const DocumentPayment &payment)
{
    // Restores the caller's spacing, which nospace switches off.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "Placanje (dokument): " << payment.id();
    return debug;
}
