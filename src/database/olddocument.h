/*
 * Gives code that works with Qt properties a typed view of one row of table document. The class
 * keeps no copies of its own: getters convert the column's current value on each call, and setters
 * go through change(), which stores and signals only a real difference. QObject stands first among
 * the bases because moc requires it there.
 */
#pragma once

#include "database/sqlrecord.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>

// An earlier document object: the columns of table document as Qt properties over a table-bound record.
class OldDocument : public QObject, public SqlRecord
{
    Q_OBJECT
    Q_PROPERTY(int id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QVariant customerId READ customerId WRITE setCustomerId NOTIFY customerIdChanged)
    Q_PROPERTY(QVariant supplierId READ supplierId WRITE setSupplierId NOTIFY supplierIdChanged)
    Q_PROPERTY(QDateTime issue_date READ issue_date WRITE setIssue_date NOTIFY issue_dateChanged)
    Q_PROPERTY(QDateTime receipt_date READ receipt_date WRITE setReceipt_date NOTIFY receipt_dateChanged)
    Q_PROPERTY(QDateTime due_date READ due_date WRITE setDue_date NOTIFY due_dateChanged)
    Q_PROPERTY(QDateTime payment_date READ payment_date WRITE setPayment_date NOTIFY payment_dateChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

public:
    // Q_INVOKABLE lets QMetaObject::newInstance() create the object from its meta-object.
    Q_INVOKABLE explicit OldDocument(QObject *parent = nullptr);

    // toInt() gives 0 for a NULL or a text that is no number, so 0 can also mean that there is no
    // usable id.
    int id() const { return value(QStringLiteral("id")).toInt(); }
    QString type() const { return value(QStringLiteral("type")).toString(); }
    QString description() const { return value(QStringLiteral("description")).toString(); }
    // Handed out as a QVariant, so a NULL can still be told from 0.
    QVariant customerId() const { return value(QStringLiteral("customer_id")); }
    QVariant supplierId() const { return value(QStringLiteral("supplier_id")); }
    // A value that does not convert gives an invalid QDateTime, so callers have to test isValid()
    // where the date may be unset.
    QDateTime issue_date() const { return value(QStringLiteral("issue_date")).toDateTime(); }
    QDateTime receipt_date() const { return value(QStringLiteral("receipt_date")).toDateTime(); }
    QDateTime due_date() const { return value(QStringLiteral("due_date")).toDateTime(); }
    QDateTime payment_date() const { return value(QStringLiteral("payment_date")).toDateTime(); }
    QString status() const { return value(QStringLiteral("status")).toString(); }

signals:
    void typeChanged(QString type);
    void customerIdChanged(QVariant customerId);
    void supplierIdChanged(QVariant supplierId);
    void issue_dateChanged(QDateTime issue_date);
    void receipt_dateChanged(QDateTime receipt_date);
    void due_dateChanged(QDateTime due_date);
    void payment_dateChanged(QDateTime payment_date);
    void statusChanged(QString status);
    void idChanged(int id);
    void descriptionChanged(QString description);

public slots:
    void setId(int id);
    void setType(QString type);
    void setDescription(QString description);
    void setCustomerId(QVariant customerId);
    void setSupplierId(QVariant supplierId);
    void setIssue_date(QDateTime issue_date);
    void setReceipt_date(QDateTime receipt_date);
    void setDue_date(QDateTime due_date);
    void setPayment_date(QDateTime payment_date);
    void setStatus(QString status);

private:
    // Sets the column and announces it when the value differs from the current one.
    template<typename T, typename Signal>
    void change(const char *column, const T &current, const T &wanted, Signal signal)
    {
        // Both values must have the same type T, or the call does not compile. Stopping on equal
        // values also ends the loop when two objects set each other from their change signals.
        if (current == wanted)
            return;
        setField(QString::fromLatin1(column), QVariant::fromValue(wanted));
        // Emitted after the column is set, and with the wanted value itself, not one read back
        // through the getter.
        emit(this->*signal)(wanted);
    }
};
