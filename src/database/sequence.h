#pragma once

#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// A named counter in table "sequence": each call of next() takes a number no caller got before.
class Sequence : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged STORED true)
    Q_PROPERTY(int increment READ increment WRITE setIncrement NOTIFY incrementChanged STORED true)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged STORED true)

public:
    Q_INVOKABLE explicit Sequence(QObject *parent = nullptr);

    // The counter of that name, made on first use; safe from any thread.
    static Sequence *instance(const QString &name);
    // Used directly only on the main thread; instance() takes the lock.
    static QMap<QString, Sequence *> map;

    QString name() const { return m_name; }
    int increment() const { return m_increment; }
    int value() const { return m_value; }

signals:
    void nameChanged(QString name);
    void incrementChanged(int increment);
    void valueChanged(int value);

public slots:
    void setName(QString name);
    int next();
    void setIncrement(int increment);
    void setValue(int value);
    bool isValid();

private:
    int nextFromFunction(QSqlDatabase db);
    int nextFromTable(QSqlDatabase db);

    QString m_name;
    int m_increment = 1;
    int m_value = 0;
};
