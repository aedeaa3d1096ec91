#include "objectmodel.h"

#include "core/object.h"

#include <QDebug>
#include <QMetaType>

ObjectModel *ObjectModel::one = nullptr;
QString ObjectModel::active = QStringLiteral("3");

namespace {

// The object itself, the companion attached under the class name, or null.
QObject *classTest(QObject *candidate, const QString &className)
{
    if (className.isEmpty())
        return candidate;
    if (candidate->qt_metacast(className.toUtf8().constData()))
        return candidate;
    if (auto *object = qobject_cast<Object *>(candidate)) {
        if (object->is(className))
            return object->as(className);
    }
    return nullptr;
}

} // namespace

ObjectModel::ObjectModel()
{
    setObjectName(QStringLiteral("ObjectModel"));
}

ObjectModel *ObjectModel::instance()
{
    if (!one)
        one = new ObjectModel();
    return one;
}

void ObjectModel::registerMetaObject(const QMetaObject *metaObject)
{
    classMap.insert(QString::fromLatin1(metaObject->className()), metaObject);
}

QObject *ObjectModel::newObject(const QString &className)
{
    const int type = QMetaType::type(className.toUtf8().constData());
    if (type != QMetaType::UnknownType) {
        if (!(QMetaType::typeFlags(type) & QMetaType::PointerToQObject) && !QMetaType::metaObjectForType(type)) {
            qCritical() << QStringLiteral("Class %1 does not inherit QObject").arg(className);
            return nullptr;
        }
        if (const QMetaObject *meta = QMetaType::metaObjectForType(type)) {
            if (QObject *object = meta->newInstance())
                return object;
        }
    }
    const QMetaObject *meta = instance()->classMap.value(className, nullptr);
    if (meta) {
        if (QObject *object = meta->newInstance())
            return object;
        qCritical() << QStringLiteral(" Cannot create instance of class %1, is constuctor declared with Q_INVOKABLE?")
                           .arg(className);
        return nullptr;
    }
    qCritical() << QStringLiteral("Class %1 does not exist").arg(className);
    return nullptr;
}

void ObjectModel::registerObject(const QString &path, QObject *object)
{
    object->setProperty("path", path);
    pathMap.insert(path, object);
    if (object->qt_metacast("QWidget"))
        return;
    const QObjectList children = object->children();
    for (int i = 0; i < children.size(); ++i) {
        QObject *child = children.at(i);
        const QVariant childPath = child->property("path");
        if (childPath.isValid())
            registerObject(path + QLatin1Char('/') + childPath.toString(), child);
        else
            registerObject(path + QLatin1Char('/') + QString::number(i), child);
    }
}

QObject *ObjectModel::findObject(const QString &pathOrId, const QString &className) const
{
    if (pathOrId.startsWith(QLatin1Char('/'))) {
        if (QObject *candidate = pathMap.value(pathOrId, nullptr)) {
            if (QObject *found = classTest(candidate, className))
                return found;
        }
    } else {
        const int id = pathOrId.toInt();
        for (QObject *candidate : pathMap) {
            const QVariant candidateId = candidate->property("id");
            if (!candidateId.isValid() || candidateId.toInt() != id)
                continue;
            if (QObject *found = classTest(candidate, className))
                return found;
        }
    }
    if (className.isEmpty())
        qWarning() << QStringLiteral("Search object error, object with path %1 not found").arg(pathOrId);
    else
        qWarning() << QStringLiteral("Search object error, object with path %1 and class %2 not found")
                          .arg(pathOrId, className);
    return nullptr;
}

QList<QObject *> ObjectModel::findClass(const QString &className) const
{
    QList<QObject *> found;
    const QByteArray name = className.toUtf8();
    for (QObject *candidate : pathMap) {
        if (className == QLatin1String(candidate->metaObject()->className()) || candidate->qt_metacast(name.constData()))
            found.append(candidate);
    }
    return found;
}

bool ObjectModel::saveProperty(QObject *object, QString property, QVariant value)
{
    Q_UNUSED(object)
    Q_UNUSED(property)
    Q_UNUSED(value)
    return false;
}
