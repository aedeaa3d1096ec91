#pragma once

#include "database/synctabletemplate.h"
#include "documents/documentitem.h"

#include <QModelIndexList>

class Discount;
class ItemStock;
class ItemStockModel;

// The lines of one document: seven columns for the sales screen, the document's sums, repeated scans merged
// into one line, and discounts given to selected lines.
class DocumentItemModel : public SyncTableTemplate<DocumentItem>
{
    Q_OBJECT
    Q_PROPERTY(int documentId READ documentId WRITE setDocumentId NOTIFY documentIdChanged)

public:
    explicit DocumentItemModel(QObject *parent = nullptr);
    ~DocumentItemModel() override;

    int documentId() const { return m_documentId; }
    // Sum of the lines' tax values.
    double taxValue() const;
    // Replaces the lines by those of the document; a failed query keeps them.
    void loadTable(int documentId);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The store's stock, not owned; the stock icon and tool tip need it.
    ItemStockModel *stockModel = nullptr;
    // The stock effect of the document's type: -1 out, 1 in, 0 none, 2 set.
    int stockDirection = 0;

public slots:
    double total() const;
    // Over the lines with a catalogue item only.
    double taxBaseSum() const;
    // These change the line without a model signal: the caller refreshes its view.
    void setItemPrice(double price, int row);
    void setItemTotal(double total, int row);
    void setItemQuantity(double quantity, int row);
    // Adds the line, or sums it into the line of the same item, price, size and colour without discounts. A line
    // that cancels the held one is not added and stays the caller's.
    void merge(DocumentItem *item);
    void setDocumentId(int documentId);
    void addItemId(int itemId, double quantity);
    void addItemId(int itemId);
    // A percent goes to every selected line as it is; an amount is shared in proportion to the lines' bases.
    // Null takes the discounts off the selected lines.
    void applyDiscount(Discount *discount, QModelIndexList indexes);
    // Every line is detached, so that the next save inserts them as new rows.
    void dbDetach();

signals:
    void documentIdChanged(int documentId);

private:
    // The stock row the line takes its goods from, null when it has none or no stock model is set.
    const ItemStock *stockRow(const DocumentItem *line) const;
    QVariant display(const DocumentItem *line, int column) const;
    QVariant toolTip(const DocumentItem *line, int column) const;
    // The row joins the table inside the insertion the caller has begun.
    void appendRow(DocumentItem *line);

    int m_documentId = 0;
};
