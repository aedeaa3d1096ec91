#pragma once

#include "database/synctabletemplate.h"
#include "documents/documentpayment.h"
#include "documents/paymenttype.h"

// The payments of one document: loads them, merges new payments and works out the change, which is given from
// the cash payment only, and gives the sums the document's checks need.
class DocumentPaymentModel : public SyncTableTemplate<DocumentPayment>
{
    Q_OBJECT
    Q_PROPERTY(int documentId READ documentId WRITE setDocumentId NOTIFY documentIdChanged)

public:
    explicit DocumentPaymentModel(QObject *parent = nullptr);
    ~DocumentPaymentModel() override;

    // Reads the payments of the document whose type row exists; a failed query changes nothing.
    void load(int documentId);
    int documentId() const { return m_documentId; }

    // Whether a payment is of the fiscal kind.
    bool contains(PaymentType::FiscalType kind) const;
    // Sums over every payment.
    double amount() const;
    double received() const;
    // Every payment leaves its document and the database: the next save inserts them anew.
    void dbDetach();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // Writes the document's id into every payment as a pending change.
    void setDocumentId(int documentId);
    // Takes the payment (it becomes a row or is destroyed; null adds nothing): a second cash payment raises
    // the cash row. Every amount becomes its received sum; a surplus over a target above 0 is given back as
    // change from the cash row.
    void merge(DocumentPayment *dp, double target);
    void merge(DocumentPayment *dp);
    // The sum of the amounts of the payments whose type has the flag column set.
    double requirementSum(const QString &flag) const;

signals:
    void documentIdChanged(int documentId);

private:
    DocumentPayment *cashRow() const;

    int m_documentId = 0;
};
