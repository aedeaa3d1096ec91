#include "document.h"

#include "catalogue/subjectmodel.h"
#include "core/clock.h"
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
#include "documents/documentslog.h"
#include "documents/documenttypemodel.h"
#include "documents/installmentmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlRecord>

#include <functional>

namespace {

QVariant nullForZero(int id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

QVariant nullForEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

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
        if (!query.exec())
            return false;
    }
    return row->dbDelete();
}

// Takes every row and every queued delete out of the model and deletes each from the database at once; the rows
// whose delete fails are handed back, held by the key, so that they do not come back with the document.
template<typename T> QList<Record *> deleteRows(SyncTableTemplate<T> *model, void *key)
{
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

std::function<int()> Document::currentFiscalClosureId;

Document::Document(QObject *parent)
    : PartSignals(parent)
    , Record(QStringLiteral("document"))
{
    items = new DocumentItemModel(this);
    payments = new DocumentPaymentModel(this);
    installments = new InstallmentModel(this);
    accessRows = new AccessModel(this);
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
    for (Record *row : qAsConst(m_pendingDeletes))
        releaseShared(row, this);
}

bool Document::readOnly() const
{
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

void Document::setContact(Contact *contact)
{
    if (contact == m_contact)
        return;
    if (contact)
        contact->registerObserver(this);
    Contact *held = m_contact;
    m_contact = contact;
    releaseShared(held, this);
}

void Document::setDeliveryAddress(Address *address)
{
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
    const int closure = currentFiscalClosureId ? currentFiscalClosureId() : 0;
    if (!currentFiscalClosureId)
        qCWarning(lcDocuments) << objectName() << "Nije dostupan fiskalni period, dokument ostaje bez njega";
    setFiscalClosureId(closure);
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

void Document::setTypeId(int id)
{
    DocumentTypeModel *types = DocumentTypeModel::instance();
    if (const auto *type = static_cast<const DocumentType *>(types->idMap.value(id))) {
        insert(QStringLiteral("type_id"), id);
        setType(type->type());
        setNote(type->note());
        return;
    }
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

double Document::paymentSum(double (*figure)(const Record *)) const
{
    double sum = 0;
    for (const Record *row : qAsConst(payments->rows)) {
        const double value = figure(row);
        if (value == 0)
            return total();
        sum += value;
    }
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
    if (type && !type->payment())
        return 0;
    const double rest = total() - paymentAmountTotal();
    return Money::settled(rest);
}

QString Document::paymentType() const
{
    if (payments->rows.isEmpty())
        return QString();
    int highest = payments->rows.first()->value(QStringLiteral("type")).toInt();
    for (const Record *row : qAsConst(payments->rows))
        highest = qMax(highest, row->value(QStringLiteral("type")).toInt());
    if (highest < 0)
        return QString();
    static const char *const letters[] = { "G", "O", "C", "K", "V" };
    return highest <= 4 ? QString::fromLatin1(letters[highest]) : QStringLiteral("?");
}

QString Document::contactInfo() const
{
    if (!m_contact)
        return QString();
    const QString end = QStringLiteral("\r\n");
    QString text = m_contact->value(QStringLiteral("name")).toString() + end;
    const auto line = [&](const char *label, const char *field) {
        const QString value = m_contact->value(QLatin1String(field)).toString();
        if (!value.isEmpty())
            text += QLatin1String(label) + value + end;
    };
    line("Adresa: ", "address");
    line("JMBG: ", "identity_number");
    line("Telefon: ", "phone");
    line("ID Broj: ", "approval_number");
    return text;
}

QString Document::installmentInfo() const
{
    if (installments->rows.isEmpty())
        return QString();
    QList<QPair<QString, int>> groups;
    for (const Record *row : qAsConst(installments->rows)) {
        const QString amount = QString::number(row->value(QStringLiteral("amount")).toDouble(), 'f', 2);
        if (!groups.isEmpty() && groups.last().first == amount)
            ++groups.last().second;
        else
            groups.append({ amount, 1 });
    }
    QString text = QStringLiteral("Odloženo plaćanje:\r\n");
    for (int i = 0; i < groups.size(); ++i) {
        text += QString::number(groups.at(i).second) + QStringLiteral(" rata u iznosu od ") + groups.at(i).first
            + QStringLiteral("€");
        if (i + 1 < groups.size())
            text += QStringLiteral("\r\n");
    }
    return text;
}

QString Document::anyDescription() const
{
    const QString own = description();
    if (!own.isEmpty())
        return own;
    const int count = items->rows.size();
    if (count == 0)
        return QString();
    const QString first = static_cast<const DocumentItem *>(items->rows.first())->description();
    if (count == 1)
        return first;
    return first + QStringLiteral(" (+") + QString::number(count - 1) + QStringLiteral(" artikala)");
}

bool Document::deletePending()
{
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
    bool done = deletePending();
    m_pendingDeletes += deleteRows(payments, this);
    m_pendingDeletes += deleteRows(items, this);
    m_pendingDeletes += deleteRows(installments, this);
    m_pendingDeletes += deleteRows(accessRows, this);
    done = done && m_pendingDeletes.isEmpty();
    if (m_contact) {
        if (m_contact->dbDelete()) {
            setContact(nullptr);
            setContactId(0);
        } else {
            qCCritical(lcDocuments) << objectName() << "Kontakt nije obrisan iz baze" << *m_contact;
            done = false;
        }
    }
    Address *address = deliveryAddress();
    if (address && !address->dbDelete()) {
        qCCritical(lcDocuments) << objectName() << "Adresa isporuke nije obrisana iz baze" << *address;
        done = false;
    } else {
        setDeliveryAddress(nullptr);
        setDeliveryTypeId(0);
        setDeliveryDate(QDate());
    }
    setNote(QString());
    setDescription(QString());
    setCode(QString());
    return done;
}

void Document::onChildModelChanged()
{
    dbSave();
    validate();
}

bool Document::validate()
{
    if (sender() == items)
        qCWarning(lcDocuments) << objectName() << "documentItemModel datachanged";
    const DocumentType *type = documentType();
    if (type)
        items->stockDirection = type->stock();

    if (items->rows.isEmpty())
        emit itemsEmpty();
    else
        emit itemsReady();

    int errors = 0;
    if (unpaid() != 0) {
        emit paymentsError();
        errors = 1;
    } else if (paymentReceivedTotal() != 0) {
        emit paymentsReady();
    } else {
        emit paymentsEmpty();
    }

    if (!type)
        qCCritical(lcDocuments) << objectName() << "Nema definisanu vrstu dokumenta";
    bool customerNeeded = type && type->customer();
    bool contactNeeded = type && type->contact();
    double installmentSum = 0;
    for (const Record *row : qAsConst(payments->rows)) {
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

    if (QString::number(installments->total(), 'f', 2) == QString::number(installmentSum, 'f', 2)) {
        if (installmentSum > 0)
            emit installmentReady();
        else
            emit installmentEmpty();
    } else {
        emit installmentError();
        ++errors;
    }

    bool subjectFault = false;
    if (customerId() != 0) {
        emit customerReady();
    } else if (customerNeeded) {
        emit customerError();
        ++errors;
        subjectFault = true;
    } else {
        emit customerEmpty();
    }

    if (m_contact) {
        emit contactReady();
    } else if (contactNeeded) {
        ++errors;
        subjectFault = true;
        emit contactError();
    } else {
        emit contactEmpty();
    }

    const bool hasDeliveryType = intValue(QStringLiteral("delivery_type_id")) != 0;
    if (needDelivery()) {
        if (hasDeliveryType) {
            emit deliveryReady();
        } else {
            ++errors;
            emit deliveryError();
        }
    } else if (hasDeliveryType) {
        ++errors;
        emit deliveryError();
    } else {
        emit deliveryEmpty();
    }

    if (subjectFault)
        emit subjectError();
    else if (customerId() != 0 || m_contact || hasDeliveryType)
        emit subjectReady();
    else
        emit subjectEmpty();

    if (!note().isEmpty() || !description().isEmpty())
        emit noteReady();
    else
        emit noteEmpty();

    emit documentReady(errors == 0);
    return errors == 0;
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
    const int documentId = id();
    items->loadTable(documentId);
    payments->load(documentId);
    installments->load(documentId);
    accessRows->loadTable(documentId);
    const int contact = contactId();
    if (contact != 0) {
        auto *loaded = new Contact();
        loaded->dbSelect(contact);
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
        Address stored;
        stored.dbSelect(addressId);
        const int cityId = stored.value(QStringLiteral("city_id")).toInt();
        bool found = false;
        const QString city = cityName(cityId, &found);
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
    snapshot.add(deliveryAddress());
    snapshot.addModel(accessRows);
    snapshot.addModel(items);
    for (Record *row : qAsConst(items->rows))
        snapshot.addModel(static_cast<DocumentItem *>(row)->discountModel());
    snapshot.addModel(payments);
    snapshot.addModel(installments);
}

bool Document::dbSave()
{
    return save(nullptr);
}

bool Document::dbSaveWith(SaveSnapshot &taken)
{
    return save(&taken);
}

bool Document::save(SaveSnapshot *taken)
{
    // Rows an earlier clear could not delete go first; they do not belong to this save's transaction.
    if (!deletePending())
        qCWarning(lcDocuments) << objectName() << "Dokument ima neobrisane zapise" << m_pendingDeletes.size();

    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    // Without a transaction the rows would be written one by one: a failure would leave part of the sale.
    if (!baza->beginTransaction(db)) {
        qCCritical(lcDocuments) << objectName() << "greska START/BEGIN TRANSACTION " << db.lastError().text();
        return false;
    }

    SaveSnapshot own;
    if (!taken)
        addToSnapshot(own);
    SaveSnapshot &snapshot = taken ? *taken : own;
    Address *address = deliveryAddress();

    int errors = 0;
    if (address) {
        if (address->dbSave()) {
            // A new address reaches the header in this save.
            if (address->id() != deliveryAddressId())
                insert(QStringLiteral("delivery_address_id"), nullForZero(address->id()));
        } else {
            qCCritical(lcDocuments) << objectName() << "greska unosa nacina isporuke ";
            ++errors;
        }
    }

    Record stored = *this;
    stored.revert();
    if (!keepsIssueDate && stored.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
        setIssueDate(Clock::now());

    const auto saveHeader = [&]() {
        if (Record::dbSave())
            return true;
        qCCritical(lcDocuments).noquote()
            << objectName() << " greska cuvanja dokumenta "
            << QString::fromUtf8(QJsonDocument(Record::toJsonObject()).toJson(QJsonDocument::Compact));
        ++errors;
        return false;
    };
    const bool headerSaved = saveHeader();
    const int documentId = id();

    accessRows->setDocumentId(documentId);
    if (!accessRows->dbSave()) {
        qCCritical(lcDocuments) << objectName() << " greska cuvanja pristupa za dokument " << documentId;
        ++errors;
    }
    items->setDocumentId(documentId);
    if (!items->dbSave()) {
        qCCritical(lcDocuments) << objectName() << " greska cuvanja stavki za dokument " << documentId;
        ++errors;
    }
    payments->setDocumentId(documentId);
    if (!payments->dbSave()) {
        qCCritical(lcDocuments) << objectName() << " greska cuvanja placanja za dokument " << documentId;
        ++errors;
    }
    installments->setDocumentId(documentId);
    if (!installments->dbSave()) {
        qCCritical(lcDocuments) << objectName() << " greska cuvanja rata za dokument " << documentId;
        ++errors;
    }

    bool contactSaved = true;
    if (m_contact) {
        contactSaved = m_contact->dbSave();
        if (contactSaved) {
            const int before = contactId();
            setContactId(m_contact->id());
            // A new contact's id reaches the header row in the same save.
            if (headerSaved && contactId() != before)
                saveHeader();
        } else {
            qCCritical(lcDocuments) << objectName() << " greska cuvanja kontakt informacija za dokument " << documentId;
        }
    }

    if (errors == 0 && contactSaved) {
        // A failed commit is rolled back by the manager.
        if (baza->commitTransaction(db))
            return true;
        const QString error = db.lastError().text();
        // Undone and saved again, a save the server did commit would store its new rows twice.
        if (snapshot.committedAfterAll(db))
            return true;
        qCCritical(lcDocuments) << objectName() << "greska unosa racuna u bazu (commit)" << error;
    } else if (!baza->rollbackTransaction(db)) {
        qCCritical(lcDocuments) << objectName() << "Greska poziva Rollback operacije " << db.lastError().text();
    }
    snapshot.restore();
    return false;
}

bool Document::dbDelete()
{
    if (dbState() == NotInDatabase)
        return Record::dbDelete();
    // A file database does not enforce foreign keys: the rows of the document would outlive it.
    static const char *const children[] = {
        ("DELETE FROM document_item_discount WHERE document_item_id IN "
         "(SELECT id FROM document_item WHERE document_id = ?)"),
        "DELETE FROM document_item WHERE document_id = ?",
        "DELETE FROM payment WHERE document_id = ?",
        "DELETE FROM installment WHERE document_id = ?",
        "DELETE FROM access WHERE document_id = ?",
        "DELETE FROM item_log WHERE document_id = ?",
    };
    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    if (!baza->beginTransaction(db)) {
        qCCritical(lcDocuments) << objectName() << "Dokument nije obrisan" << id() << db.lastError().text();
        return false;
    }
    SaveSnapshot snapshot;
    snapshot.add(this);
    const int documentId = id();
    bool deleted = true;
    for (const char *statement : children) {
        SqlQuery query(db);
        query.prepare(QLatin1String(statement));
        query.addBindValue(documentId);
        if (!query.exec()) {
            qCCritical(lcDocuments) << objectName() << "Dokument nije obrisan" << documentId
                                    << query.lastError().text();
            deleted = false;
            break;
        }
    }
    deleted = deleted && Record::dbDelete();
    if (deleted && baza->commitTransaction(db))
        return true;
    if (!deleted)
        baza->rollbackTransaction(db);
    snapshot.restore();
    return false;
}

bool operator>(const Document &incoming, const Document &held)
{
    if (incoming.id() != held.id())
        return false;
    return incoming.value(QStringLiteral("version")).toInt() > held.value(QStringLiteral("version")).toInt();
}
