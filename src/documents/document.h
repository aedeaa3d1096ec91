#pragma once

#include "database/record.h"
#include "documents/partsignals.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

class AccessModel;
class Address;
class Contact;
class DeliveryType;
class DocumentItemModel;
class DocumentPaymentModel;
class DocumentType;
class InstallmentModel;
class SaveSnapshot;
class Subject;

// The business document: a header row of table document with the lines, payments, instalments and access rows
// it owns, its buyer contact and delivery address; its type decides what it needs before it may be finished.
class Document : public PartSignals, public Record
{
    Q_OBJECT

public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    bool readOnly() const override;
    // The header, then its lines (with their discounts), payments, instalments and access rows, and the contact.
    void loadRecord(const QSqlRecord &record) override;
    // The header's fields as pending changes; "documentItem" and "access" are merged into their models by id.
    void loadJsonObject(const QJsonObject &object) override;
    // The header with every child row and the delivery address and contact as stored in the database.
    QJsonObject toJsonObject() const override;
    // Lines (with their discounts), payments, instalments or the header have pending changes.
    bool isModified() const override;
    // The header and every row it holds become new copies that the next save inserts.
    void dbDetach() override;
    // The header row with the rows of every table that belongs to it (lines with their discounts, payments,
    // instalments, access rows, stock log), in one transaction: all of them or none.
    bool dbDelete() override;

    QString description() const;
    QString type() const;
    QString status() const;
    QString code() const;
    QString note() const;
    int typeId() const;
    int number() const;
    int fiscalId() const;
    int customerId() const;
    int companyId() const;
    int supplierId() const;
    int deliveryAddressId() const;
    int contactId() const;
    int locationId() const;
    QDate deliveryDate() const;
    QDateTime locationDate() const;

    DocumentType *documentType() const;
    Subject *customer() const;
    Subject *supplier() const;
    Subject *guarantor() const;
    Subject *location() const;
    QString customerName() const;
    QString locationName() const;
    QString locationCode() const;
    DeliveryType *deliveryType() const;
    // The held address; one known only by its id is loaded and held from then on.
    Address *deliveryAddress();

    // The buyer contact, shared with the contact form: each holder observes it and the last one deletes it.
    Contact *contact() const { return m_contact; }
    void setContact(Contact *contact);

    bool needDelivery() const;
    double total() const;
    double discount() const;
    double discountTaxFree() const;
    double taxValue() const;
    double totalTaxFree() const;
    // The letter of the highest fiscal payment kind: "G", "O", "C", "K", "V"; empty without payments.
    QString paymentType() const;
    QString contactInfo() const;
    QString installmentInfo() const;

    // Back to an empty document of type 1; every child row, the contact and the address are deleted from the
    // database. A child row that cannot be deleted stays pending (see deletePending); a contact or address that
    // cannot be deleted stays held. False when something could not be deleted.
    bool clear();
    // Deletes the child rows an earlier clear could not; those that still fail stay pending. The document's
    // save should run it first. False while some are pending.
    bool deletePending();
    int pendingDeletes() const { return m_pendingDeletes.size(); }
    // Adds what a save of the document may change in memory: the header, contact, address and every child row.
    void addToSnapshot(SaveSnapshot &snapshot);
    // As dbSave, with the snapshot the caller took of the document (addToSnapshot) right before, in place of one
    // of its own: a failed save puts the document back from it.
    bool dbSaveWith(SaveSnapshot &taken);

    // Set, a save keeps issue_date as it is also for a document not yet 'ok' (a parking ticket's entry time).
    bool keepsIssueDate = false;

    DocumentItemModel *items = nullptr;
    DocumentPaymentModel *payments = nullptr;
    InstallmentModel *installments = nullptr;
    AccessModel *accessRows = nullptr;

public slots:
    // The header and every child row in one transaction: all written and committed, or nothing (false).
    bool dbSave() override;
    // Saves the document and checks it again.
    void onChildModelChanged();
    // Emits one signal of every area and documentReady; true when nothing is missing.
    bool validate();
    double paymentReceivedTotal() const;
    double paymentAmountTotal() const;
    double unpaid() const;
    double taxBaseSum() const;
    QString anyDescription() const;
    void setContactId(int id);
    void setFiscalId(int fcid);
    void setFiscalClosureId(int fcid);
    void setCustomerId(int id);
    void setGuarantorId(int id);
    void setSupplierId(int id);
    void setDescription(const QString &text);
    void setNote(const QString &text);
    void setCode(const QString &text);
    void setUserId(int id);
    void setShiftId(int id);
    void setTypeId(int id);
    void setType(const QString &text);
    // The document holds the address besides its caller; null holds none.
    void setDeliveryAddress(Address *address);
    void setDeliveryTypeId(int id);
    void setDeliveryDate(QDate date);
    void setIssueDate(QDateTime dt);
    void setReceiptDate(QDateTime dt);
    void setDueDate(QDateTime dt);
    void setPaymentDate(QDateTime dt);
    QDateTime issueDate() const;
    QDateTime receiptDate() const;
    QDateTime dueDate() const;
    QDateTime paymentDate() const;

signals:
    void validated();
    void documentReady(bool ready);
    void documentEmpty();
    void stockReady();
    void stockEmpty();

private:
    void setIdField(const QString &field, int id);
    int intValue(const QString &field) const;
    // The sum of one figure over the payments, to cents; a payment whose figure is 0 stands for the whole document.
    double paymentSum(double (*figure)(const Record *)) const;

    Contact *m_contact = nullptr;
    Address *m_address = nullptr;
    // Child rows taken out of the document whose delete failed; held until deleted.
    QList<Record *> m_pendingDeletes;
};

QDebug operator<<(QDebug debug, const Document &document);
// Sync change test: same id and a higher version on the first.
bool operator>(const Document &incoming, const Document &held);
