#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// Wires the rows of table object_connection, one after the other: the sender and the receiver found by path or
// id, each looked up once for all rows, and the stored signal and slot texts connected as Qt reads them.
class ConnectionWiring
{
public:
    // find: the object a path or id names, or null (it logs its own warning); objects: how many may be named.
    explicit ConnectionWiring(std::function<QObject *(const QString &)> find, int objects = 0);

    // One row; false, with a critical line, when an object is missing or Qt refuses the connection.
    bool connect(const QVariant &id, const QString &emiter, const QString &signal, const QString &receiverId,
                 const QString &slot);

private:
    QObject *lookUp(const QString &pathOrId);

    std::function<QObject *(const QString &)> m_find;
    // Nothing is filed while the rows are wired. A text that is not a path names an object by its number alone,
    // so those are kept by number.
    QHash<QString, QObject *> m_byPath;
    QHash<int, QObject *> m_byId;
    // Rows mostly repeat the texts of the row before.
    QString m_lastSignal;
    QString m_lastSlot;
    QByteArray m_signalText;
    QByteArray m_slotText;
};
