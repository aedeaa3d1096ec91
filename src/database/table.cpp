/*
 * Constructs a QObject that hands its parent on and adds nothing.
 */
#include "table.h"

Table::Table(QObject *parent)
    : QObject(parent)
{
}
