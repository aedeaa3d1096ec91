#pragma once

#include <QSortFilterProxyModel>

class DiscountModel;

// The discounts of a discount model that are active today.
class DiscountModelFiltered : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // The model is both the parent and the source.
    explicit DiscountModelFiltered(DiscountModel *model);

    DiscountModel *discountModel = nullptr;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
