#pragma once

#include "catalogue/discount.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>

class DiscountModelFiltered;
class QSortFilterProxyModel;

// The process-wide table of discounts.
class DiscountModel : public SyncTableTemplate<Discount>
{
    Q_OBJECT

public:
    explicit DiscountModel(QObject *parent = nullptr);
    ~DiscountModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static DiscountModel *instance();
    static DiscountModel *one;

    // Reloads every row of table discount; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    DiscountModelFiltered *filteredModel = nullptr;

public slots:
    // Merges the server's discounts and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void update(QJsonArray array);
    // The discounts active today; one proxy, made on the first call, a child of the model.
    QSortFilterProxyModel *filterModel();
};
