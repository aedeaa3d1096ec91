/*
 * Hands the parent to QObject, which deletes the table with it.
 */
#include "databasetable.h"

DatabaseTable::DatabaseTable(QObject *parent)
    : QObject(parent)
{
}
