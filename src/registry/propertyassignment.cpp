#include "propertyassignment.h"
#include "registry/methodcall.h"
#include "registry/registrylog.h"
#include "registry/textvalue.h"

#include "core/secret.h"

#include <QDebug>
#include <QHash>
#include <QMetaObject>
#include <QMetaProperty>
#include <QPair>
#include <QStringList>

namespace {

// The property of the class with the name, or an invalid one; each thread looks a class's name up once.
QMetaProperty declaredProperty(const QMetaObject *meta, const QString &name)
{
    thread_local QHash<QPair<const QMetaObject *, QString>, int> known;
    const auto key = qMakePair(meta, name);
    const auto found = known.constFind(key);
    if (found != known.constEnd() && found.value() < meta->propertyCount()) {
        const QMetaProperty property = meta->property(found.value());
        // A class built at run time may take the place of one that is gone.
        if (name == QLatin1String(property.name()))
            return property;
    }
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index >= 0)
        known.insert(key, index);
    return meta->property(index);
}

} // namespace

bool PropertyAssignment::apply(QObject *object, const QString &key, const QVariant &value)
{
    // Most keys name a property of the object itself: no walk, no list.
    const bool walks = key.contains(QLatin1Char(':')) && key.contains(QLatin1String("::"));
    const QStringList parts = walks ? key.split(QStringLiteral("::")) : QStringList();
    const QString name = (walks ? parts.last() : key).trimmed();
    // The debug lines cost more than the assignment itself; they are built only when shown.
    const bool debug = lcRegistry().isDebugEnabled();
    // A secret value shows only its length; it is worked out only for a line that is written.
    auto shownValue = [&](const QString &text) { return isSecretName(name) ? maskedSecret(text) : text; };
    const QString shown = debug ? shownValue(value.toString()) : QString();
    if (debug)
        qCDebug(lcRegistry) << QStringLiteral("Postavljam osobinu %1 na vrijednost %2 ").arg(key, shown);

    QObject *target = object;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        target = MethodCall::walkStep(target, parts.at(i));
        if (!target) {
            qCCritical(lcRegistry) << (object ? object->objectName() : QString()) << "Nije Klasa " << parts;
            return false;
        }
    }
    if (!object)
        return false;
    if (name.isEmpty() || name == QLatin1String("invoke")) {
        MethodCall::invoke(object, value.toString());
        return false;
    }
    const QString text = value.toString().trimmed();
    const QMetaProperty property = declaredProperty(target->metaObject(), name);
    if (property.isValid() && !property.isEnumType() && TextValue::isNumberType(property.userType())) {
        const QVariant number = TextValue::converted(text, property.userType());
        if (!number.isValid()) {
            qCCritical(lcRegistry) << target->objectName()
                                   << QStringLiteral(" property `%1` refuses `%2`, not a value of type %3")
                                          .arg(key, shownValue(value.toString()),
                                               QString::fromLatin1(property.typeName()));
            return false;
        }
        if (property.write(target, number)) {
            if (debug)
                qCDebug(lcRegistry) << object->objectName()
                                    << QStringLiteral(" property `%1` set to value `%2`").arg(key, shown);
            return true;
        }
    } else if (property.isValid() && property.isWritable() ? property.write(target, text)
                                                           : target->setProperty(name.toLatin1().constData(), text)) {
        if (debug)
            qCDebug(lcRegistry) << object->objectName()
                                << QStringLiteral(" property `%1` set to value `%2`").arg(key, shown);
        return true;
    }
    // An enumeration may be given by its number.
    bool whole = false;
    const int number = text.toInt(&whole);
    if (whole && target->setProperty(name.toLatin1().constData(), number)) {
        if (debug)
            qCDebug(lcRegistry)
                << object->objectName()
                << QStringLiteral(" property `%1` set to value `%2`").arg(key, shownValue(QString::number(number)));
        return true;
    }
    qCCritical(lcRegistry) << target->objectName()
                           << QStringLiteral(" property `%1` cannot be set to `%2`, does this prperty exist?")
                                  .arg(key, shownValue(value.toString()));
    return false;
}
