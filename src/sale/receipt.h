#pragma once

#include "documents/partsignals.h"
#include "sale/payment.h"
#include "sale/receiptitem.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSqlRecord>
#include <QString>

class Address;
class Contact;
class DeliveryType;
class Document;
class FPReceipt;
class InstallmentModel;
class ReceiptItemsModel;
class ReceiptPaymentsModel;

// A sale built outside the sales screen: lines, payments, instalments and the header of the document it becomes;
// checks itself with a signal per area and fills the fiscal printer's receipt.
class Receipt : public PartSignals
{
    Q_OBJECT
    Q_PROPERTY(bool queued READ isQueued WRITE setQueued NOTIFY queuedChanged)
    Q_PROPERTY(bool printing READ isPrinting WRITE setPrinting NOTIFY printing)
    Q_PROPERTY(bool deleteMe READ deleteMe WRITE setDeleteMe NOTIFY deleteMeChanged)
    Q_PROPERTY(int fiscalId READ fiscalId WRITE setFiscalId NOTIFY fiscalIdChanged)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    explicit Receipt(QObject *parent = nullptr);
    ~Receipt() override;

    ReceiptItemsModel *items();
    ReceiptPaymentsModel *payments();
    InstallmentModel *installments();
    FPReceipt *fpReceipt() const { return m_fpReceipt; }

    bool isQueued() const { return m_queued; }
    bool isPrinting() const { return m_printing; }
    bool deleteMe() const { return m_deleteMe; }
    int fiscalId() const { return m_fiscalId; }
    bool readOnly() const { return m_status == QLatin1String("ok"); }
    QString status() const { return m_status; }

    bool isEmpty() const;
    bool hasData() const;
    // Sums over the lines with an item; not rounded.
    double taxBaseSum() const;
    double taxSum() const;
    double discountSum() const;
    double totalSum() const;
    // A payment of 0 pays the whole receipt.
    double paymentSum() const;
    double unpaid() const;

    // Merges into the first line of the same item, price and discounts; lines with a fixed or directly set
    // discount are never merged.
    void append(ReceiptItem line);
    // Takes the line's negative quantity off the equal lines, first to last.
    void cancel(ReceiptItem line);
    void fpReceiptLoad();
    // Writes the status into the saved document row; the receipt's own status stays.
    void update(const QString &status);
    // Writes the document, its lines with their discounts, payments, instalments, contact and delivery address
    // in one transaction of the calling thread's connection; true when it was committed.
    bool savea();
    // Empties the receipt, then reads the stored document of the id into it.
    void load(unsigned id);
    void clear();
    void generateTestData();

    quint32 documentId = 0;
    QString type;
    quint32 number = 0;
    QString code;
    QString description;
    QString note;
    QDateTime issueDate;
    quint32 customerId = 0;
    quint32 supplierId = 0;
    quint32 guarantorId = 0;
    quint32 companyId = 0;
    quint32 userId = 0;
    quint32 shiftId = 0;
    DeliveryType *deliveryType = nullptr;
    Address *deliveryAddress = nullptr;
    QDate deliveryDate;
    Contact *contact = nullptr;
    bool fiscal = true;
    int operatorId = 0;
    QString operatorText1;
    QString operatorText2;
    QString operatorText3;
    QSqlRecord record;

signals:
    void completed();
    void failed();
    void queuedChanged(bool queued);
    void printing(bool printing);
    void deleteMeChanged(bool deleteMe);
    void itemsChanged();
    void paymentsChanged();
    void receiptReady(bool ready);
    void receiptEmpty();
    void guarantorReady();
    void guarantorEmpty();
    void guarantorError();
    void fiscalIdChanged(int fiscalId);
    void readOnlyChanged(bool readOnly);
    void statusChanged(const QString &status);

public slots:
    // Adds the document's lines and payments; the receipt is not emptied first.
    void loadDocument(Document *document);
    void setQueued(bool queued);
    void setPrinting(bool printing);
    void setDeleteMe(bool deleteMe);
    void notifyCompleted();
    void notifyFailed();
    void appendPayment(Payment payment);
    bool validate();
    void setFiscalId(int fiscalId);
    void setStatus(const QString &status);

private:
    ReceiptItemsModel *m_items = nullptr;
    ReceiptPaymentsModel *m_payments = nullptr;
    InstallmentModel *m_installments = nullptr;
    FPReceipt *m_fpReceipt = nullptr;
    bool m_queued = false;
    bool m_printing = false;
    bool m_deleteMe = false;
    int m_fiscalId = 1;
    QString m_status = QStringLiteral("open");
};
