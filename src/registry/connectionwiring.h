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
    // find: the object a path or id names, or null (it logs its own warning); objects: how many may be named;
    // masked (when given): whether a path or id names a row of table object that the start's mask left out.
    explicit ConnectionWiring(std::function<QObject *(const QString &)> find, int objects = 0,
                              std::function<bool(const QString &)> masked = nullptr);

    // One row; false, with a critical line, when an object is missing or Qt refuses the connection. A row of an
    // object that was not made because of the mask is skipped with a debug line.
    bool connect(const QVariant &id, const QString &emiter, const QString &signal, const QString &receiverId,
                 const QString &slot);

private:
    QObject *lookUp(const QString &pathOrId);
    // Logs the missing object, as a debug line when the mask left it out.
    void missing(const char *end, const QString &pathOrId, const QVariant &id);

    std::function<QObject *(const QString &)> m_find;
    std::function<bool(const QString &)> m_masked;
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
