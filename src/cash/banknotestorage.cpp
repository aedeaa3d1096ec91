/*
 * Constructs the storage with an empty map, whose value() starts the totals.
 */
#include "banknotestorage.h"

BanknoteStorage::BanknoteStorage(QObject *parent)
    : QObject(parent)
{
}
