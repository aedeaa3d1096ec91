/*
 * Resolves a class name against the object itself first and its attached companions second, and
 * signals id and path only when they change.
 */
#include "object.h"

Object::Object(QObject *parent)
    : QObject(parent)
{
}

bool Object::is(const QString &className) const
{
    // The second test matters for a companion attached as null: as() returns null for it, yet the
    // name counts as present.
    return as(className) != nullptr || m_attached.contains(className);
}

QObject *Object::as(const QString &className) const
{
    auto *self = const_cast<Object *>(this);
    const QByteArray name = className.toUtf8();
    if (self->qt_metacast(name.constData()))
        return self;
    return m_attached.value(className, nullptr);
}

void Object::is(const QString &className, QObject *object)
{
    m_attached.insert(className, object);
}

void Object::setId(int id)
{
    if (m_id == id)
        return;
    // Stored before the signal, so a slot reading id() sees the new value.
    m_id = id;
    emit idChanged(id);
}

void Object::setPath(QString path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged(path);
}

bool Object::saveProperty(QString property, QVariant value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
    return false;
}
