/*
 * Passes the parent on to Object and adds nothing.
 */
#include "execute.h"

Execute::Execute(QObject *parent)
    : Object(parent)
{
}
