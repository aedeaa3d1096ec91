#pragma once

#include "core/observable.h"
#include "database/record.h"
#include "database/synctabletemplate.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QVariant>

#include <functional>

// What a save may change in memory: each record's fields and state, the models' id maps and queues. A rolled back
// save puts it all back, so the next save writes the records whole again.
class SaveSnapshot
{
public:
    SaveSnapshot() = default;
    SaveSnapshot(const SaveSnapshot &) = delete;
    SaveSnapshot &operator=(const SaveSnapshot &) = delete;

    ~SaveSnapshot()
    {
        for (Record *record : qAsConst(m_held))
            releaseShared(record, this);
    }

    void add(Record *record)
    {
        if (record)
            m_records.append({ record, *record });
    }

    // Every row of the model, its queues and its id map.
    template<typename T> void addModel(SyncTableTemplate<T> *model)
    {
        for (Record *row : qAsConst(model->rows))
            add(row);
        addQueues(model);
    }

    // A row the save inserted by a statement of its own, not through a record.
    void addInserted(const QString &table, int id)
    {
        if (id != 0)
            m_inserted.append({ table, id });
    }

    // The model's queues and its id map, rebuilt from the rows on restore; rows are added one by one.
    template<typename T> void addQueues(SyncTableTemplate<T> *model)
    {
        // A model without rows, queues or ids has nothing a save could change.
        if (model->rows.isEmpty() && model->idMap.isEmpty() && model->updateQueue.isEmpty()
            && model->deleteQueue.isEmpty() && model->insertQueue.isEmpty())
            return;
        // Queued records stay alive until the end of the save, even when a queue write lets go of them.
        for (auto queue : { &model->updateQueue, &model->deleteQueue, &model->insertQueue }) {
            for (Record *record : qAsConst(*queue)) {
                record->registerObserver(this);
                m_held.append(record);
            }
        }
        for (Record *record : qAsConst(model->deleteQueue)) {
            if (record->dbState() != Record::NotInDatabase && record->id() != 0)
                m_deleted.append({ record->tableName(), record->id() });
        }
        const QList<Record *> updates = model->updateQueue;
        const QList<Record *> deletes = model->deleteQueue;
        const QList<Record *> inserts = model->insertQueue;
        m_models.append([model, updates, deletes, inserts]() {
            model->updateQueue = updates;
            model->deleteQueue = deletes;
            model->insertQueue = inserts;
            // A queue write that let go of a record stopped the model holding it.
            for (const QList<Record *> *queue : { &updates, &deletes, &inserts }) {
                for (Record *record : *queue) {
                    if (!record->isObserver(model))
                        record->registerObserver(model);
                }
            }
            model->idMap.clear();
            for (Record *row : qAsConst(model->rows)) {
                if (row->id() != 0)
                    model->idMap.insert(row->id(), row);
            }
        });
    }

    void restore()
    {
        for (const auto &entry : qAsConst(m_records)) {
            // The holders of the record are not part of what the save changed.
            const Observable holders = *entry.first;
            *entry.first = entry.second;
            static_cast<Observable &>(*entry.first) = holders;
        }
        for (const auto &model : qAsConst(m_models))
            model();
    }

    // After a commit whose answer was lost: whether what the save wrote is in the database, read on the
    // connection. Rows it inserted decide, else rows it deleted, else the columns it changed; a save that changed
    // nothing is stored either way.
    bool isStored(QSqlDatabase db) const;

    // A commit failed: true when it failed only in its answer and the server holds the save (the records stay as
    // saved); false when nothing of it is stored or that cannot be told.
    bool committedAfterAll(QSqlDatabase db) const;

private:
    QList<QPair<QString, int>> m_inserted;
    QList<QPair<QString, int>> m_deleted;
    QList<QPair<Record *, Record>> m_records;
    QList<std::function<void()>> m_models;
    QList<Record *> m_held;
};
