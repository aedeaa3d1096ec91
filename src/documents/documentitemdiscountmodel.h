#pragma once

#include "database/synctabletemplate.h"
#include "documents/documentitemdiscount.h"

// The discount rows of one document or receipt line: loads them, stamps them with the line's id before they are
// saved and tells whether two lines carry the same discounts.
class DocumentItemDiscountModel : public SyncTableTemplate<DocumentItemDiscount>
{
    Q_OBJECT
    Q_PROPERTY(double baseValue READ baseValue WRITE setBaseValue NOTIFY baseValueChanged)
    Q_PROPERTY(double discount READ discount NOTIFY discountChanged)
    Q_PROPERTY(double discountedValue READ discountedValue NOTIFY discountedValueChanged)

public:
    explicit DocumentItemDiscountModel(QObject *parent = nullptr);
    ~DocumentItemDiscountModel() override;

    // Reads the rows of the line; a failed query changes nothing, the line's id included.
    void load(int documentItemId);
    // Writes the line's id into every row as a pending change.
    void setDocumentItemId(int documentItemId);
    int documentItemId() const { return m_documentItemId; }
    // Takes every row off and deletes it from the database at once; a row whose delete fails is queued, so the
    // next save deletes it.
    void deleteRows();
    // Every row is detached, so that the next save inserts it as a new row.
    void dbDetach();
    // The same discounts, applied the same way at the same rates, in the same order.
    bool equals(const DocumentItemDiscountModel *other) const;

    double baseValue() const { return m_baseValue; }
    double discount() const { return m_discount; }
    double discountedValue() const { return m_discountedValue; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    void setBaseValue(double baseValue);

signals:
    void baseValueChanged(double baseValue);
    void discountChanged(double discount);
    void discountedValueChanged(double discountedValue);

private:
    int m_documentItemId = 0;
    double m_baseValue = 0;
    double m_discount = 0;
    double m_discountedValue = 0;
};
