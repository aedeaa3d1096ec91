#pragma once

#include "core/jobmonitor.h"
#include "database/record.h"
#include "database/synctabletemplate.h"
#include "sale/threadsteps.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QMetaObject>
#include <QModelIndex>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Runs the call on the object's thread and waits for it; at once when the caller is on that thread.
template<typename Call> void runOnThreadOf(QObject *object, Call call)
{
    if (QThread::currentThread() == object->thread())
        call();
    else
        QMetaObject::invokeMethod(object, call, Qt::BlockingQueuedConnection);
}

// Records a table let go of, kept alive under this object's key until they are released on the table's thread; the
// ones still held when it goes are released then.
class HeldRecords
{
public:
    HeldRecords() = default;
    HeldRecords(const HeldRecords &) = delete;
    HeldRecords &operator=(const HeldRecords &) = delete;
    ~HeldRecords() { releaseUpTo(m_records.size()); }

    // Takes the records to hold, up to count of them held now (all by default); on their table's thread.
    bool hold(const QList<Record *> &records, const QMap<int, Record *> &byId, int count = -1)
    {
        // The table's id map goes with its rows: freed with the last release, not in the swap.
        m_byId = byId;
        m_records = records;
        m_held = 0;
        return holdMore(count < 0 ? m_records.size() : count);
    }

    // Holds up to count more of the records taken; true once all are held. While the table still has them as its
    // rows, so that none goes before it is held.
    bool holdMore(int count)
    {
        for (const int end = qMin(m_held + qMax(count, 1), m_records.size()); m_held < end; ++m_held)
            m_records.at(m_held)->registerObserver(this);
        return m_held >= m_records.size();
    }

    // Holds as well the rows the table took while the others were being held; at once, just before the swap.
    void holdAlso(const QList<Record *> &rows, const QMap<int, Record *> &byId)
    {
        if (rows.isSharedWith(m_records))
            return;
        const QSet<Record *> held(m_records.cbegin(), m_records.cend());
        for (Record *record : rows) {
            if (!held.contains(record))
                m_records.append(record);
        }
        m_byId = byId;
        holdMore(m_records.size());
    }

    // Releases the records held, deleting those nobody else holds, in slices of the given size queued for the
    // object's thread (at once on that thread). Nothing waits for them. Off that thread, returns the table's old id
    // map, for the caller to free: nothing looks the rows up through it any more.
    static QMap<int, Record *> release(const std::shared_ptr<HeldRecords> &held, QObject *object, int slice)
    {
        if (QThread::currentThread() == object->thread()) {
            held->releaseUpTo(held->m_records.size());
            return QMap<int, Record *>();
        }
        QMap<int, Record *> byId = std::exchange(held->m_byId, {});
        queueSlice(held, object, slice);
        return byId;
    }

private:
    // One slice per queued call: the next is queued from the object's thread, behind what waits there.
    static void queueSlice(const std::shared_ptr<HeldRecords> &held, QObject *object, int slice)
    {
        QMetaObject::invokeMethod(
            object,
            [held, object, slice] {
                held->releaseUpTo(qMin(held->m_next + slice, held->m_records.size()));
                if (held->m_next < held->m_held)
                    queueSlice(held, object, slice);
            },
            Qt::QueuedConnection);
    }

    void releaseUpTo(int end)
    {
        // Only what is held.
        for (end = qMin(end, m_held); m_next < end; ++m_next)
            releaseShared(m_records.at(m_next), this);
    }

    QList<Record *> m_records;
    QMap<int, Record *> m_byId;
    int m_held = 0;
    int m_next = 0;
};

// The tables of a server's full snapshot, applied in the order added from a worker to models that live on another
// thread: each table's records are built, compared with copies of the model's rows and written on the worker's
// connection; the model's thread only hands over the copies and takes the new rows in one reset, in short steps,
// while the table is still written, once the next one is compared (the writes start from the states the records had
// before, and a failed one puts its record back after the swap).
// A helper thread builds the next table's records and compares them while the worker writes the table before (the
// first table's are built in two halves with the worker, and compared there); the rows replaced are held until all
// tables are swapped, and nothing waits for their release.
class SnapshotClone
{
public:
    using Map = QMap<int, Record *>;
    // Makes the snapshot's records from the elements first up to end of the array; runs on a helper thread (the
    // first table's in two halves at once, one of them in the worker) and may touch only what it alone holds (or
    // what is locked). A later element of an id takes the place of an earlier one, also across the halves.
    using Build = std::function<Map(const QJsonArray &array, int first, int end)>;
    // Completes the snapshot's records from the copies of the rows held now, by id; with the comparison, on the
    // helper thread or in the worker, and like a build touches only what it alone holds.
    using Fill = std::function<void(const Map &snapshot, const Map &held)>;
    // Readies the hand-over of the compared rows, before they are written and where they were compared (it may
    // read the records, not change them); the call returned gives the model the rows, on the model's thread.
    using Adopt = std::function<std::function<void()>(const Map &rows)>;
    // The same in steps: the call returned runs once per event on the model's thread until it returns true.
    using SlicedAdopt = std::function<std::function<bool()>(const Map &rows)>;

    explicit SnapshotClone(JobMonitor *monitor)
        : m_monitor(monitor)
    {
    }

    SnapshotClone(const SnapshotClone &) = delete;
    SnapshotClone &operator=(const SnapshotClone &) = delete;

    // Waits for the steps (they use the tables); releases what the caller has not.
    ~SnapshotClone()
    {
        m_steps.wait();
        release();
    }

    template<typename T>
    void add(SyncTableTemplate<T> *model, const QJsonArray &array, const QString &compareText, const QString &saveText,
             Build build = &SyncTableTemplate<T>::recordsFromJson, Fill fill = Fill(), Adopt adopt = Adopt())
    {
        if (!adopt) {
            adopt = [model](const Map &rows) { return [model, rows] { model->setMap(rows); }; };
        }
        SlicedAdopt once = [adopt](const Map &rows) {
            return [give = adopt(rows)] {
                give();
                return true;
            };
        };
        addSliced(model, array, compareText, saveText, std::move(build), std::move(fill), std::move(once));
    }

    // As add, with a hand-over in steps (inSlices, or the model's own).
    template<typename T>
    void addSliced(SyncTableTemplate<T> *model, const QJsonArray &array, const QString &compareText,
                   const QString &saveText, Build build, Fill fill, SlicedAdopt adopt)
    {
        m_tables.push_back(std::make_unique<Table<T>>(model, array, compareText, saveText, std::move(build),
                                                      std::move(fill), std::move(adopt)));
    }

    // The hand-over of a large table shown in sorted views: its rows come as inserted rows, a step at a time.
    template<typename T> static SlicedAdopt inSlices(SyncTableTemplate<T> *model)
    {
        return [model](const Map &rows) {
            const auto sliced = std::make_shared<typename SyncTableTemplate<T>::SlicedRows>(rows);
            return [model, sliced, lastNs = qint64(0)]() mutable {
                return forAWhile(*sliced, lastNs, [&] { return model->takeSlice(*sliced, step); });
            };
        };
    }

    // Rows handled in one step on a model's thread.
    static constexpr int step = 2000;
    // Milliseconds a hand-over of rows may take steps for in one event.
    static constexpr int stepsMs = 8;

    // Takes steps of a hand-over of sliced rows in one event while one more as long as the last still fits in
    // stepsMs, so that views repaint once per event instead of once per step. After a longer event (the reset that
    // begins the hand-over) only one step; the last step, which also lets the replaced rows go, begins an event.
    // lastNs carries an event's length to the next. True when the hand-over is done.
    template<typename Rows, typename Take> static bool forAWhile(const Rows &sliced, qint64 &lastNs, Take take)
    {
        constexpr qint64 budget = stepsMs * qint64(1000000);
        QElapsedTimer timer;
        timer.start();
        const bool more = lastNs <= budget;
        qint64 before = 0;
        bool done = false;
        while (!(done = take())) {
            const qint64 now = timer.nsecsElapsed();
            if (!more || now + (now - before) > budget || sliced.next + step >= sliced.records.size())
                break;
            before = now;
        }
        lastNs = timer.nsecsElapsed();
        return done;
    }

    // Applies the tables in the order added and returns the number of records whose writing failed. Returns
    // once every model holds its new rows; the rows they replaced are held until release.
    int apply()
    {
        int errors = 0;
        if (!m_tables.empty())
            m_tables.front()->prepare(m_steps, m_builder, true);
        for (size_t at = 0; at < m_tables.size(); ++at) {
            m_tables.at(at)->awaitRecords();
            // A table goes to its model during its write once the helper is done with the next one, and the last
            // table right after it: the model's thread, the helper and the worker are never all busy at once. A
            // table whose write ended first goes here, once the helper is done; the last one while it is written.
            if (at > 0)
                m_tables.at(at - 1)->swap(m_steps);
            const bool last = at + 1 == m_tables.size();
            TableBase *next = last ? nullptr : m_tables.at(at + 1).get();
            if (next)
                next->prepare(m_steps, m_builder, false);
            errors += m_tables.at(at)->apply(m_steps, m_monitor, last, next, at + 2 == m_tables.size());
        }
        // Every swap has run: the replaced rows are out of every view.
        m_steps.wait();
        return errors;
    }

    // Queues the releases of the rows the swaps replaced, in short steps on the models' threads (at once on
    // them); nothing waits for them. After apply, and after what else the caller has the models' threads do.
    void release()
    {
        for (const auto &table : m_tables)
            table->release();
        m_tables.clear();
    }

private:
    // The helper threads of every clone: not the global pool, which may be full of jobs that wait for them. They
    // outlive the clones, so that no clone waits for a thread to end.
    static QThreadPool &builders()
    {
        static QThreadPool pool;
        static const bool sized = [] {
            // One build at a time per clone; two clones at once do not wait for each other.
            pool.setMaxThreadCount(2);
            return true;
        }();
        Q_UNUSED(sized)
        return pool;
    }

    class TableBase
    {
    public:
        virtual ~TableBase() = default;
        // Queues the copies of the model's rows and the build of the records (on the builder); with halves, the
        // builder makes the second half and awaitRecords the first.
        virtual void prepare(ThreadSteps &steps, QThreadPool &builder, bool halves) = 0;
        virtual void awaitRecords() = 0;
        // Compares and writes, with the swap queued at once when asked; the number of failures. With a following
        // table, the swap is queued during the write once the helper is done with that table, and the following
        // table's too when it is the last.
        virtual int apply(ThreadSteps &steps, JobMonitor *monitor, bool swapAtOnce, TableBase *following,
                          bool followingIsLast)
            = 0;
        // Whether the helper has built and compared the records; any thread.
        virtual bool compared() const = 0;
        // Queues the swap of the model's rows for the new ones, after their comparison; they may still be written.
        virtual void swap(ThreadSteps &steps) = 0;
        // Queues the releases of the replaced rows; after the swap has run.
        virtual void release() = 0;
    };

    template<typename T> class Table : public TableBase
    {
    public:
        Table(SyncTableTemplate<T> *model, const QJsonArray &array, const QString &compareText, const QString &saveText,
              Build build, Fill fill, SlicedAdopt adopt)
            : m_model(model)
            , m_array(array)
            , m_compareText(compareText)
            , m_saveText(saveText)
            , m_build(std::move(build))
            , m_fill(std::move(fill))
            , m_adopt(std::move(adopt))
        {
        }

        ~Table() override
        {
            // A build started and not taken uses this table; records never handed over are deleted.
            if (m_building)
                m_built.acquire();
            qDeleteAll(m_snapshot);
            qDeleteAll(m_held);
        }

        void prepare(ThreadSteps &steps, QThreadPool &builder, bool halves) override
        {
            // Copied in short steps, so that the model's thread keeps serving its timers and views.
            m_copying = steps.post(m_model, [this] {
                if (!m_counted) {
                    m_counted = true;
                    m_before = m_model->rows.size();
                    m_name = m_model->objectName();
                    m_ids = m_model->idMap.keys();
                    return m_ids.isEmpty();
                }
                for (const int end = qMin(m_next + step, m_ids.size()); m_next < end; ++m_next) {
                    Record *row = m_model->idMap.value(m_ids.at(m_next));
                    if (!row)
                        continue;
                    T *copy = new T(*static_cast<T *>(row));
                    // Ours alone: no table ever deletes a copy.
                    copy->registerObserver(&m_held);
                    // The ids come in ascending order: each goes to the end.
                    m_held.insert(m_held.constEnd(), m_ids.at(m_next), copy);
                }
                return m_next >= m_ids.size();
            });
            // The records need nothing of the model: built while the copies are made and the table before is
            // written.
            m_half = halves ? m_array.size() / 2 : 0;
            m_building = true;
            builder.start([this, &steps] {
                m_snapshot = m_build(m_array, m_half, m_array.size());
                // Built whole: compared here too, while the worker writes the table before.
                if (m_half == 0) {
                    steps.waitFor(m_copying);
                    compare(nullptr);
                    m_helperDone.storeRelease(1);
                }
                m_built.release();
            });
        }

        void awaitRecords() override
        {
            Map first = m_half > 0 ? m_build(m_array, 0, m_half) : Map();
            m_built.acquire();
            m_building = false;
            if (first.isEmpty())
                return;
            // The second half follows the first: its records take the places of the first's of the same ids.
            Map second;
            second.swap(m_snapshot);
            m_snapshot.swap(first);
            int highest = m_snapshot.lastKey();
            for (auto it = second.cbegin(); it != second.cend(); ++it)
                SyncTableTemplate<T>::fileById(m_snapshot, highest, it.key(), it.value());
        }

        bool compared() const override { return m_helperDone.loadAcquire() != 0; }

        int apply(ThreadSteps &steps, JobMonitor *monitor, bool swapAtOnce, TableBase *following,
                  bool followingIsLast) override
        {
            if (m_compared) {
                monitor->startJob(m_compareText.arg(m_before).arg(m_array.size()), 1);
            } else {
                steps.waitFor(m_copying);
                compare(monitor);
            }

            // The model may take the new rows while they are written: the writing reads only the states staged.
            if (swapAtOnce)
                swap(steps);
            monitor->startJob(m_saveText, 1);
            T scratch;
            TableBase *waiting = following;
            size_t nextUpdate = 0;
            size_t nextInsert = 0;
            const int errors = m_shadow.dbSaveErrorCount([&](Record *record, bool insert) {
                std::vector<Staged> &staged = insert ? m_inserts : m_updates;
                size_t &next = insert ? nextInsert : nextUpdate;
                // The queue keeps the order in which its records were staged.
                if (next >= staged.size() || staged.at(next).record != record) {
                    next = size_t(std::find_if(staged.cbegin(), staged.cend(),
                                               [record](const Staged &entry) { return entry.record == record; })
                                  - staged.cbegin());
                    if (next >= staged.size())
                        return false;
                }
                // The helper idle again: the model's thread takes this table, and the last one after it.
                if (waiting && !m_swapped && waiting->compared()) {
                    swap(steps);
                    if (followingIsLast)
                        waiting->swap(steps);
                    waiting = nullptr;
                }
                Staged &entry = staged.at(next++);
                scratch.setWriteState(entry.before);
                entry.tried = true;
                entry.written = insert ? scratch.dbInsert() : scratch.dbUpdateStatement();
                // An insert may give the record the id the database chose.
                if (entry.written && insert && !(scratch.writeState() == entry.assumed)) {
                    entry.after = scratch.writeState();
                    entry.other = true;
                }
                return entry.written;
            });
            m_shadow.jobMonitor = nullptr;

            // A write that failed or was not tried puts back the state before, on the model's thread after the swap.
            std::vector<Fix> fixes;
            for (const std::vector<Staged> *staged : { &m_updates, &m_inserts }) {
                for (const Staged &entry : *staged) {
                    if (!entry.tried || !entry.written)
                        fixes.push_back({ entry.record, entry.assumed, entry.before });
                    else if (entry.other)
                        fixes.push_back({ entry.record, entry.assumed, entry.after });
                }
            }
            m_fixes = std::move(fixes);
            m_written = true;
            if (m_swapped)
                postFixes(steps);

            // The copies and the staged states were this worker's alone: let go of beside the next table's write,
            // unless on the model's thread, where everything happens at once.
            Map held = std::exchange(m_held, {});
            auto staged = std::make_shared<std::pair<std::vector<Staged>, std::vector<Staged>>>(
                std::exchange(m_updates, {}), std::exchange(m_inserts, {}));
            auto drop = [held, staged]() mutable {
                qDeleteAll(held);
                held.clear();
                staged.reset();
            };
            if (QThread::currentThread() == m_model->thread())
                drop();
            else
                builders().start(std::move(drop));
            return errors;
        }

        void release() override
        {
            // A large id map takes a while to free: the helper does it, idle by now.
            QMap<int, Record *> byId = HeldRecords::release(m_replaced, m_model, step);
            if (!byId.isEmpty())
                builders().start([byId = std::move(byId)]() mutable { byId = QMap<int, Record *>(); });
        }

    private:
        // A queued record's state before its write, and the one its write is to leave it in.
        struct Staged
        {
            Record *record;
            Record::WriteState before;
            Record::WriteState assumed;
            Record::WriteState after;
            bool tried = false;
            bool written = false;
            // The write left another state than assumed: after.
            bool other = false;
        };

        // A row's state to put back after its write, unless the model changed it from assumed meanwhile.
        struct Fix
        {
            Record *record;
            Record::WriteState assumed;
            Record::WriteState after;
        };

        // The queued records take the state their writes are to leave them in; the writes start from before.
        static void stage(const QList<Record *> &queue, bool insert, std::vector<Staged> &staged)
        {
            staged.clear();
            staged.reserve(size_t(queue.size()));
            for (Record *record : queue) {
                Staged entry { record, record->writeState(), {}, {} };
                record->assumeWritten(insert);
                entry.assumed = record->writeState();
                staged.push_back(std::move(entry));
            }
        }

        // The rows are swapped in one reset, or in slices; the replaced ones are held until released after the
        // last table. Once.
        void swap(ThreadSteps &steps) override
        {
            if (m_swapped)
                return;
            m_swapped = true;
            steps.post(m_model,
                       [this, give = std::move(m_give), first = true, holding = true, swapping = false]() mutable {
                           // The rows replaced are held a step at a time before the swap begins.
                           if (first) {
                               first = false;
                               holding = !m_replaced->hold(m_model->rows, m_model->idMap, step);
                               return false;
                           }
                           if (holding) {
                               holding = !m_replaced->holdMore(step);
                               return false;
                           }
                           if (!swapping) {
                               swapping = true;
                               m_replaced->holdAlso(m_model->rows, m_model->idMap);
                           }
                           return give();
                       });
            // The model's now.
            m_snapshot.clear();
            if (m_written)
                postFixes(steps);
        }

        // The states the writes left otherwise than staged go to the model's rows after the swap.
        void postFixes(ThreadSteps &steps)
        {
            if (m_fixes.empty())
                return;
            steps.post(m_model, [model = m_model, fixes = std::exchange(m_fixes, {})] {
                // Only a row the model still holds, and has not changed meanwhile.
                const QSet<Record *> rows(model->rows.cbegin(), model->rows.cend());
                for (const Fix &fix : fixes) {
                    if (rows.contains(fix.record) && fix.record->writeState() == fix.assumed)
                        fix.record->setWriteState(fix.after);
                }
                return true;
            });
        }

        // Completes the records and queues their difference to the copies of the rows; the monitor, when given,
        // shows the comparison (its tasks only from the worker's thread).
        void compare(JobMonitor *monitor)
        {
            if (m_fill)
                m_fill(m_snapshot, m_held);
            if (monitor)
                monitor->startJob(m_compareText.arg(m_before).arg(m_array.size()), 1);
            m_shadow.setObjectName(m_name);
            // The copies stand for the rows; the shadow compares and writes without holding either them or the new
            // records, which the model alone holds once it has them: their writes never touch them, and a row it
            // lets go of meanwhile is gone, as any of its rows.
            m_shadow.jobMonitor = monitor;
            m_shadow.logQueued(m_shadow.queueDifference(m_held, m_snapshot));
            stage(m_shadow.updateQueue, false, m_updates);
            stage(m_shadow.insertQueue, true, m_inserts);
            m_give = m_adopt(m_snapshot);
            m_compared = true;
        }

        class Shadow : public SyncTableTemplate<T>
        {
        public:
            int columnCount(const QModelIndex & = QModelIndex()) const override { return 0; }
            QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return QVariant(); }
        };

        SyncTableTemplate<T> *m_model;
        const QJsonArray m_array;
        const QString m_compareText;
        const QString m_saveText;
        const Build m_build;
        const Fill m_fill;
        const SlicedAdopt m_adopt;
        QSemaphore m_built;
        QAtomicInt m_helperDone { 0 };
        bool m_building = false;
        bool m_compared = false;
        std::function<bool()> m_give;
        Map m_snapshot;
        int m_copying = 0;
        int m_half = 0;
        bool m_counted = false;
        int m_before = 0;
        QString m_name;
        QList<int> m_ids;
        int m_next = 0;
        Shadow m_shadow;
        std::vector<Staged> m_updates;
        std::vector<Staged> m_inserts;
        std::vector<Fix> m_fixes;
        bool m_swapped = false;
        bool m_written = false;
        Map m_held;
        std::shared_ptr<HeldRecords> m_replaced = std::make_shared<HeldRecords>();
    };

    JobMonitor *m_monitor;
    ThreadSteps m_steps;
    QThreadPool &m_builder = builders();
    std::vector<std::unique_ptr<TableBase>> m_tables;
};
