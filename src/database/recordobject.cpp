/*
 * Passes the parent to Object; the Record part is default-constructed.
 */
#include "recordobject.h"

RecordObject::RecordObject(QObject *parent)
    : Object(parent)
{
}
