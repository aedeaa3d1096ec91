/*
 * Works out the state of each document part once, in the constructor, and keeps only the results.
 * The demands of the document type are gathered first, then those of the payment types are added,
 * and only then are customer and contact judged. A later change to the document needs a new
 * object.
 */
#include "documentvalidation.h"

#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/documenttype.h"
#include "documents/installmentmodel.h"
#include "documents/paymenttype.h"

#include <QString>

DocumentValidation::DocumentValidation(const Document &document)
{
    // A document without lines is reported as Empty, which does not raise the error count.
    m_states[Items] = document.items->rows.isEmpty() ? Empty : Ready;

    // A difference of either sign is an error, not just a missing amount.
    if (document.unpaid() != 0) {
        m_states[Payments] = Error;
        ++m_errors;
    } else {
        m_states[Payments] = document.paymentReceivedTotal() != 0 ? Ready : Empty;
    }

    const DocumentType *type = document.documentType();
    m_typeKnown = type != nullptr;
    bool customerNeeded = type && type->customer();
    bool contactNeeded = type && type->contact();
    double installmentSum = 0;
    // Payment types can only add demands to those of the document type; they never lift one. A
    // payment without a known type demands nothing.
    for (const Record *row : qAsConst(document.payments->rows)) {
        const auto *payment = static_cast<const DocumentPayment *>(row);
        const PaymentType *paymentType = payment->paymentType();
        if (!paymentType)
            continue;
        if (paymentType->value(QStringLiteral("contact")).toBool())
            contactNeeded = true;
        if (paymentType->value(QStringLiteral("client")).toBool())
            customerNeeded = true;
        if (paymentType->value(QStringLiteral("installment")).toBool())
            installmentSum += payment->amount();
    }

    // Compared as texts to the cent: sums of doubles that differ below a cent are equal.
    if (QString::number(document.installments->total(), 'f', 2) == QString::number(installmentSum, 'f', 2)) {
        // Two zero sums match as well, which means no plan is wanted and none exists.
        m_states[Installment] = installmentSum > 0 ? Ready : Empty;
    } else {
        m_states[Installment] = Error;
        ++m_errors;
    }

    const bool hasCustomer = document.customerId() != 0;
    bool subjectFault = false;
    // A customer who is present is Ready even when nobody demands one; the demand matters only
    // when the customer is missing.
    if (hasCustomer) {
        m_states[Customer] = Ready;
    } else if (customerNeeded) {
        m_states[Customer] = Error;
        ++m_errors;
        subjectFault = true;
    } else {
        m_states[Customer] = Empty;
    }

    const bool hasContact = document.contact() != nullptr;
    if (hasContact) {
        m_states[Contact] = Ready;
    } else if (contactNeeded) {
        m_states[Contact] = Error;
        ++m_errors;
        subjectFault = true;
    } else {
        m_states[Contact] = Empty;
    }

    // A delivery type is wanted exactly when some line is to be delivered.
    const bool hasDeliveryType = document.value(QStringLiteral("delivery_type_id")).toInt() != 0;
    if (hasDeliveryType == document.needDelivery()) {
        m_states[Delivery] = hasDeliveryType ? Ready : Empty;
    } else {
        m_states[Delivery] = Error;
        ++m_errors;
    }

    // The subject repeats faults already counted above, so it leaves the error count alone: a
    // missing customer and a missing contact make two errors, not three. A delivery fault does not
    // mark it.
    if (subjectFault)
        m_states[Subject] = Error;
    else
        m_states[Subject] = hasCustomer || hasContact || hasDeliveryType ? Ready : Empty;

    m_states[Note] = !document.note().isEmpty() || !document.description().isEmpty() ? Ready : Empty;
}
