#include "record.h"
#include "database/databaselog.h"

#include "database/baza.h"
#include "database/decimalplaces.h"
#include "database/fieldlayouts.h"
#include "database/recordjsontext.h"
#include "database/savestatements.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"

#include <QAtomicInt>
#include <QHash>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>

QMap<QString, QStringList> Record::m_fields;
QMap<QString, QMap<QString, int>> Record::m_places;
QMutex Record::m_fieldsLock;

namespace {

// The error with every secret value masked in its texts.
QSqlError maskedError(const QSqlError &error, const QStringList &secrets)
{
    return QSqlError(SqlScript::masked(error.driverText(), secrets), SqlScript::masked(error.databaseText(), secrets),
                     error.type(), error.nativeErrorCode());
}

// Whether a pending id is the integer the row is found by: a text or fraction is written as it is.
bool sameId(const QVariant &pending, int id)
{
    const int type = pending.userType();
    return (type == QMetaType::Int || type == QMetaType::LongLong) && !pending.isNull() && pending.toLongLong() == id;
}

// The values of a query's row (a QSqlRecord or a vector) at the positions of its columns in key order.
template<typename Row> QVector<QVariant> valuesAt(const Row &row, const QVector<int> &positions)
{
    QVector<QVariant> values;
    values.reserve(positions.size());
    for (const int at : positions)
        values.append(row.value(at));
    return values;
}

// Counts the tables whose column lists were forgotten: each thread's copies are dropped when it moves on.
QAtomicInt s_fieldsGeneration;

// The table's column names in key order, kept per thread once known: a bulk save asks for them per row.
const QStringList &sortedColumns(const QString &table)
{
    thread_local QHash<QString, QStringList> known;
    thread_local int knownGeneration = 0;
    // A table whose columns changed since is read again.
    if (knownGeneration != s_fieldsGeneration.loadAcquire()) {
        known.clear();
        knownGeneration = s_fieldsGeneration.loadAcquire();
    }
    const auto found = known.constFind(table);
    if (found != known.constEnd())
        return found.value();
    thread_local QStringList unknown;
    unknown = Record::fields(table);
    std::sort(unknown.begin(), unknown.end());
    // Nothing known (no open connection yet) is asked again next time.
    if (unknown.isEmpty())
        return unknown;
    return known.insert(table, unknown).value();
}

} // namespace

RecordSaveScope::RecordSaveScope()
{
    SaveStatements::enter();
}

RecordSaveScope::~RecordSaveScope()
{
    SaveStatements::leave();
}

QJsonValue Record::jsonValue(const QVariant &value)
{
    return RecordJsonText::jsonValue(value);
}

Record::Record(const QString &table)
    : m_table(table)
{
}

Record::~Record() = default;

void Record::loadValues(const QMap<QString, QVariant> &columns, const QVector<QVariant> &values)
{
    m_changes.clear();
    // The rows of one query share their columns: names and positions are taken once for them.
    thread_local QMap<QString, QVariant> lastColumns;
    thread_local QVector<QString> keys;
    thread_local QVector<int> positions;
    if (!columns.isSharedWith(lastColumns) || columns.isEmpty()) {
        lastColumns = columns;
        QVector<QString> names;
        positions.clear();
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            names.append(it.key());
            positions.append(it.value().toInt());
        }
        keys = FieldLayouts::shared(names);
    }
    m_values = FieldMap(keys, valuesAt(values, positions));
    m_state = InDatabase;
    noteId();
}

bool Record::isModified() const
{
    return !m_changes.isEmpty();
}

int Record::id() const
{
    return m_id;
}

void Record::noteId()
{
    const QVariant current = value(QStringLiteral("id"));
    // A value that is no integer of the id's range (a reply's 1e17, say) is no id: cut to an int it would name
    // another row on one path and yet another on the next.
    bool integer = false;
    const qlonglong wide = !current.isValid() || current.isNull() ? 0 : current.toLongLong(&integer);
    m_id
        = integer && wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max() ? int(wide) : 0;
}

QString Record::name() const
{
    const QVariant current = value(QStringLiteral("name"));
    if (current.isNull())
        return QString();
    return current.toString().trimmed();
}

void Record::setStatus(const QString &status)
{
    if (status.isEmpty())
        remove(QStringLiteral("status"));
    else
        insert(QStringLiteral("status"), status);
}

void Record::insert(const QString &key, const QVariant &value)
{
    insertValue(key, value);
    if (key == QLatin1String("id"))
        noteId();
}

void Record::insertValue(const QString &key, const QVariant &value)
{
    const int at = m_values.lowerBound(key);
    if (at < m_values.size() && m_values.keyAt(at) == key) {
        // The remove touches only a key that is there: the blocks may be shared with a save's snapshot.
        if (m_values.valueAt(at) == value)
            m_changes.remove(key);
        else
            m_changes.insert(key, value);
        return;
    }
    // A fresh record's NULLs stay shared with the others of its new layout.
    if (FieldLayouts::isSharedNulls(m_values)) {
        QVector<QString> keys = m_values.keyList();
        keys.insert(at, key);
        m_values = FieldLayouts::nulls(keys);
    } else {
        m_values.insertAt(at, key, QVariant());
    }
    m_changes.insert(key, value);
    if (m_state == InDatabase)
        m_state = InDatabaseFieldAdded;
}

void Record::loadRecord(const QSqlRecord &record)
{
    m_changes.clear();
    // The rows of one query have the same columns: their order by name is worked out once for them.
    thread_local QStringList lastNames;
    thread_local QVector<QString> keys;
    thread_local QVector<int> positions;
    const int count = record.count();
    bool same = lastNames.size() == count;
    for (int i = 0; same && i < count; ++i)
        same = record.fieldName(i) == lastNames.at(i);
    if (!same) {
        lastNames.clear();
        for (int i = 0; i < count; ++i)
            lastNames.append(record.fieldName(i));
        QVector<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [](int a, int b) { return lastNames.at(a) < lastNames.at(b); });
        QVector<QString> names;
        positions.clear();
        for (const int at : qAsConst(order)) {
            // A name given twice keeps its last column.
            if (!names.isEmpty() && names.constLast() == lastNames.at(at)) {
                positions.last() = at;
                continue;
            }
            names.append(lastNames.at(at));
            positions.append(at);
        }
        keys = FieldLayouts::shared(names);
    }
    m_values = FieldMap(keys, valuesAt(record, positions));
    m_state = InDatabase;
    noteId();
}

void Record::loadJsonObject(const QJsonObject &object)
{
    if (m_values.isEmpty() && m_changes.isEmpty() && loadInOrder(object))
        return;
    // Value by value, in key order as a variant map gives them, without building the map first.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        insert(it.key(), it.value().toVariant());
}

bool Record::loadInOrder(const QJsonObject &object)
{
    const int count = object.size();
    if (count == 0)
        return true;
    QVector<QString> keys = FieldLayouts::knownOrder(object);
    if (keys.isEmpty()) {
        QVector<QString> names;
        names.reserve(count);
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const QString key = it.key();
            if (!names.isEmpty() && !(names.constLast() < key))
                return false;
            names.append(key);
        }
        keys = FieldLayouts::shared(names);
    }
    // Into an empty record every member is a change of a new field, as insert would make it.
    QVector<QVariant> values;
    values.reserve(count);
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        values.append(it.value().toVariant());
    m_values = FieldLayouts::nulls(keys);
    m_changes = FieldMap(keys, values);
    if (m_state == InDatabase)
        m_state = InDatabaseFieldAdded;
    noteId();
    return true;
}

QVariant Record::value(const QString &key, const QVariant &defaultValue) const
{
    if (const QVariant *change = m_changes.find(key))
        return *change;
    return m_values.value(key, defaultValue);
}

int Record::remove(const QString &key)
{
    // Only a key that is there is removed: blocks shared with a snapshot stay shared otherwise.
    m_changes.remove(key);
    const int removed = m_values.remove(key) ? 1 : 0;
    if (key == QLatin1String("id"))
        noteId();
    return removed;
}

void Record::revert()
{
    m_changes.clear();
    noteId();
}

void Record::setId(int id)
{
    if (id)
        insert(QStringLiteral("id"), id);
    else
        remove(QStringLiteral("id"));
}

void Record::setName(const QString &name)
{
    if (name.isEmpty())
        remove(QStringLiteral("name"));
    else
        insert(QStringLiteral("name"), name);
}

QVariant Record::property(const QString &) const
{
    return QVariant();
}

void Record::setProperty(const QString &, const QVariant &) { }

QVariant Record::jsonProperty(const QString &key, const QVariant &defaultValue) const
{
    if (m_propertyCache.isEmpty()) {
        const QString text = value(QStringLiteral("property")).toString();
        if (!text.isEmpty()) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
            if (error.error != QJsonParseError::NoError)
                qCWarning(lcDatabase) << m_table << "property yije JSON";
            else
                m_propertyCache = document.object();
        }
    }
    const auto found = m_propertyCache.constFind(key);
    if (found != m_propertyCache.constEnd())
        return found.value().toVariant();
    // Qt's lookup misses some members of an object parsed with keys beyond the 16-bit range (it keeps them out
    // of the order it searches in): a member is looked for member by member before the default is given.
    for (auto it = m_propertyCache.constBegin(); it != m_propertyCache.constEnd(); ++it) {
        if (it.key() == key)
            return it.value().toVariant();
    }
    return defaultValue;
}

void Record::mergeMissingValues(Record *other)
{
    if (!other)
        return;
    const FieldMap &theirs = other->m_values;
    // Both in key order. Nothing missing leaves the values untouched (and shared).
    if (m_values.sameKeys(theirs))
        return;
    QVector<int> missing;
    int mine = 0;
    for (int at = 0; at < theirs.size(); ++at) {
        while (mine < m_values.size() && m_values.keyAt(mine) < theirs.keyAt(at))
            ++mine;
        if (mine == m_values.size() || m_values.keyAt(mine) != theirs.keyAt(at))
            missing.append(at);
    }
    if (missing.isEmpty())
        return;
    m_values = FieldLayouts::merged(theirs, m_values);
    for (const int at : qAsConst(missing)) {
        if (const QVariant *change = other->m_changes.find(theirs.keyAt(at)))
            m_changes.insert(theirs.keyAt(at), *change);
    }
    noteId();
}

void Record::addMissingFields(Record *other)
{
    if (!other)
        return;
    const QVector<QString> keys = other->m_values.keyList();
    for (const QString &key : keys) {
        if (!contains(key))
            insert(key, other->value(key));
    }
}

bool Record::readOnly() const
{
    return m_readOnly;
}

QJsonObject Record::toJsonObject() const
{
    QJsonObject object;
    for (int at = 0; at < m_values.size(); ++at)
        object.insert(m_values.keyAt(at), jsonValue(value(m_values.keyAt(at))));
    return object;
}

QByteArray Record::toJson(QJsonDocument::JsonFormat format) const
{
    return QJsonDocument(toJsonObject()).toJson(format);
}

QString Record::logJson() const
{
    return RecordJsonText::masked(m_values, &m_changes);
}

QString Record::loggedChanges() const
{
    return RecordJsonText::masked(m_changes, nullptr);
}

QStringList Record::secretValues(const QStringList &names) const
{
    QStringList secrets;
    for (const QString &name : names) {
        if (RecordJsonText::isSecretColumn(name))
            secrets.append(value(name).toString());
    }
    return secrets;
}

QDebug operator<<(QDebug debug, const Record &record)
{
    debug.noquote() << record.logJson();
    return debug;
}

QStringList Record::fields(const QString &table)
{
    QMutexLocker lock(&m_fieldsLock);
    const auto cached = m_fields.constFind(table);
    if (cached != m_fields.constEnd())
        return cached.value();
    const QSqlDatabase db = Baza::instance()->threadConnection();
    QStringList names;
    const QSqlRecord columns = db.isValid() && db.driver() ? db.driver()->record(table) : QSqlRecord();
    for (int i = 0; i < columns.count(); ++i)
        names.append(columns.fieldName(i));
    // Without an open connection nothing is known of the table yet: ask again next time.
    if (db.isOpen()) {
        m_fields.insert(table, names);
        m_places.insert(table, DecimalPlaces::of(db, table, columns));
    }
    return names;
}

void Record::forgetFields(const QString &table)
{
    QMutexLocker lock(&m_fieldsLock);
    m_fields.remove(table);
    m_places.remove(table);
    s_fieldsGeneration.ref();
}

QMap<QString, int> Record::decimalPlaces(const QString &table)
{
    // Asked at every save: kept per thread once the table is known.
    thread_local QHash<QString, QMap<QString, int>> known;
    thread_local int knownGeneration = 0;
    if (knownGeneration != s_fieldsGeneration.loadAcquire()) {
        known.clear();
        knownGeneration = s_fieldsGeneration.loadAcquire();
    }
    const auto found = known.constFind(table);
    if (found != known.constEnd())
        return found.value();
    fields(table);
    QMutexLocker lock(&m_fieldsLock);
    const auto places = m_places.constFind(table);
    if (places == m_places.constEnd())
        return QMap<QString, int>();
    known.insert(table, places.value());
    return places.value();
}

QVariant Record::roundedToPlaces(const QVariant &value, int places)
{
    return DecimalPlaces::roundedValue(value, places);
}

QStringList Record::columnChanges(ChangedValues *values) const
{
    // A bulk save asks row after row with the same keys: the last answer of the thread serves again.
    thread_local struct
    {
        QString table;
        QVector<QString> keys;
        QStringList names;
        quint64 columnMask = 0;
        int generation = 0;
    } last;
    if (last.generation != s_fieldsGeneration.loadAcquire()) {
        last.names.clear();
        last.generation = s_fieldsGeneration.loadAcquire();
    }
    const QVector<QString> &keys = m_changes.keyList();
    if (!last.names.isEmpty() && (keys.isSharedWith(last.keys) || keys == last.keys) && m_table == last.table) {
        if (values) {
            for (int at = 0; at < keys.size(); ++at) {
                if (last.columnMask & (quint64(1) << at))
                    values->append(&m_changes.valueAt(at));
            }
        }
        return last.names;
    }
    const QStringList &columns = sortedColumns(m_table);
    QStringList names;
    names.reserve(m_changes.size());
    // Both in key order: one walk.
    auto column = columns.constBegin();
    for (int at = 0; at < keys.size() && column != columns.constEnd(); ++at) {
        while (column != columns.constEnd() && *column < keys.at(at))
            ++column;
        if (column != columns.constEnd() && *column == keys.at(at)) {
            names.append(keys.at(at));
            if (values)
                values->append(&m_changes.valueAt(at));
        }
    }
    if (!names.isEmpty() && keys.size() <= 64) {
        last.table = m_table;
        last.keys = keys;
        last.names = names;
        last.columnMask = 0;
        for (int at = 0; at < keys.size(); ++at) {
            if (std::binary_search(columns.cbegin(), columns.cend(), keys.at(at)))
                last.columnMask |= quint64(1) << at;
        }
    }
    return names;
}

void Record::dbSelect(int id)
{
    SqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ID = ") + QString::number(id));
    if (query.next()) {
        loadRecord(query.record());
        m_state = InDatabase;
        return;
    }
    qCWarning(lcDatabase) << m_table << id << "not found" << query.lastQuery() << query.lastError().text();
    m_state = NotInDatabase;
}

void Record::dbSelectWhere(const QString &condition)
{
    SqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ") + condition
               + QStringLiteral(" ORDER BY id DESC"));
    if (query.next()) {
        loadRecord(query.record());
        m_state = InDatabase;
        return;
    }
    qCWarning(lcDatabase) << m_table << condition << "not found" << query.lastQuery() << query.lastError().text();
    m_state = NotInDatabase;
}

void Record::dbSelectLast()
{
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE ID = (SELECT MAX(ID) FROM ")
                    + m_table + QStringLiteral(")"))) {
        qCWarning(lcDatabase) << m_table << "Greska odabira poslednjeg unosa" << query.lastError().text();
        return;
    }
    if (!query.next()) {
        qCWarning(lcDatabase) << m_table << " last record not found" << query.lastError().text();
        return;
    }
    loadRecord(query.record());
}

bool Record::dbInsert()
{
    QSqlDatabase db = SaveStatements::connection();
    const QSqlDriver *driver = db.driver();
    ChangedValues values;
    const QStringList names = columnChanges(&values);
    const QMap<QString, int> places = decimalPlaces(m_table);
    const std::shared_ptr<SqlQuery> statement = SaveStatements::prepared(db, QLatin1Char('i'), m_table, names, [&]() {
        QStringList quoted;
        QStringList markers;
        for (const QString &name : names) {
            quoted.append(driver->escapeIdentifier(name, QSqlDriver::FieldName));
            markers.append(QStringLiteral("?"));
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES(%3)")
            .arg(driver->escapeIdentifier(m_table, QSqlDriver::TableName), quoted.join(QStringLiteral(", ")),
                 markers.join(QStringLiteral(", ")));
    });
    SqlQuery &query = *statement;
    for (int i = 0; i < names.size(); ++i)
        query.bindValue(i, DecimalPlaces::bound(places, names.at(i), *values.at(i)), QSql::In);
    if (!query.exec()) {
        qCWarning(lcDatabase) << m_table << " Zapis nije sačuvan" << id() << name();
        // The prepared text only: bound values stay out of the log, and secrets out of the server's text.
        qCDebug(lcDatabase).noquote() << "Greška čuvanja zapisa \r\n"
                                      << logJson() << "\r\nConnection: " << db.connectionName()
                                      << "\r\nExecutedQuery: " << query.lastQuery()
                                      << "\r\nError: " << maskedError(query.lastError(), secretValues(names))
                                      << "\r\nErrorNumber: " << query.lastError().nativeErrorCode();
        return false;
    }
    QVariant newId;
    if (db.driverName() != QLatin1String("QPSQL")) {
        newId = query.lastInsertId();
    } else {
        // A query of its own: the insert statement may serve the next record.
        SqlQuery sequenceQuery(db);
        const QString sequence = driver->escapeIdentifier(m_table + QStringLiteral("_id_seq"), QSqlDriver::FieldName);
        if (!sequenceQuery.exec(QStringLiteral("SELECT CURRVAL('") + sequence + QStringLiteral("')"))
            || !sequenceQuery.next()) {
            qCWarning(lcDatabase) << "unable to generate sequence " << sequence;
            return false;
        }
        newId = sequenceQuery.value(0);
    }
    // An id the record wrote is the row's id, whatever key the table generates (SQLite's rowid of a table
    // without an integer primary key, for one).
    const bool wroteId = names.contains(QStringLiteral("id")) && value(QStringLiteral("id")).toInt() != 0;
    if (!wroteId && newId.isValid())
        insert(QStringLiteral("id"), newId.toInt());
    assumeWritten(true);
    // The record's text is built only when the line is shown: it costs more than the insert itself.
    if (lcDatabase().isDebugEnabled())
        qCDebug(lcDatabase).noquote() << QStringLiteral("Kreiran zapis  ") + m_table + QLatin1Char(' ') + logJson();
    return true;
}

bool Record::dbUpdate()
{
    bool wrote = false;
    if (!runUpdate(&wrote))
        return false;
    if (wrote)
        applyChanges();
    return true;
}

bool Record::dbUpdateStatement()
{
    bool wrote = false;
    return runUpdate(&wrote);
}

bool Record::runUpdate(bool *wrote)
{
    // Nothing pending: no column to write.
    if (m_changes.isEmpty())
        return true;
    QSqlDatabase db = SaveStatements::connection();
    const QSqlDriver *driver = db.driver();
    ChangedValues values;
    const QStringList names = columnChanges(&values);
    if (names.isEmpty())
        return true;
    const QMap<QString, int> places = decimalPlaces(m_table);
    // A bulk save asks row after row with the same names: the last list without the id serves again.
    thread_local struct
    {
        QStringList names;
        QStringList withoutId;
        int idAt = -1;
    } last;
    if (!names.isSharedWith(last.names)) {
        last.names = names;
        last.idAt = names.indexOf(QStringLiteral("id"));
        last.withoutId = names;
        if (last.idAt >= 0)
            last.withoutId.removeAt(last.idAt);
    }
    // The row is found by its id: setting it to that same id changes nothing, but SQLite would rewrite the row
    // and every index of the table for it.
    QStringList set = names;
    const int idAt = last.idAt;
    const int rowId = id();
    if (idAt >= 0 && names.size() > 1 && sameId(*values.at(idAt), rowId)) {
        set = last.withoutId;
        values.remove(idAt);
    }
    const std::shared_ptr<SqlQuery> statement = SaveStatements::prepared(db, QLatin1Char('u'), m_table, set, [&]() {
        QStringList items;
        for (const QString &name : qAsConst(set))
            items.append(driver->escapeIdentifier(name, QSqlDriver::FieldName) + QStringLiteral(" = ?"));
        return QStringLiteral("UPDATE ") + driver->escapeIdentifier(m_table, QSqlDriver::TableName)
            + QStringLiteral(" SET ") + items.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?");
    });
    SqlQuery &query = *statement;
    for (int i = 0; i < set.size(); ++i)
        query.bindValue(i, DecimalPlaces::bound(places, set.at(i), *values.at(i)), QSql::In);
    query.bindValue(set.size(), rowId, QSql::In);
    if (!query.exec()) {
        qCWarning(lcDatabase) << m_table << " Zapis nije ažuriran" << id() << name();
        qCDebug(lcDatabase).noquote() << "Greška čuvanja zapisa " << logJson()
                                      << "\nConnection: " << db.connectionName()
                                      << "\nExecutedQuery: " << query.lastQuery()
                                      << "\nError: " << maskedError(query.lastError(), secretValues(names))
                                      << "\nErrorNumber: " << query.lastError().nativeErrorCode();
        return false;
    }
    // The connection counts matched rows, so none means the row is gone.
    if (query.numRowsAffected() == 0)
        qCWarning(lcDatabase) << m_table << "Azuriranje nije pronaslo zapis" << id();
    if (lcDatabase().isDebugEnabled())
        qCDebug(lcDatabase).noquote() << QStringLiteral("Ažuriran zapis  ") + m_table + QStringLiteral(" (")
                + names.join(QStringLiteral(", ")) + QStringLiteral(") ") + loggedChanges();
    *wrote = true;
    return true;
}

void Record::assumeWritten(bool inserted)
{
    if (inserted) {
        applyChanges();
        m_state = InDatabase;
        return;
    }
    // An update writes only changes of the table's columns; without one it leaves the record as it is.
    if (!m_changes.isEmpty() && !columnChanges().isEmpty())
        applyChanges();
}

Record::WriteState Record::writeState() const
{
    return { m_state, m_id, m_values, m_changes };
}

void Record::setWriteState(const WriteState &state)
{
    m_state = state.state;
    m_id = state.id;
    m_values = state.values;
    m_changes = state.changes;
    m_propertyCache = QJsonObject();
}

bool Record::WriteState::operator==(const WriteState &other) const
{
    // Shared blocks compare at once.
    return state == other.state && id == other.id && values == other.values && changes == other.changes;
}

void Record::applyChanges()
{
    // Every stored field changed (a fresh record): the changes are the values.
    if (m_values.sameKeys(m_changes)) {
        m_values = m_changes;
        m_changes.clear();
        return;
    }
    // Both in key order: one walk finds the place of each change; a new key makes a new layout.
    QVarLengthArray<int, 32> places;
    int stored = 0;
    for (int at = 0; at < m_changes.size(); ++at) {
        while (stored < m_values.size() && m_values.keyAt(stored) < m_changes.keyAt(at))
            ++stored;
        if (stored == m_values.size() || m_values.keyAt(stored) != m_changes.keyAt(at)) {
            m_values = FieldLayouts::merged(m_values, m_changes);
            m_changes.clear();
            return;
        }
        places.append(stored);
    }
    for (int at = 0; at < m_changes.size(); ++at)
        m_values.setValueAt(places.at(at), m_changes.valueAt(at));
    m_changes.clear();
}

bool Record::dbSave()
{
    if (m_state == NotInDatabase)
        return dbInsert();
    return dbUpdate();
}

bool Record::dbDelete()
{
    if (m_state == NotInDatabase) {
        qCDebug(lcDatabase) << "Preskacem upit dbDelete " << m_table << "Zapis nije ucitan iz baze";
        return true;
    }
    QSqlDatabase db = SaveStatements::connection();
    const std::shared_ptr<SqlQuery> statement
        = SaveStatements::prepared(db, QLatin1Char('d'), m_table, QStringList(), [&]() {
              return QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ID = ?");
          });
    SqlQuery &query = *statement;
    query.bindValue(0, id(), QSql::In);
    if (query.exec() && query.numRowsAffected() >= 1) {
        if (lcDatabase().isDebugEnabled())
            qCDebug(lcDatabase).noquote() << "Obrisan zapis " << m_table << logJson();
        m_values.clear();
        m_changes.clear();
        noteId();
        return true;
    }
    qCWarning(lcDatabase) << m_table << " greska brisanja zapisa " << query.lastQuery() << query.lastError().text();
    return false;
}

void Record::dbDetach()
{
    remove(QStringLiteral("id"));
    // The stored values become changes, where no change holds the key.
    m_changes = FieldLayouts::merged(m_values, m_changes);
    m_values.clear();
    m_state = NotInDatabase;
    noteId();
}
