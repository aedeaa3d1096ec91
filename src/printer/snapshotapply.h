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
        Map held;
        int before = 0;
        QString name;
        runOnThreadOf(m_model, [&] {
            before = m_model->rows.size();
            name = m_model->objectName();
            for (auto it = m_model->idMap.cbegin(); it != m_model->idMap.cend(); ++it) {
                if (!it.value())
                    continue;
                T *copy = new T(*static_cast<T *>(it.value()));
                // Ours alone: no table ever deletes a copy.
                copy->registerObserver(&held);
                held.insert(it.key(), copy);
            }
        });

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

        runOnThreadOf(m_model, [&] {
            if (adopt)
                adopt(snapshot);
            else
                m_model->setMap(snapshot);
            // The model holds the new rows now; the shadow lets go of them here, on the model's thread.
            shadow.clear();
        });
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

    SyncTableTemplate<T> *m_model;
    JobMonitor *m_monitor;
};
