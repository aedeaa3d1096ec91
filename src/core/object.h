#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// Base of configurable objects: row id, path in the object tree, and companions attached by class name.
class Object : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)

public:
    Q_INVOKABLE explicit Object(QObject *parent = nullptr);

    int id() const { return m_id; }
    QString path() const { return m_path; }

    // True when this object is of the class (or implements the interface), or has a companion under the name.
    bool is(const QString &className) const;
    // This object when it is of the class, else the companion attached under the name, else null.
    QObject *as(const QString &className) const;
    // Attaches a companion under a class name, replacing one attached before; the map does not own it.
    void is(const QString &className, QObject *object);

signals:
    void idChanged(int id);
    void pathChanged(QString path);

public slots:
    void setId(int id);
    void setPath(QString path);
    bool saveProperty(QString property, QVariant value);

private:
    QMap<QString, QObject *> m_attached;
    int m_id = 0;
    QString m_path;
};
