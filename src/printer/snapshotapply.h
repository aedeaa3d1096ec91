#pragma once

#include "core/jobmonitor.h"
#include "database/record.h"
#include "database/synctabletemplate.h"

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
// model's thread only hands over the copies and takes the new rows in one reset.
template<typename T> class SnapshotApply
{
public:
    using Map = QMap<int, Record *>;
    // Makes the snapshot's records from the array; held are the copies of the rows held now, by id.
    using Build = std::function<Map(const QJsonArray &array, const Map &held)>;
    // Gives the model the rows, on the model's thread.
    using Adopt = std::function<void(const Map &rows)>;

    SnapshotApply(SyncTableTemplate<T> *model, JobMonitor *monitor)
        : m_model(model)
        , m_monitor(monitor)
    {
    }

    // Records of the array by id, a later element of an id taking the place of an earlier one.
    static Map records(const QJsonArray &array, const Map &) { return SyncTableTemplate<T>::recordsFromJson(array); }

    // Returns the number of records whose writing failed.
    int apply(const QJsonArray &array, const QString &compareText, const QString &saveText, Build build = records,
              Adopt adopt = Adopt())
    {
        int before = 0;
        QString name;
        QList<int> ids;
        runOnThreadOf(m_model, [&] {
            before = m_model->rows.size();
            name = m_model->objectName();
            ids = m_model->idMap.keys();
        });
        // Copied in short steps, so that the model's thread keeps serving its timers and views.
        Map held;
        for (int first = 0; first < ids.size(); first += step) {
            runOnThreadOf(m_model, [&] {
                for (int i = first; i < qMin(first + step, ids.size()); ++i) {
                    Record *row = m_model->idMap.value(ids.at(i));
                    if (!row)
                        continue;
                    T *copy = new T(*static_cast<T *>(row));
                    // Ours alone: no table ever deletes a copy.
                    copy->registerObserver(&held);
                    // The ids come in ascending order: each goes to the end.
                    held.insert(held.constEnd(), ids.at(i), copy);
                }
            });
        }

        m_monitor->startJob(compareText.arg(before).arg(array.size()), 1);
        Shadow shadow;
        shadow.setObjectName(name);
        // The copies stand for the rows; the shadow compares and writes without holding them.
        shadow.idMap = held;
        shadow.rows = held.values();
        shadow.jobMonitor = m_monitor;
        const Map snapshot = build(array, held);
        shadow.updateMap(snapshot);

        m_monitor->startJob(saveText, 1);
        const int errors = shadow.dbSaveErrorCount();
        shadow.jobMonitor = nullptr;

        // One reset swaps the rows; the replaced ones are kept by this job until released below.
        QList<Record *> replaced;
        int hold = 0;
        runOnThreadOf(m_model, [&] {
            replaced = m_model->rows;
            for (Record *row : qAsConst(replaced))
                row->registerObserver(&hold);
            if (adopt)
                adopt(snapshot);
            else
                m_model->setMap(snapshot);
        });
        // The model holds the new rows now: the shadow lets go of them, and the replaced rows are released (and
        // deleted where nobody else holds them), in short steps on the model's thread.
        const QList<Record *> taken = shadow.rows;
        for (int first = 0; first < taken.size(); first += step) {
            runOnThreadOf(m_model, [&] {
                for (int i = first; i < qMin(first + step, taken.size()); ++i)
                    taken.at(i)->unregisterObserver(&shadow);
            });
        }
        shadow.rows.clear();
        shadow.idMap.clear();
        for (int first = 0; first < replaced.size(); first += step) {
            runOnThreadOf(m_model, [&] {
                for (int i = first; i < qMin(first + step, replaced.size()); ++i)
                    releaseShared(replaced.at(i), &hold);
            });
        }
        qDeleteAll(held);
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
};
