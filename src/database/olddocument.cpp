/*
 * Binds the object to table document and writes its columns. Each setter hands change() the column
 * name, the value read now, the wanted one and the signal to emit, so none of them compares or
 * stores by itself.
 */
#include "olddocument.h"

OldDocument::OldDocument(QObject *parent)
    : QObject(parent)
    , SqlRecord(QStringLiteral("document"))
{
}

void OldDocument::setId(int id)
{
    // The parameter hides the getter of the same name, so the getter has to be called through
    // this.
    change("id", this->id(), id, &OldDocument::idChanged);
}

void OldDocument::setType(QString type)
{
    change("type", this->type(), type, &OldDocument::typeChanged);
}

void OldDocument::setDescription(QString description)
{
    // A NULL description reads as an empty string, so setting an empty one leaves the NULL in
    // place and emits nothing.
    change("description", this->description(), description, &OldDocument::descriptionChanged);
}

void OldDocument::setCustomerId(QVariant customerId)
{
    change("customer_id", this->customerId(), customerId, &OldDocument::customerIdChanged);
}

void OldDocument::setSupplierId(QVariant supplierId)
{
    change("supplier_id", this->supplierId(), supplierId, &OldDocument::supplierIdChanged);
}

void OldDocument::setIssue_date(QDateTime issue_date)
{
    change("issue_date", this->issue_date(), issue_date, &OldDocument::issue_dateChanged);
}

void OldDocument::setReceipt_date(QDateTime receipt_date)
{
    change("receipt_date", this->receipt_date(), receipt_date, &OldDocument::receipt_dateChanged);
}

void OldDocument::setDue_date(QDateTime due_date)
{
    change("due_date", this->due_date(), due_date, &OldDocument::due_dateChanged);
}

void OldDocument::setPayment_date(QDateTime payment_date)
{
    change("payment_date", this->payment_date(), payment_date, &OldDocument::payment_dateChanged);
}

void OldDocument::setStatus(QString status)
{
    change("status", this->status(), status, &OldDocument::statusChanged);
}
