#pragma once

#include "core/jobmonitor.h"
#include "core/observable.h"
#include "database/baza.h"
#include "database/databaselog.h"
#include "database/record.h"
#include "database/sqlquery.h"
#include "database/synctablemodel.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <vector>

// The table model of the records of one type: rows shared with other holders, an id map, and the
// update, delete and insert queues that bring the database in line with a server snapshot.
template<typename T> class SyncTableTemplate : public SyncTableModel
{
public:
    explicit SyncTableTemplate(QObject *parent = nullptr)
        : SyncTableModel(parent)
    {
        // A parent that is also a record (a document) answers for the table's read-only state.
        if (parent)
            parentRecord = static_cast<Record *>(parent->qt_metacast("Record"));
    }

    ~SyncTableTemplate() override
    {
        parentRecord = nullptr;
        m_closing = true;
        clear();
    }

    using QObject::parent;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        // While the table is destroyed the derived model's columns are gone already.
        if (parent.isValid() || m_closing)
            return QModelIndex();
        if (column < columnCount(QModelIndex()) && row < rows.size() && column >= 0 && row >= 0)
            return createIndex(row, column, rows.at(row));
        return QModelIndex();
    }

    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows.size();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return QAbstractItemModel::flags(index);
        const bool parentReadOnly = parentRecord && parentRecord->readOnly();
        if (modelReadOnly || parentReadOnly)
            return QAbstractTableModel::flags(index);
        return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
    }

    void add(T *record, bool prepend = false)
    {
        if (!record)
            return;
        if (lcDatabase().isDebugEnabled())
            qCDebug(lcDatabase) << objectName() << "Add row to model" << *record;
        const int row = prepend ? 0 : rows.size();
        if (!m_loading)
            beginInsertRows(QModelIndex(), row, row);
        record->registerObserver(this);
        const int id = record->id();
        if (id != 0)
            idMap.insert(id, record);
        else
            record->setDBState(Record::NotInDatabase);
        if (prepend)
            rows.prepend(record);
        else
            rows.append(record);
        if (!m_loading)
            endInsertRows();
    }

    T *at(int row) const
    {
        if (row >= 0 && row < rows.size())
            return static_cast<T *>(rows.at(row));
        qCDebug(lcDatabase) << "invalid list index " << row;
        return nullptr;
    }

    T *findOne(const QString &field, const QVariant &value) const
    {
        for (Record *record : rows) {
            if (record->value(field, QVariant()) == value)
                return static_cast<T *>(record);
        }
        return nullptr;
    }

    void removeId(int id)
    {
        qCDebug(lcDatabase) << objectName() << "Remove row from model";
        const auto found = idMap.constFind(id);
        if (found == idMap.constEnd()) {
            qCCritical(lcDatabase) << "ID nije pronadjen za brisanje " << id;
            return;
        }
        Record *record = found.value();
        idMap.remove(id);
        const int row = rows.indexOf(record);
        if (row >= 0) {
            beginRemoveRows(QModelIndex(), row, row);
            rows.removeAt(row);
        }
        releaseRecords({ record });
        if (row >= 0)
            endRemoveRows();
    }

    // Takes the row out, a record never stored (id 0) included, and releases its record.
    void removeAt(int row)
    {
        if (row < 0 || row >= rows.size())
            return;
        beginRemoveRows(QModelIndex(), row, row);
        Record *record = rows.takeAt(row);
        if (idMap.value(record->id()) == record)
            idMap.remove(record->id());
        releaseRecords({ record });
        endRemoveRows();
    }

    // Takes the record out of the rows and the id map, stored or not, and releases it; false when no row holds it.
    bool removeRecord(Record *record)
    {
        const int row = rows.indexOf(record);
        if (row < 0)
            return false;
        removeAt(row);
        return true;
    }

    // Puts the record in the row and id-map entry of its id, inside a model reset; the record it replaces is
    // released. False, with a critical line, when no row holds that id.
    bool replaceRow(T *record)
    {
        if (!record)
            return false;
        const int id = record->id();
        Record *held = idMap.value(id);
        const int row = held ? rows.indexOf(held) : -1;
        if (row < 0) {
            qCCritical(lcDatabase) << objectName() << " not found... unable to replace row " << id;
            return false;
        }
        beginResetModel();
        record->registerObserver(this);
        rows[row] = record;
        idMap.insert(id, record);
        endResetModel();
        if (held != record)
            releaseRecords({ held });
        return true;
    }

    // The rows it replaces are released; those another holder still holds live on.
    void setMap(QMap<int, Record *> map) { releaseRecords(replaceRows(map)); }

    // A map taken as the rows a slice at a time (takeSlice); made on any thread, used on the model's.
    struct SlicedRows
    {
        explicit SlicedRows(const QMap<int, Record *> &rows)
        {
            records.reserve(rows.size());
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                if (it.value())
                    records.append(it.value());
            }
            // Without empty entries the map itself is the id map, shared.
            if (records.size() == rows.size()) {
                map = rows;
                return;
            }
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                if (it.value())
                    map.insert(map.constEnd(), it.key(), it.value());
            }
        }
        QMap<int, Record *> map;
        QList<Record *> records;
        QList<Record *> replaced;
        int next = -1;
    };

    // Takes up to count more of the map's rows; true once all are in. The first call swaps the id map at once and
    // empties the rows in a reset; the rows then come as inserted rows, so that views and sorting proxies take
    // them a slice at a time instead of sorting the whole table in one go. The rows replaced are released after
    // the last slice, as setMap does, and slicesTaken follows.
    bool takeSlice(SlicedRows &sliced, int count)
    {
        if (sliced.next < 0) {
            qCDebug(lcDatabase) << objectName() << "Model Reset in slices, oldSize/newsize" << idMap.size()
                                << sliced.map.size();
            beginResetModel();
            sliced.replaced = rows;
            rows.clear();
            rows.reserve(sliced.records.size());
            idMap = sliced.map;
            endResetModel();
            sliced.next = 0;
        }
        const int end = qMin(sliced.next + qMax(count, 1), sliced.records.size());
        if (end > sliced.next) {
            beginInsertRows(QModelIndex(), sliced.next, end - 1);
            for (int at = sliced.next; at < end; ++at) {
                Record *record = sliced.records.at(at);
                rows.append(record);
                record->registerObserver(this);
            }
            endInsertRows();
            sliced.next = end;
        }
        if (sliced.next < sliced.records.size())
            return false;
        releaseRecords(sliced.replaced);
        sliced.replaced.clear();
        emit slicesTaken();
        return true;
    }

    // Records of the type made from a server's JSON rows (those from first up to end, all by default), by id; a
    // later row of an id takes the place of an earlier one.
    static QMap<int, Record *> recordsFromJson(const QJsonArray &array, int first = 0, int end = -1)
    {
        QMap<int, Record *> map;
        if (end < 0 || end > array.size())
            end = array.size();
        int highest = 0;
        for (int at = qMax(first, 0); at < end; ++at) {
            auto *record = new T();
            record->loadJsonObject(array.at(at).toObject());
            fileById(map, highest, record->id(), record);
        }
        return map;
    }

    // Files the record under the id in place of an earlier one of that id, which is deleted. highest is kept at
    // least the map's highest key (finding its last key walks down the tree): ids in ascending order, as servers
    // send them, are appended without a search.
    static void fileById(QMap<int, Record *> &map, int &highest, int id, Record *record)
    {
        if (!map.isEmpty() && highest < id) {
            map.insert(map.constEnd(), id, record);
            highest = id;
            return;
        }
        delete map.value(id);
        map.insert(id, record);
        highest = qMax(highest, id);
    }

    // Runs the call on the model's thread and waits for it, when the caller is on another thread; false (and
    // nothing run) when the caller is on the model's thread already.
    template<typename Call> bool handedToOwnThread(Call call)
    {
        if (QThread::currentThread() == thread())
            return false;
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
        return true;
    }

    // Replaces the rows by the result rows of the statement on the calling thread's connection, a later row of
    // an id taking the place of an earlier one. False, with the rows kept, when the statement fails.
    bool loadRows(const QString &statement)
    {
        SqlQuery query(Baza::instance()->threadConnection());
        if (!query.exec(statement))
            return false;
        QMap<int, Record *> map;
        while (query.next()) {
            T *record = new T();
            record->loadRecord(query.record());
            delete map.value(record->id());
            map.insert(record->id(), record);
        }
        setMap(map);
        return true;
    }

    void clear()
    {
        const QList<Record *> queued = deleteQueue;
        deleteQueue.clear();
        updateQueue.clear();
        insertQueue.clear();
        releaseRecords(queued);
        if (rows.isEmpty())
            return;
        beginRemoveRows(QModelIndex(), 0, rows.size() - 1);
        const QList<Record *> removed = rows;
        rows.clear();
        releaseRecords(removed);
        idMap.clear();
        endRemoveRows();
    }

    // New rows are announced with one reset for the whole array.
    void loadJsonArray(QJsonArray array)
    {
        beginResetModel();
        m_loading = true;
        for (const QJsonValue &element : qAsConst(array)) {
            const QJsonObject object = element.toObject();
            T *record = new T();
            record->loadJsonObject(object);
            const int id = record->id();
            Record *existing = id != 0 ? idMap.value(id) : nullptr;
            if (existing) {
                existing->loadJsonObject(object);
                delete record;
            } else {
                add(record, false);
            }
        }
        m_loading = false;
        endResetModel();
    }

    QJsonArray toJsonArray() const
    {
        QJsonArray array;
        for (Record *record : rows)
            array.append(QJsonValue(record->toJsonObject()));
        return array;
    }

    // Makes the snapshot the rows and queues its difference to the rows held before; writes nothing.
    void updateMap(QMap<int, Record *> map)
    {
        const QMap<int, Record *> previous = idMap;
        const QList<Record *> oldRows = replaceRows(map);
        const int unchanged = queueDifference(previous, map);
        // The old rows that are neither rows again nor queued for deletion are let go only now.
        releaseRecords(oldRows);
        logQueued(unchanged);
    }

    // The debug line of what a comparison queued.
    void logQueued(int unchanged) const
    {
        qCDebug(lcDatabase) << "Update summary"
                            << "noChange" << unchanged << "insert" << insertQueue.size() << "update"
                            << updateQueue.size() << "delete" << deleteQueue.size();
    }

    // Queues the difference of the snapshot to the rows held before, both by key, and completes the snapshot's
    // records from their predecessors; takes neither the rows nor the snapshot. Returns the number unchanged.
    int queueDifference(const QMap<int, Record *> &previous, const QMap<int, Record *> &map)
    {
        const int count = map.size();
        qCDebug(lcDatabase) << "Uporedjivanje " << count << "zapisa...";
        if (jobMonitor)
            jobMonitor->setTaskCount(count);

        // A record queued by an earlier snapshot that was not saved hands its place to its successor.
        const QHash<Record *, int> pendingUpdates = positions(updateQueue);
        const QHash<Record *, int> pendingInserts = positions(insertQueue);
        int unchanged = 0;
        // Room for every record in either queue: growing a long queue copies it over and over.
        updateQueue.reserve(updateQueue.size() + count);
        insertQueue.reserve(insertQueue.size() + count);
        // Both maps in key order: one walk pairs each record with the row it follows, by the snapshot's key (a
        // model may file its rows under another key than their id); the rows left over have no successor.
        QList<Record *> leftOver;
        auto old = previous.cbegin();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            while (old != previous.cend() && old.key() < it.key()) {
                leftOver.append(old.value());
                ++old;
            }
            Record *record = it.value();
            if (!record)
                continue;
            if (jobMonitor)
                jobMonitor->nextTask(QString());
            if (old == previous.cend() || old.key() != it.key()) {
                insertQueue.append(record);
                continue;
            }
            Record *held = old.value();
            ++old;
            if (pendingInserts.contains(held))
                insertQueue[pendingInserts.value(held)] = record;
            else if (pendingUpdates.contains(held))
                updateQueue[pendingUpdates.value(held)] = record;
            else if (*static_cast<T *>(record) > *static_cast<T *>(held))
                updateQueue.append(record);
            else
                ++unchanged;
            record->mergeMissingValues(held);
            // The successor of a stored row is stored too: a later delete or save must reach that row.
            if (record->dbState() == Record::NotInDatabase)
                record->setDBState(held->dbState());
        }
        for (; old != previous.cend(); ++old)
            leftOver.append(old.value());

        if (jobMonitor)
            jobMonitor->setTaskCount(leftOver.size());
        for (Record *held : qAsConst(leftOver)) {
            if (jobMonitor)
                jobMonitor->nextTask(QString());
            if (held->id() < 1)
                qCDebug(lcDatabase) << objectName() << "ne brisu se zapisi sa negativnim id " << held->id();
            else
                deleteQueue.append(held);
        }
        return unchanged;
    }

    // Writes a queued record: an insert when the flag is set, else an update; true when it was written.
    using QueuedWrite = std::function<bool(Record *record, bool insert)>;

    // Writes the queues in one transaction of the calling thread's connection (joining one the caller
    // has open): updates, then deletes, then inserts, each record by its own insert or update unless a write is
    // given. Returns the number of failures.
    int dbSaveErrorCount(const QueuedWrite &write = QueuedWrite())
    {
        Baza *baza = Baza::instance();
        QSqlDatabase db = baza->threadConnection();
        if (!baza->beginTransaction(db))
            return abandonQueues(1);
        int errors = 0;
        if (jobMonitor)
            jobMonitor->setTaskCount(updateQueue.size() + deleteQueue.size() + insertQueue.size());
        {
            // One prepared statement per table and column list for the whole save.
            const RecordSaveScope statements;
            // Once the server link is gone the transaction is lost: the rest is not tried.
            const auto failed = [&]() {
                ++errors;
                return baza->isLost(db);
            };
            bool lost = false;
            while (!lost && !updateQueue.isEmpty()) {
                if (jobMonitor)
                    jobMonitor->nextTask(QString());
                Record *record = updateQueue.takeFirst();
                if (!(write ? write(record, false) : record->dbUpdate()))
                    lost = failed();
            }
            QList<Record *> deleted;
            while (!lost && !deleteQueue.isEmpty()) {
                if (jobMonitor)
                    jobMonitor->nextTask(QString());
                Record *record = deleteQueue.takeFirst();
                if (!record->dbDelete())
                    lost = failed();
                deleted.append(record);
            }
            releaseRecords(deleted);
            while (!lost && !insertQueue.isEmpty()) {
                if (jobMonitor)
                    jobMonitor->nextTask(QString());
                Record *record = insertQueue.takeFirst();
                if (!(write ? write(record, true) : record->dbInsert()))
                    lost = failed();
            }
        }
        // A failed commit has been rolled back by the manager: nothing of it is in the database.
        if (!baza->commitTransaction(db))
            ++errors;
        if (!updateQueue.isEmpty() || !deleteQueue.isEmpty() || !insertQueue.isEmpty())
            return abandonQueues(errors);
        if (errors != 0)
            qCWarning(lcDatabase) << objectName() << "Broj grešaka prilikom sinhronizacije " << errors;
        return errors;
    }

    bool dbSave()
    {
        for (int row = 0; row < rows.size(); ++row) {
            Record *record = rows.at(row);
            // Only an insert or a pending change can give the row another id.
            const bool mayMove = record->dbState() == Record::NotInDatabase || record->isModified();
            const int before = mayMove ? record->id() : 0;
            if (!record->dbSave())
                return false;
            if (!mayMove)
                continue;
            const int after = record->id();
            if (after != before) {
                if (idMap.value(before) == record)
                    idMap.remove(before);
                idMap.insert(after, record);
            }
        }
        // Nothing queued: no transaction to open for it.
        if (updateQueue.isEmpty() && deleteQueue.isEmpty() && insertQueue.isEmpty())
            return true;
        return dbSaveErrorCount() == 0;
    }

    void deleteAll()
    {
        if (rows.isEmpty())
            return;
        beginRemoveRows(QModelIndex(), 0, rows.size() - 1);
        QList<Record *> removed;
        while (!rows.isEmpty()) {
            Record *record = rows.takeFirst();
            idMap.remove(record->id());
            record->dbDelete();
            removed.append(record);
        }
        releaseRecords(removed);
        idMap.clear();
        endRemoveRows();
    }

    QList<Record *> updateQueue;
    QList<Record *> deleteQueue;
    QList<Record *> insertQueue;
    int minId = 0;
    int maxId = 0;
    JobMonitor *jobMonitor = nullptr;
    QMap<int, Record *> idMap;
    QList<Record *> rows;
    bool modelReadOnly = false;
    Record *parentRecord = nullptr;

private:
    // Files the map as the rows, in ascending id, holding each; returns the rows it replaced, still held.
    QList<Record *> replaceRows(const QMap<int, Record *> &map)
    {
        qCDebug(lcDatabase) << objectName() << "Model Reset, oldSize/newsize" << idMap.size() << map.size();
        beginResetModel();
        const QList<Record *> oldRows = rows;
        // The map itself becomes the id map (shared, not copied) unless it holds empty entries.
        idMap = map;
        rows.clear();
        rows.reserve(map.size());
        bool empties = false;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!it.value()) {
                empties = true;
                continue;
            }
            rows.append(it.value());
            it.value()->registerObserver(this);
        }
        if (empties) {
            idMap.clear();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (it.value())
                    idMap.insert(it.key(), it.value());
            }
        }
        endResetModel();
        return oldRows;
    }

    // Lets go of records the table has taken out of its rows or delete queue: they leave the update and
    // insert queues, and each that is neither a row nor queued for deletion any more is released.
    void releaseRecords(const QList<Record *> &records)
    {
        // Sorted pointer lists instead of hash sets: a snapshot lets go of every old row at once.
        std::vector<Record *> held;
        held.reserve(size_t(rows.size() + deleteQueue.size()));
        held.insert(held.end(), rows.cbegin(), rows.cend());
        held.insert(held.end(), deleteQueue.cbegin(), deleteQueue.cend());
        std::sort(held.begin(), held.end());
        std::vector<Record *> gone;
        gone.reserve(size_t(records.size()));
        for (Record *record : records) {
            if (record && !std::binary_search(held.cbegin(), held.cend(), record))
                gone.push_back(record);
        }
        if (gone.empty())
            return;
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        const auto isGone = [&gone](Record *record) { return std::binary_search(gone.cbegin(), gone.cend(), record); };
        for (auto queue : { &updateQueue, &insertQueue })
            queue->erase(std::remove_if(queue->begin(), queue->end(), isGone), queue->end());
        std::vector<bool> released(gone.size(), false);
        for (Record *record : records) {
            const auto found = std::lower_bound(gone.cbegin(), gone.cend(), record);
            if (found == gone.cend() || *found != record)
                continue;
            const size_t at = size_t(found - gone.cbegin());
            if (!released[at]) {
                released[at] = true;
                releaseShared(record, this);
            }
        }
    }

    // A save that cannot write: every operation still queued counts as failed, and the queues empty as after
    // a save. Returns the whole count.
    int abandonQueues(int errors)
    {
        errors += updateQueue.size() + deleteQueue.size() + insertQueue.size();
        const QList<Record *> deleted = deleteQueue;
        updateQueue.clear();
        deleteQueue.clear();
        insertQueue.clear();
        releaseRecords(deleted);
        qCWarning(lcDatabase) << objectName() << "Broj grešaka prilikom sinhronizacije " << errors;
        return errors;
    }

    static QHash<Record *, int> positions(const QList<Record *> &queue)
    {
        QHash<Record *, int> found;
        for (int i = 0; i < queue.size(); ++i)
            found.insert(queue.at(i), i);
        return found;
    }

    bool m_closing = false;
    // While loadJsonArray runs: its one reset covers every row it adds.
    bool m_loading = false;
};
