/*
 * Forwards an item search to the installed hook, or answers rejected.
 */
#include "itemsearch.h"

std::function<ItemSearch::Result(QWidget *, ItemSearch::Price)> ItemSearch::hook;

ItemSearch::Result ItemSearch::run(QWidget *window, Price price)
{
    if (!hook)
        return Result();
    return hook(window, price);
}
