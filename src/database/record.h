#pragma once

#include "core/observable.h"
#include "database/fieldmap.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One table row in memory: stored values, pending changes and a database state; reads, writes and
// detaches its row and converts to and from JSON.
class Record : public Observable
{
public:
    enum DBState { NotInDatabase = 0, InDatabase = 1, InDatabaseFieldAdded = 2 };

    Record() = default;
    Record(const Record &other) = default;
    Record &operator=(const Record &other) = default;

    virtual bool isModified() const;
    virtual ~Record();
    virtual int id() const;
    virtual QString name() const;
    virtual void setStatus(const QString &status);
    virtual void insert(const QString &key, const QVariant &value);
    virtual void loadRecord(const QSqlRecord &record);
    virtual void loadJsonObject(const QJsonObject &object);
    virtual void dbSelect(int id);
    virtual void dbSelectLast();
    virtual bool dbDelete();
    virtual bool dbInsert();
    virtual bool dbUpdate();
    // The statement of dbUpdate alone: the record is left as it is, its changes still pending.
    bool dbUpdateStatement();
    // The record as a successful insert or update leaves it, written or not: the pending changes are its values (an
    // update's only when it has a change of a column), and an inserted record is stored.
    void assumeWritten(bool inserted);
    virtual bool dbSave();
    virtual void dbDetach();
    virtual QJsonObject toJsonObject() const;
    virtual void mergeMissingValues(Record *other);
    virtual bool readOnly() const;
    // The condition is an SQL fragment composed by the calling code; it must never carry outside input.
    virtual void dbSelectWhere(const QString &condition);

    QString tableName() const { return m_table; }

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    int remove(const QString &key);
    bool contains(const QString &key) const { return m_values.contains(key); }
    QList<QString> keys() const { return m_values.keys(); }
    int count() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    void revert();

    // What a write reads and changes of a record; taken and put back in constant time, the blocks being shared.
    struct WriteState
    {
        DBState state = NotInDatabase;
        int id = 0;
        FieldMap values;
        FieldMap changes;
        bool operator==(const WriteState &other) const;
    };
    WriteState writeState() const;
    void setWriteState(const WriteState &state);

    DBState dbState() const { return m_state; }
    void setDBState(DBState state) { m_state = state; }

    void setId(int id);
    void setName(const QString &name);

    // Fields are read and written through value and insert; these two do nothing.
    QVariant property(const QString &name) const;
    void setProperty(const QString &name, const QVariant &value);

    // A member of the JSON object held in the field "property"; parsed once per record.
    QVariant jsonProperty(const QString &key, const QVariant &defaultValue = QVariant()) const;

    void addMissingFields(Record *other);
    QByteArray toJson(QJsonDocument::JsonFormat format = QJsonDocument::Compact) const;

    // The column names of a table, read from the database once per process.
    static QStringList fields(const QString &table);
    // After a change of the table's columns: the next use reads them again.
    static void forgetFields(const QString &table);
    // The decimal places of the table's fixed-point columns (DECIMAL(10,2) gives 2), read with fields.
    static QMap<QString, int> decimalPlaces(const QString &table);
    // A number as a fixed-point column of the places stores it: rounded from its shortest decimal form, halves
    // away from zero. Other values as they are.
    static QVariant roundedToPlaces(const QVariant &value, int places);
    // The JSON form of one value: NULL is null, a date-time ISO 8601 text, bytes (MySQL's binary-collated
    // text columns) UTF-8 text, the rest as Qt converts it.
    static QJsonValue jsonValue(const QVariant &value);

protected:
    explicit Record(const QString &table);
    // As loadRecord, for many rows of one query: the columns are the row's names, each with its position in
    // values; the names are compared once for the query, not per row.
    void loadValues(const QMap<QString, QVariant> &columns, const QVector<QVariant> &values);

private:
    // insert without keeping the id.
    void insertValue(const QString &key, const QVariant &value);
    // Keeps the id as the field holds it, after every change that may touch the field: views and saves read it
    // per row.
    void noteId();
    // Compact JSON for log lines: fields that hold secrets are masked.
    QString logJson() const;
    // Pending changes for log lines, masked as in logJson.
    QString loggedChanges() const;
    // Current values of the secret fields among the names, to mask in server error texts.
    QStringList secretValues(const QStringList &names) const;
    // Makes the pending changes the stored values.
    void applyChanges();
    // dbUpdate's statement; wrote tells whether it wrote a column.
    bool runUpdate(bool *wrote);
    // Loads an empty record from an object whose keys come in strict order; false, with nothing loaded, otherwise.
    bool loadInOrder(const QJsonObject &object);
    // Declared by the container headers; defined where the values are taken.
    using ChangedValues = QVarLengthArray<const QVariant *, 32>;
    // The pending changes whose keys are columns of the table, in key order; their values too when asked.
    QStringList columnChanges(ChangedValues *values = nullptr) const;

    friend QDebug operator<<(QDebug debug, const Record &record);

    QString m_table;
    DBState m_state = NotInDatabase;
    bool m_readOnly = false;
    int m_id = 0;
    FieldMap m_values;
    FieldMap m_changes;
    mutable QJsonObject m_propertyCache;

    static QMap<QString, QStringList> m_fields;
    static QMap<QString, QMap<QString, int>> m_places;
    static QMutex m_fieldsLock;
};

// While one lives on a thread, the record writes of that thread run on the connection it took and reuse one
// prepared statement per table and column list; the statements end with the outermost scope, so a connection
// reopened later gets statements of its own.
class RecordSaveScope
{
public:
    RecordSaveScope();
    ~RecordSaveScope();
    RecordSaveScope(const RecordSaveScope &) = delete;
    RecordSaveScope &operator=(const RecordSaveScope &) = delete;
};

// The record's compact JSON, secrets masked, without quotes.
QDebug operator<<(QDebug debug, const Record &record);
