/*
 * Passes through the source rows whose discount is active at the moment the filter tests them.
 */
#include "discountmodelfiltered.h"

#include "catalogue/discountmodel.h"

DiscountModelFiltered::DiscountModelFiltered(DiscountModel *model)
    : QSortFilterProxyModel(model)
    , discountModel(model)
{
    // discountModel is set before the source is attached, because the filter reads rows through
    // it.
    setSourceModel(model);
}

bool DiscountModelFiltered::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const Discount *discount = discountModel ? discountModel->at(sourceRow) : nullptr;
    return discount && discount->isActive();
}
