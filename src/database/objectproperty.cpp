/*
 * Binds the generic record to table object_property and adds no behaviour.
 */
#include "objectproperty.h"

ObjectProperty::ObjectProperty()
    : Record(QStringLiteral("object_property"))
{
}

ObjectProperty::~ObjectProperty() = default;
