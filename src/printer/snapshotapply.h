#pragma once

#include "core/jobmonitor.h"
#include "database/record.h"
#include "database/synctabletemplate.h"
#include "printer/threadsteps.h"

#include <QJsonArray>
#include <QMap>
#include <QMetaObject>
#include <QModelIndex>
#include <QString>
#include <QThread>
#include <QVariant>

#include <functional>

// Runs the call on the object's thread and waits for it; at once when the caller is on that thread.
template<typename Call> void runOnThreadOf(QObject *object, Call call)
{
    if (QThread::currentThread() == object->thread())
        call();
    else
        QMetaObject::invokeMethod(object, call, Qt::BlockingQueuedConnection);
}

// One table of a server's full snapshot, applied from a worker to a model that lives on another thread: the
// records are built, compared with copies of the model's rows and written on the worker's connection; the
// model's thread only hands over the copies and takes the new rows in one reset, in short steps. The records are
// built while the copies are made; the worker waits for the swap and the releases before the next table.
template<typename T> class SnapshotApply
{
public:
    using Map = QMap<int, Record *>;
    // Makes the snapshot's records from the array.
    using Build = std::function<Map(const QJsonArray &array)>;
    // Completes the snapshot's records from the copies of the rows held now, by id.
    using Fill = std::function<void(const Map &snapshot, const Map &held)>;
    // Gives the model the rows, on the model's thread.
    using Adopt = std::function<void(const Map &rows)>;

    SnapshotApply(SyncTableTemplate<T> *model, JobMonitor *monitor)
        : m_model(model)
        , m_monitor(monitor)
    {
    }

    SnapshotApply(const SnapshotApply &) = delete;
    SnapshotApply &operator=(const SnapshotApply &) = delete;

    // Returns the number of records whose writing failed.
    int apply(const QJsonArray &array, const QString &compareText, const QString &saveText,
              Build build = &SyncTableTemplate<T>::recordsFromJson, Fill fill = Fill(), Adopt adopt = Adopt())
    {
        int before = 0;
        QString name;
        QList<int> ids;
        bool counted = false;
        int next = 0;
        // Copied in short steps, so that the model's thread keeps serving its timers and views.
        const int copying = m_steps.post(m_model, [&] {
            if (!counted) {
                counted = true;
                before = m_model->rows.size();
                name = m_model->objectName();
                ids = m_model->idMap.keys();
                return ids.isEmpty();
            }
            for (const int end = qMin(next + step, ids.size()); next < end; ++next) {
                Record *row = m_model->idMap.value(ids.at(next));
                if (!row)
                    continue;
                T *copy = new T(*static_cast<T *>(row));
                // Ours alone: no table ever deletes a copy.
                copy->registerObserver(&m_held);
                // The ids come in ascending order: each goes to the end.
                m_held.insert(m_held.constEnd(), ids.at(next), copy);
            }
            return next >= ids.size();
        });
        // The records need nothing of the model: built while the copies are made.
        const Map snapshot = build(array);
        m_steps.waitFor(copying);
        if (fill)
            fill(snapshot, m_held);

        m_monitor->startJob(compareText.arg(before).arg(array.size()), 1);
        m_shadow.setObjectName(name);
        // The copies stand for the rows; the shadow compares and writes without holding them.
        m_shadow.idMap = m_held;
        m_shadow.rows = m_held.values();
        m_shadow.jobMonitor = m_monitor;
        m_shadow.updateMap(snapshot);

        m_monitor->startJob(saveText, 1);
        const int errors = m_shadow.dbSaveErrorCount();
        m_shadow.jobMonitor = nullptr;

        // One reset swaps the rows; the replaced ones are kept by this object until released below.
        m_steps.post(m_model, [this, snapshot, adopt] {
            m_replaced = m_model->rows;
            for (Record *row : qAsConst(m_replaced))
                row->registerObserver(&m_hold);
            if (adopt)
                adopt(snapshot);
            else
                m_model->setMap(snapshot);
            return true;
        });
        // The model holds the new rows now: the shadow lets go of them, and the replaced rows are released (and
        // deleted where nobody else holds them), in short steps on the model's thread.
        m_taken = m_shadow.rows;
        m_steps.post(m_model, [this, first = 0]() mutable {
            for (const int end = qMin(first + step, m_taken.size()); first < end; ++first)
                m_taken.at(first)->unregisterObserver(&m_shadow);
            return first >= m_taken.size();
        });
        m_steps.post(m_model, [this, first = 0]() mutable {
            for (const int end = qMin(first + step, m_replaced.size()); first < end; ++first)
                releaseShared(m_replaced.at(first), &m_hold);
            return first >= m_replaced.size();
        });
        // Only the shadow's own lists: the steps above name the shadow, they do not read it.
        m_shadow.rows.clear();
        m_shadow.idMap.clear();
        // The copies were this worker's alone; the steps never reach them.
        qDeleteAll(m_held);
        m_held.clear();
        // Run alongside the job, the next table's work slows the steps and itself down more than it gains.
        m_steps.wait();
        return errors;
    }

private:
    class Shadow : public SyncTableTemplate<T>
    {
    public:
        int columnCount(const QModelIndex & = QModelIndex()) const override { return 0; }
        QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return QVariant(); }
    };

    // Rows handled in one step on the model's thread.
    static constexpr int step = 2000;

    SyncTableTemplate<T> *m_model;
    JobMonitor *m_monitor;
    ThreadSteps m_steps;
    Shadow m_shadow;
    Map m_held;
    QList<Record *> m_taken;
    QList<Record *> m_replaced;
    int m_hold = 0;
};
