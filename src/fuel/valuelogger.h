#pragma once

#include "core/object.h"

#include <QString>
#include <QVariant>

// Keeps the history of one named value in the database: a row per run of equal values, whose date follows the
// last report of that value.
class ValueLogger : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString name READ getName WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QVariant value READ getValue WRITE setValue NOTIFY valueChanged)

public:
    Q_INVOKABLE explicit ValueLogger(QObject *parent = nullptr);

    QString getName() const { return m_name; }
    QVariant getValue() const { return m_value; }
    int variableId() const { return m_variableId; }
    qint64 lastRecordId() const { return m_lastRecordId; }

    // The id of the name's variable row, made when missing; 0 on failure.
    int registerVariable(const QString &name);
    void insertRecord();
    void updateRecord();

signals:
    void nameChanged(QString name);
    void valueChanged(QVariant value);

public slots:
    void setName(QString name);
    void setValue(QVariant value);
    // Callable from any thread; one logger must not be fed from two threads at once.
    void setIntValue(int value);

private:
    // A report equal to the current value: its row's date moves on, or the row whose insert failed is tried again.
    void repeatValue();

    int m_variableId = 0;
    qint64 m_lastRecordId = 0;
    QString m_name;
    QVariant m_value;
    // The current value's insert failed in the database: the last row holds an older value.
    bool m_insertFailed = false;
};
