#include "documentsave.h"

#include "core/clock.h"
#include "database/baza.h"
#include "database/contact.h"
#include "database/savesnapshot.h"
#include "database/sqlquery.h"
#include "documents/accessmodel.h"
#include "documents/address.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/documentslog.h"
#include "documents/installmentmodel.h"

#include <QJsonDocument>
#include <QSqlError>

namespace {

// Saves one child model with the document's id; a failure is logged with the model's text and counted.
template<typename Model> void saveRows(const Document &document, Model *model, const char *failure, int &errors)
{
    const int documentId = document.id();
    model->setDocumentId(documentId);
    if (model->dbSave())
        return;
    qCCritical(lcDocuments) << document.objectName() << failure << documentId;
    ++errors;
}

} // namespace

bool DocumentSave::save(Document &document, SaveSnapshot *taken)
{
    const QString name = document.objectName();
    // Rows an earlier clear could not delete go first; they do not belong to this save's transaction.
    if (!document.deletePending())
        qCWarning(lcDocuments) << name << "Dokument ima neobrisane zapise" << document.pendingDeletes();

    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    // Without a transaction the rows would be written one by one: a failure would leave part of the sale.
    if (!baza->beginTransaction(db)) {
        qCCritical(lcDocuments) << name << "greska START/BEGIN TRANSACTION " << db.lastError().text();
        return false;
    }

    SaveSnapshot own;
    if (!taken)
        document.addToSnapshot(own);
    SaveSnapshot &snapshot = taken ? *taken : own;
    Address *address = document.deliveryAddress();

    int errors = 0;
    if (address) {
        if (address->dbSave()) {
            // A new address reaches the header in this save.
            if (address->id() != document.deliveryAddressId())
                document.insert(QStringLiteral("delivery_address_id"),
                                address->id() == 0 ? QVariant() : QVariant(address->id()));
        } else {
            qCCritical(lcDocuments) << name << "greska unosa nacina isporuke ";
            ++errors;
        }
    }

    Record stored = document;
    stored.revert();
    if (!document.keepsIssueDate && stored.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
        document.setIssueDate(Clock::now());

    const auto saveHeader = [&]() {
        if (document.Record::dbSave())
            return true;
        qCCritical(lcDocuments).noquote()
            << name << " greska cuvanja dokumenta "
            << QString::fromUtf8(QJsonDocument(document.Record::toJsonObject()).toJson(QJsonDocument::Compact));
        ++errors;
        return false;
    };
    const bool headerSaved = saveHeader();

    saveRows(document, document.accessRows, " greska cuvanja pristupa za dokument ", errors);
    saveRows(document, document.items, " greska cuvanja stavki za dokument ", errors);
    saveRows(document, document.payments, " greska cuvanja placanja za dokument ", errors);
    saveRows(document, document.installments, " greska cuvanja rata za dokument ", errors);

    bool contactSaved = true;
    if (Contact *contact = document.contact()) {
        contactSaved = contact->dbSave();
        if (contactSaved) {
            const int before = document.contactId();
            document.setContactId(contact->id());
            // A new contact's id reaches the header row in the same save.
            if (headerSaved && document.contactId() != before)
                saveHeader();
        } else {
            qCCritical(lcDocuments) << name << " greska cuvanja kontakt informacija za dokument " << document.id();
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
        qCCritical(lcDocuments) << name << "greska unosa racuna u bazu (commit)" << error;
    } else if (!baza->rollbackTransaction(db)) {
        qCCritical(lcDocuments) << name << "Greska poziva Rollback operacije " << db.lastError().text();
    }
    snapshot.restore();
    return false;
}

bool DocumentSave::remove(Document &document)
{
    if (document.dbState() == Record::NotInDatabase)
        return document.Record::dbDelete();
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
    const int documentId = document.id();
    if (!baza->beginTransaction(db)) {
        qCCritical(lcDocuments) << document.objectName() << "Dokument nije obrisan" << documentId
                                << db.lastError().text();
        return false;
    }
    SaveSnapshot snapshot;
    snapshot.add(&document);
    bool deleted = true;
    for (const char *statement : children) {
        SqlQuery query(db);
        query.prepare(QLatin1String(statement));
        query.addBindValue(documentId);
        if (!query.exec()) {
            qCCritical(lcDocuments) << document.objectName() << "Dokument nije obrisan" << documentId
                                    << query.lastError().text();
            deleted = false;
            break;
        }
    }
    deleted = deleted && document.Record::dbDelete();
    if (deleted && baza->commitTransaction(db))
        return true;
    if (!deleted)
        baza->rollbackTransaction(db);
    snapshot.restore();
    return false;
}
