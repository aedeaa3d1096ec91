/*
 * Keeps a business document as one header row with four child models, a buyer contact and a
 * delivery address, and takes them together through load, edit, save, copy and delete. The field
 * setters change the header in memory; a change signalled by the line or payment model runs
 * onChildModelChanged, which saves and then validates. Saving and deleting the whole document are
 * handed to DocumentSave, completeness checks to DocumentValidation and short texts to
 * DocumentSummary. Contact, address and undeleted rows are held by registering this object as
 * their observer and let go through releaseShared. Rows that clear could not delete wait in
 * m_pendingDeletes for deletePending.
 */
#include "document.h"

#include "catalogue/subjectmodel.h"
#include "core/money.h"
#include "core/observable.h"
#include "database/baza.h"
#include "database/contact.h"
#include "database/savesnapshot.h"
#include "database/sqlquery.h"
#include "documents/accessmodel.h"
#include "documents/address.h"
#include "documents/citymodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/documentitemdiscountmodel.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/documentsave.h"
#include "documents/documentslog.h"
#include "documents/documentsummary.h"
#include "documents/documenttypemodel.h"
#include "documents/documentvalidation.h"
#include "documents/fiscalclosuresource.h"
#include "documents/installmentmodel.h"

#include <QJsonArray>
#include <QSqlRecord>

namespace {

// Id 0 means "no reference" in memory and becomes a null value in the field, so a reference column
// does not name a row 0. Reading goes the other way: intValue turns null back into 0.
QVariant nullForZero(int id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

// Null and empty text both end as null. Note and code go through here; the description does not,
// see setDescription.
QVariant nullForEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Null both for id 0 and for an id the subject list does not hold, so callers test the result
// before using it.
Subject *subjectOf(int id)
{
    return id == 0 ? nullptr : static_cast<Subject *>(SubjectModel::instance()->idMap.value(id));
}

// Deletes the row from the database; a line takes its discount rows with it first, as a database that does not
// enforce foreign keys would keep them for the next line given the same id.
bool deleteRow(Record *row)
{
    if (row->tableName() == QLatin1String("document_item") && row->dbState() != Record::NotInDatabase) {
        SqlQuery query(Baza::instance()->threadConnection());
        query.prepare(QStringLiteral("DELETE FROM document_item_discount WHERE document_item_id = :id"));
        query.bindValue(QStringLiteral(":id"), row->id());
        // Stopping here leaves the line itself in place, so a later attempt runs both deletes
        // again for the same id.
        if (!query.exec())
            return false;
    }
    return row->dbDelete();
}

// Takes every row and every queued delete out of the model and deletes each from the database at once; the rows
// whose delete fails are handed back, held by the key, so that they do not come back with the document.
template<typename T> QList<Record *> deleteRows(SyncTableTemplate<T> *model, void *key)
{
    // A copy of the list, since clear below empties the model. A row may be both listed and queued
    // for delete; the contains test keeps it from being registered and deleted twice.
    QList<Record *> removed = model->rows;
    for (Record *queued : qAsConst(model->deleteQueue)) {
        if (!removed.contains(queued))
            removed.append(queued);
    }
    // Held by the key while the model lets go of them.
    for (Record *row : qAsConst(removed))
        row->registerObserver(key);
    model->clear();
    QList<Record *> failed;
    for (Record *row : qAsConst(removed)) {
        if (deleteRow(row)) {
            releaseShared(row, key);
        } else {
            qCCritical(lcDocuments) << model->objectName() << "Zapis nije obrisan iz baze, brise se naknadno" << *row;
            // The key's registration is kept for a failed row and passes to the caller with the
            // list, which must end it with releaseShared once the row is deleted or given up.
            failed.append(row);
        }
    }
    return failed;
}

double amountOf(const Record *payment)
{
    return static_cast<const DocumentPayment *>(payment)->amount();
}

double receivedOf(const Record *payment)
{
    return static_cast<const DocumentPayment *>(payment)->received();
}

} // namespace

Document::Document(QObject *parent)
    : PartSignals(parent)
    , Record(QStringLiteral("document"))
{
    items = new DocumentItemModel(this);
    payments = new DocumentPaymentModel(this);
    installments = new InstallmentModel(this);
    accessRows = new AccessModel(this);
    // Only lines and payments start a save and a check when edited. Instalments and access rows
    // have no such connection here.
    connect(items, &QAbstractItemModel::dataChanged, this, &Document::onChildModelChanged);
    connect(payments, &QAbstractItemModel::dataChanged, this, &Document::onChildModelChanged);
}

Document::~Document()
{
    // The models go before the record they take as parent record.
    delete accessRows;
    delete installments;
    delete payments;
    delete items;
    releaseShared(m_contact, this);
    releaseShared(m_address, this);
    if (!m_pendingDeletes.isEmpty())
        qCCritical(lcDocuments) << "Dokument" << id()
                                << "ostaje sa neobrisanim zapisima u bazi:" << m_pendingDeletes.size();
    // Ends only this object's hold on the rows; no further delete is tried, so they stay in the
    // database, as logged above.
    for (Record *row : qAsConst(m_pendingDeletes))
        releaseShared(row, this);
}

bool Document::readOnly() const
{
    // The exact text 'ok' locks the document; a null or any other status leaves it editable.
    return status() == QLatin1String("ok");
}

void Document::dbDetach()
{
    Record::dbDetach();
    items->dbDetach();
    payments->dbDetach();
    accessRows->dbDetach();
    installments->dbDetach();
    if (m_contact)
        m_contact->dbDetach();
    // deliveryAddress loads an address so far known only by its id, so it is detached as well.
    // Testing m_address instead would skip it, and the copy would go on sharing the original's
    // address row.
    if (Address *address = deliveryAddress())
        address->dbDetach();
}

int Document::intValue(const QString &field) const
{
    return value(field).toInt();
}

void Document::setIdField(const QString &field, int id)
{
    insert(field, nullForZero(id));
}

QString Document::description() const
{
    return value(QStringLiteral("description")).toString();
}

QString Document::type() const
{
    return value(QStringLiteral("type")).toString();
}

QString Document::status() const
{
    return value(QStringLiteral("status")).toString();
}

QString Document::code() const
{
    return value(QStringLiteral("code")).toString();
}

QString Document::note() const
{
    return value(QStringLiteral("note")).toString();
}

int Document::typeId() const
{
    return intValue(QStringLiteral("type_id"));
}

int Document::number() const
{
    return intValue(QStringLiteral("number"));
}

int Document::fiscalId() const
{
    return intValue(QStringLiteral("fiscal_id"));
}

int Document::customerId() const
{
    return intValue(QStringLiteral("customer_id"));
}

int Document::companyId() const
{
    return intValue(QStringLiteral("company_id"));
}

int Document::supplierId() const
{
    return intValue(QStringLiteral("supplier_id"));
}

int Document::deliveryAddressId() const
{
    return intValue(QStringLiteral("delivery_address_id"));
}

int Document::contactId() const
{
    return intValue(QStringLiteral("contact_id"));
}

int Document::locationId() const
{
    return intValue(QStringLiteral("location_id"));
}

QDate Document::deliveryDate() const
{
    // The field holds a date with time, midnight when written by setDeliveryDate. A null field
    // gives an invalid QDate.
    return value(QStringLiteral("delivery_date")).toDateTime().date();
}

QDateTime Document::locationDate() const
{
    return value(QStringLiteral("location_date")).toDateTime();
}

QDateTime Document::issueDate() const
{
    return value(QStringLiteral("issue_date")).toDateTime();
}

QDateTime Document::receiptDate() const
{
    return value(QStringLiteral("receipt_date")).toDateTime();
}

QDateTime Document::dueDate() const
{
    return value(QStringLiteral("due_date")).toDateTime();
}

QDateTime Document::paymentDate() const
{
    return value(QStringLiteral("payment_date")).toDateTime();
}

DocumentType *Document::documentType() const
{
    // Null for a document without a type and for a type missing from the list; unpaid and validate
    // both allow for that.
    const int id = typeId();
    return id == 0 ? nullptr : static_cast<DocumentType *>(DocumentTypeModel::instance()->idMap.value(id));
}

Subject *Document::customer() const
{
    return subjectOf(customerId());
}

Subject *Document::supplier() const
{
    return subjectOf(supplierId());
}

Subject *Document::guarantor() const
{
    return subjectOf(intValue(QStringLiteral("guarantor_id")));
}

Subject *Document::location() const
{
    return subjectOf(locationId());
}

QString Document::customerName() const
{
    const Subject *subject = customer();
    return subject ? subject->name() : QString();
}

QString Document::locationName() const
{
    const Subject *subject = location();
    return subject ? subject->name() : QString();
}

QString Document::locationCode() const
{
    const Subject *subject = location();
    return subject ? subject->code() : QString();
}

DeliveryType *Document::deliveryType() const
{
    const int id = intValue(QStringLiteral("delivery_type_id"));
    return id == 0 ? nullptr : static_cast<DeliveryType *>(DeliveryTypeModel::instance()->idMap.value(id));
}

Address *Document::deliveryAddress()
{
    // A held address is returned without comparing its id with delivery_address_id. Change the
    // address through setDeliveryAddress, which sets both; writing the field alone would leave the
    // old object in use.
    if (m_address)
        return m_address;
    const int id = deliveryAddressId();
    if (id == 0)
        return nullptr;
    m_address = new Address();
    m_address->registerObserver(this);
    m_address->dbSelect(id);
    return m_address;
}

// Changes only the held object, not contact_id; the caller sets that with setContactId, as clear
// does.
void Document::setContact(Contact *contact)
{
    // Without this return, setting the same contact again would register and then release the same
    // observer, which could end the hold on an object still in use.
    if (contact == m_contact)
        return;
    if (contact)
        contact->registerObserver(this);
    // The member points to the new contact before the old one is released, because the release may
    // delete the old one if this was its last holder.
    Contact *held = m_contact;
    m_contact = contact;
    releaseShared(held, this);
}

void Document::setDeliveryAddress(Address *address)
{
    // Written before the test for the same object, because an address may get its id while it is
    // held. With id 0 the field is null; passing the same object again once its id is 12 writes
    // 12.
    insert(QStringLiteral("delivery_address_id"), address ? nullForZero(address->id()) : QVariant());
    if (address == m_address)
        return;
    if (address)
        address->registerObserver(this);
    Address *held = m_address;
    m_address = address;
    releaseShared(held, this);
}

void Document::setContactId(int id)
{
    setIdField(QStringLiteral("contact_id"), id);
}

void Document::setFiscalId(int fcid)
{
    FiscalClosureSource *source = FiscalClosureSource::instance();
    if (!source->available())
        qCWarning(lcDocuments) << objectName() << "Nije dostupan fiskalni period, dokument ostaje bez njega";
    // The argument goes to fiscal_id alone. The closure comes from the source's current id, where
    // 0 leaves fiscal_closure_id null; an unavailable source is logged but does not stop either
    // field from being set.
    setFiscalClosureId(source->currentId());
    setIdField(QStringLiteral("fiscal_id"), fcid);
}

void Document::setFiscalClosureId(int fcid)
{
    setIdField(QStringLiteral("fiscal_closure_id"), fcid);
}

void Document::setCustomerId(int id)
{
    if (id == 0)
        qCDebug(lcDocuments) << "ponisten klijent";
    else
        qCDebug(lcDocuments) << "postavljen klijent " << id;
    setIdField(QStringLiteral("customer_id"), id);
}

void Document::setGuarantorId(int id)
{
    setIdField(QStringLiteral("guarantor_id"), id);
}

void Document::setSupplierId(int id)
{
    setIdField(QStringLiteral("supplier_id"), id);
}

void Document::setDescription(const QString &text)
{
    // A null QString would be bound as SQL NULL, so it is replaced by an empty string that is not
    // null. Clearing the description therefore stores empty text, while clearing note or code
    // stores null.
    insert(QStringLiteral("description"), text.isNull() ? QString(QLatin1String("")) : text);
}

void Document::setNote(const QString &text)
{
    insert(QStringLiteral("note"), nullForEmpty(text));
}

void Document::setCode(const QString &text)
{
    insert(QStringLiteral("code"), nullForEmpty(text));
}

void Document::setUserId(int id)
{
    setIdField(QStringLiteral("user_id"), id);
}

void Document::setShiftId(int id)
{
    setIdField(QStringLiteral("shift_id"), id);
}

// A known type also copies its type text and note into the header, replacing a note already there,
// so a note of the document's own must be set after the type.
void Document::setTypeId(int id)
{
    DocumentTypeModel *types = DocumentTypeModel::instance();
    if (const auto *type = static_cast<const DocumentType *>(types->idMap.value(id))) {
        insert(QStringLiteral("type_id"), id);
        setType(type->type());
        setNote(type->note());
        return;
    }
    // For an id not in the list the header points to the first listed type, or to none when the
    // list is empty, while the type text says "unknown" and the note stays as it was.
    insert(QStringLiteral("type_id"), types->rows.isEmpty() ? QVariant() : QVariant(types->rows.first()->id()));
    setType(QStringLiteral("unknown"));
}

void Document::setType(const QString &text)
{
    insert(QStringLiteral("type"), text);
}

void Document::setDeliveryTypeId(int id)
{
    setIdField(QStringLiteral("delivery_type_id"), id);
}

void Document::setDeliveryDate(QDate date)
{
    // An invalid date clears the field; a valid one is stored with time 00:00, and deliveryDate
    // drops the time again.
    insert(QStringLiteral("delivery_date"), date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant());
}

void Document::setIssueDate(QDateTime dt)
{
    insert(QStringLiteral("issue_date"), dt);
}

void Document::setReceiptDate(QDateTime dt)
{
    insert(QStringLiteral("receipt_date"), dt);
}

void Document::setDueDate(QDateTime dt)
{
    insert(QStringLiteral("due_date"), dt);
}

void Document::setPaymentDate(QDateTime dt)
{
    insert(QStringLiteral("payment_date"), dt);
}

bool Document::needDelivery() const
{
    // One line with a delivery figure above 0 is enough; a document without lines needs no
    // delivery.
    for (const Record *row : qAsConst(items->rows)) {
        if (static_cast<const DocumentItem *>(row)->delivery() > 0)
            return true;
    }
    return false;
}

double Document::total() const
{
    return items->total();
}

double Document::taxValue() const
{
    return items->taxValue();
}

double Document::taxBaseSum() const
{
    return items->taxBaseSum();
}

double Document::discount() const
{
    // The line figures are added as they are, with no rounding of the sum; the same holds for the
    // two tax-free sums below.
    double sum = 0;
    for (const Record *row : qAsConst(items->rows))
        sum += static_cast<const DocumentItem *>(row)->discount();
    return sum;
}

double Document::discountTaxFree() const
{
    double sum = 0;
    for (const Record *row : qAsConst(items->rows))
        sum += static_cast<const DocumentItem *>(row)->discountTaxFree();
    return sum;
}

double Document::totalTaxFree() const
{
    double sum = 0;
    for (const Record *row : qAsConst(items->rows))
        sum += static_cast<const DocumentItem *>(row)->totalTaxFree();
    return sum;
}

// With a total of 100 and payments of 30 and 0, the loop stops at the 0 and returns 100, not 30
// and not 130. No payments at all give 0, since the loop never runs.
double Document::paymentSum(double (*figure)(const Record *)) const
{
    double sum = 0;
    for (const Record *row : qAsConst(payments->rows)) {
        const double value = figure(row);
        if (value == 0)
            return total();
        sum += value;
    }
    // Going through text with two decimals removes the residue of binary fractions: 0.1 + 0.2 adds
    // up to 0.30000000000000004 and comes back as 0.3.
    return QString::number(sum, 'f', 2).toDouble();
}

double Document::paymentAmountTotal() const
{
    return paymentSum(amountOf);
}

double Document::paymentReceivedTotal() const
{
    return paymentSum(receivedOf);
}

double Document::unpaid() const
{
    const DocumentType *type = documentType();
    // Only a known type that takes no payment owes nothing by definition; an unknown type is still
    // calculated. A total of 100 with 30 paid passes 70 to Money::settled, and a payment with
    // amount 0 covers the total, so the rest is 0.
    if (type && !type->payment())
        return 0;
    const double rest = total() - paymentAmountTotal();
    return Money::settled(rest);
}

QString Document::paymentType() const
{
    QList<int> kinds;
    for (const Record *row : qAsConst(payments->rows))
        kinds.append(row->value(QStringLiteral("type")).toInt());
    return DocumentSummary::paymentLetter(kinds);
}

QString Document::contactInfo() const
{
    return DocumentSummary::contactText(m_contact);
}

QString Document::installmentInfo() const
{
    QList<double> amounts;
    for (const Record *row : qAsConst(installments->rows))
        amounts.append(row->value(QStringLiteral("amount")).toDouble());
    return DocumentSummary::installmentText(amounts);
}

QString Document::anyDescription() const
{
    const QList<Record *> &lines = items->rows;
    // The first line's description reads the catalogue: only when it is shown.
    const QString own = description();
    const QString first = own.isEmpty() && !lines.isEmpty()
        ? static_cast<const DocumentItem *>(lines.first())->description()
        : QString();
    return DocumentSummary::shortDescription(own, lines.size(), first);
}

bool Document::deletePending()
{
    // The list is copied and emptied first because failed rows are put back into it during the
    // loop. Every row is tried, even after one fails.
    const QList<Record *> pending = m_pendingDeletes;
    m_pendingDeletes.clear();
    for (Record *row : pending) {
        if (deleteRow(row))
            releaseShared(row, this);
        else
            m_pendingDeletes.append(row);
    }
    return m_pendingDeletes.isEmpty();
}

bool Document::clear()
{
    setTypeId(1);
    setCustomerId(0);
    setGuarantorId(0);
    // Earlier leftovers are retried before new failures are added, so no row is tried twice in one
    // call. A failure does not stop the steps below; it only makes the result false.
    bool done = deletePending();
    m_pendingDeletes += deleteRows(payments, this);
    m_pendingDeletes += deleteRows(items, this);
    m_pendingDeletes += deleteRows(installments, this);
    m_pendingDeletes += deleteRows(accessRows, this);
    done = done && m_pendingDeletes.isEmpty();
    if (m_contact) {
        // The contact and its id are let go only after the row is deleted. On failure both stay,
        // so a later clear can try again.
        if (m_contact->dbDelete()) {
            setContact(nullptr);
            setContactId(0);
        } else {
            qCCritical(lcDocuments) << objectName() << "Kontakt nije obrisan iz baze" << *m_contact;
            done = false;
        }
    }
    // Loads an address known only by its id, so that its row is deleted too. With no address the
    // else branch still runs and empties the delivery type and date.
    Address *address = deliveryAddress();
    if (address && !address->dbDelete()) {
        qCCritical(lcDocuments) << objectName() << "Adresa isporuke nije obrisana iz baze" << *address;
        done = false;
    } else {
        setDeliveryAddress(nullptr);
        setDeliveryTypeId(0);
        setDeliveryDate(QDate());
    }
    // Must come after setTypeId, which copies the note of type 1 into the header.
    setNote(QString());
    setDescription(QString());
    setCode(QString());
    return done;
}

void Document::onChildModelChanged()
{
    // The save runs first, so the check and its signals describe the rows as the save left them.
    dbSave();
    validate();
}

bool Document::validate()
{
    // sender() names an object only while a slot runs through a signal; in a direct call it is
    // null. It serves the log alone and does not change the result.
    if (sender() == items)
        qCWarning(lcDocuments) << objectName() << "documentItemModel datachanged";
    // Taken from the type on every check, so a changed type reaches the lines; without a known
    // type the direction stays as it was.
    if (const DocumentType *type = documentType())
        items->stockDirection = type->stock();

    const DocumentValidation check(*this);
    using Part = DocumentValidation::Part;
    // Each part emits exactly one of its three signals.
    const auto report = [&](Part part, void (PartSignals::*ready)(), void (PartSignals::*empty)(),
                            void (PartSignals::*error)()) {
        // Any state other than Ready and Empty is reported as an error, so a state added to the
        // enum would end up there too.
        const DocumentValidation::State state = check.state(part);
        (this->*(state == DocumentValidation::Ready ? ready : state == DocumentValidation::Empty ? empty : error))();
    };
    report(Part::Items, &PartSignals::itemsReady, &PartSignals::itemsEmpty, &PartSignals::itemsError);
    report(Part::Payments, &PartSignals::paymentsReady, &PartSignals::paymentsEmpty, &PartSignals::paymentsError);
    if (!check.typeKnown())
        qCCritical(lcDocuments) << objectName() << "Nema definisanu vrstu dokumenta";
    report(Part::Installment, &PartSignals::installmentReady, &PartSignals::installmentEmpty,
           &PartSignals::installmentError);
    report(Part::Customer, &PartSignals::customerReady, &PartSignals::customerEmpty, &PartSignals::customerError);
    report(Part::Contact, &PartSignals::contactReady, &PartSignals::contactEmpty, &PartSignals::contactError);
    report(Part::Delivery, &PartSignals::deliveryReady, &PartSignals::deliveryEmpty, &PartSignals::deliveryError);
    report(Part::Subject, &PartSignals::subjectReady, &PartSignals::subjectEmpty, &PartSignals::subjectError);
    report(Part::Note, &PartSignals::noteReady, &PartSignals::noteEmpty, &PartSignals::noteError);

    // Emitted after the signals of all parts, so directly connected receivers have seen each
    // part's state before they get the overall answer.
    emit documentReady(check.ready());
    return check.ready();
}

QDebug operator<<(QDebug debug, const Document &document)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Dokument: " << document.id();
    return debug;
}

namespace {

// The city's name from the process-wide list; empty when the list does not hold it.
QString cityName(int cityId, bool *found = nullptr)
{
    const Record *city = CityModel::instance()->idMap.value(cityId);
    if (found)
        *found = city != nullptr;
    return city ? city->value(QStringLiteral("name")).toString() : QString();
}

} // namespace

void Document::loadRecord(const QSqlRecord &record)
{
    Record::loadRecord(record);
    // The child tables are read by this id, so the header has to be loaded first.
    const int documentId = id();
    items->loadTable(documentId);
    payments->load(documentId);
    installments->load(documentId);
    accessRows->loadTable(documentId);
    // The contact is read at once, whereas the delivery address waits for the first call of
    // deliveryAddress.
    const int contact = contactId();
    if (contact != 0) {
        auto *loaded = new Contact();
        loaded->dbSelect(contact);
        // An id without a row leaves an empty record, which is deleted here directly because
        // nothing observes it yet; contact_id keeps its value.
        if (loaded->isEmpty())
            delete loaded;
        else
            setContact(loaded);
    }
}

void Document::loadJsonObject(const QJsonObject &object)
{
    if (object.isEmpty())
        return;
    Record::loadJsonObject(object);
    // A missing key leaves the model untouched, while a key with an empty array is still passed on
    // to it. Payments and instalments are not read here, although toJsonObject writes them.
    if (object.contains(QStringLiteral("documentItem")))
        items->loadJsonArray(object.value(QStringLiteral("documentItem")).toArray());
    if (object.contains(QStringLiteral("access")))
        accessRows->loadJsonArray(object.value(QStringLiteral("access")).toArray());
}

QJsonObject Document::toJsonObject() const
{
    QJsonObject object = Record::toJsonObject();
    object.insert(QStringLiteral("documentItem"), items->toJsonArray());
    object.insert(QStringLiteral("documentPayment"), payments->toJsonArray());
    object.insert(QStringLiteral("documentInstallment"), installments->toJsonArray());
    object.insert(QStringLiteral("access"), accessRows->toJsonArray());

    QJsonObject address;
    const int addressId = deliveryAddressId();
    if (addressId != 0) {
        // A temporary record read from the database, so unsaved edits of the held address are not
        // in the output. The city name is added to this copy only and does not touch the held
        // address.
        Address stored;
        stored.dbSelect(addressId);
        const int cityId = stored.value(QStringLiteral("city_id")).toInt();
        bool found = false;
        const QString city = cityName(cityId, &found);
        // A city missing from the list is logged and goes out as an empty name; the address is
        // still sent.
        if (!found)
            qCCritical(lcDocuments) << objectName() << "NIje pronadjen gradu id " << cityId;
        stored.insert(QStringLiteral("city"), city);
        address = stored.toJsonObject();
    }
    object.insert(QStringLiteral("deliveryAddress"), address);

    QJsonObject contact;
    const int contactRow = contactId();
    if (contactRow != 0) {
        Contact stored;
        stored.dbSelect(contactRow);
        // An id without a row yields an empty contact object instead of a record of blanks.
        if (!stored.isEmpty()) {
            stored.insert(QStringLiteral("city"), cityName(stored.value(QStringLiteral("city_id")).toInt()));
            contact = stored.toJsonObject();
        }
    }
    object.insert(QStringLiteral("contact"), contact);
    return object;
}

bool Document::isModified() const
{
    // Changes made only to the contact, the delivery address or access rows do not count here; a
    // caller that depends on them has to ask those records itself.
    for (const Record *row : qAsConst(items->rows)) {
        if (row->isModified())
            return true;
    }
    for (const Record *row : qAsConst(payments->rows)) {
        if (row->isModified())
            return true;
    }
    for (const Record *row : qAsConst(installments->rows)) {
        if (row->isModified())
            return true;
    }
    return Record::isModified();
}

void Document::addToSnapshot(SaveSnapshot &snapshot)
{
    snapshot.add(this);
    snapshot.add(m_contact);
    // May load the address as a side effect. Contact and address are passed as null when the
    // document has none.
    snapshot.add(deliveryAddress());
    snapshot.addModel(accessRows);
    snapshot.addModel(items);
    // Each line has its own discount model, which the line model's entry does not stand for, so
    // they are added one by one.
    for (Record *row : qAsConst(items->rows))
        snapshot.addModel(static_cast<DocumentItem *>(row)->discountModel());
    snapshot.addModel(payments);
    snapshot.addModel(installments);
}

bool Document::dbSave()
{
    // Null tells the save that the caller brings no snapshot; dbSaveWith passes the one already
    // taken.
    return DocumentSave::save(*this, nullptr);
}

bool Document::dbSaveWith(SaveSnapshot &taken)
{
    return DocumentSave::save(*this, &taken);
}

bool Document::dbDelete()
{
    return DocumentSave::remove(*this);
}

bool operator>(const Document &incoming, const Document &held)
{
    if (incoming.id() != held.id())
        return false;
    // Only a higher version wins: 4 against 3 is true, 3 against 4 or 3 against 3 is false. A null
    // version counts as 0.
    return incoming.value(QStringLiteral("version")).toInt() > held.value(QStringLiteral("version")).toInt();
}
