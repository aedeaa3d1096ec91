#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One configuration assignment, "steps::name" = text: the text written to the property of the object the steps
// reach, converted to the property's type; an empty name or "invoke" makes the text a method call instead.
class PropertyAssignment
{
public:
    // True when the property took the value. A declared number property refuses a text that is not a whole
    // value of its type; a name the class does not declare is left as a dynamic property and reported.
    static bool apply(QObject *object, const QString &key, const QVariant &value);
};
