#include "catalogue/tax.h"
#include "core/jobmonitor.h"
#include "documents/deliverytype.h"
#include "sale/snapshotapply.h"
#include "testdatabase.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// Records that tell whether they are still alive; copies and deletes happen on several threads.
QMutex s_liveLock;
QSet<const void *> s_live;

template<typename Base> class Probe : public Base
{
public:
    Probe() { track(true); }
    Probe(const Probe &other)
        : Base(other)
    {
        track(true);
    }
    ~Probe() override { track(false); }

    static bool alive(const Record *record)
    {
        QMutexLocker lock(&s_liveLock);
        return s_live.contains(record);
    }

private:
    void track(bool live)
    {
        QMutexLocker lock(&s_liveLock);
        if (live)
            s_live.insert(static_cast<const Record *>(this));
        else
            s_live.remove(static_cast<const Record *>(this));
    }
};

// A table of rows of the type that shows their names.
template<typename Row> class NamesModel : public SyncTableTemplate<Row>
{
public:
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        const Record *row = this->at(index.row());
        return row && role == Qt::DisplayRole ? row->value(QStringLiteral("name")) : QVariant();
    }
};

template<typename Base> using ProbeModel = NamesModel<Probe<Base>>;

// Calls a function with each event its object receives, before the object does.
class EventWatch : public QObject
{
public:
    explicit EventWatch(std::function<void(QEvent *)> seen)
        : m_seen(std::move(seen))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_seen(event);
        return false;
    }

private:
    std::function<void(QEvent *)> m_seen;
};

// A delivery whose inserts first call the gate: a test holds the write there.
std::function<void()> s_insertGate;

class GatedDelivery : public Probe<DeliveryType>
{
public:
    bool dbInsert() override
    {
        if (s_insertGate)
            s_insertGate();
        return Probe<DeliveryType>::dbInsert();
    }
};

using GatedDeliveryModel = NamesModel<GatedDelivery>;

// Waits until the flag is set, at most ten seconds; whether it was.
bool waitFor(const std::atomic<bool> &flag)
{
    QDeadlineTimer deadline(10000);
    while (!flag.load() && !deadline.hasExpired())
        QThread::msleep(1);
    return flag.load();
}

using DeliveryModel = ProbeModel<DeliveryType>;
using TaxModel = ProbeModel<Tax>;

QStringList names(const QAbstractItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.data(model.index(row, 0)).toString());
    return list;
}

QJsonArray deliveries()
{
    // 1 renamed (by its later element), 2 kept, 3 gone, 4 new.
    return { QJsonObject { { "id", 1 }, { "name", "Avion" }, { "version", 2 } },
             QJsonObject { { "id", 2 }, { "name", "Licno" }, { "version", 1 } },
             QJsonObject { { "id", 4 }, { "name", "Posta" }, { "version", 1 } },
             QJsonObject { { "id", 1 }, { "name", "Dostava" }, { "version", 2 } } };
}

// Where a build ran and on which elements.
struct BuildCall
{
    QThread *thread;
    int first;
    int end;
};

QJsonArray taxes()
{
    return { QJsonObject { { "id", 1 }, { "name", "PDV 21" }, { "percent", 21 }, { "version", 2 } },
             QJsonObject { { "id", 2 }, { "name", "PDV 7" }, { "percent", 7 }, { "version", 1 } } };
}

// Probes alive of any kind: rows, copies, records built and dropped.
int liveCount()
{
    QMutexLocker lock(&s_liveLock);
    return s_live.size();
}

} // namespace

// The tables of a full snapshot applied from a worker: builds beside the worker, the order of the jobs, the
// swaps, and the replaced rows released only after the last swap.
class TestSnapshotClone : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> database;

    bool openTables()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        if (!database->open()
            || !TestDatabase::exec(QStringLiteral("INSERT INTO delivery_type (id, name, version) VALUES (1, "
                                                  "'Kurir', 1), (2, 'Licno', 1), (3, 'Brod', 1)"))
            || !TestDatabase::exec(
                QStringLiteral("INSERT INTO tax (id, name, percent, version) VALUES (1, 'PDV', 21, 1)"))) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void cleanup()
    {
        database.reset();
        TestDatabase::closeAll();
    }

    // Rows the table took while its rows were being held, a step at a time, are held as well before the swap: they
    // outlive the swap until the holder lets go, as the rows held from the start do.
    void rowsTakenWhileHoldingAreHeld()
    {
        DeliveryModel model;
        const auto row = [](int id) {
            auto *record = new Probe<DeliveryType>();
            record->insert(QStringLiteral("id"), id);
            return record;
        };
        Probe<DeliveryType> *first = row(1);
        Probe<DeliveryType> *second = row(2);
        model.add(first);
        model.add(second);
        auto held = std::make_shared<HeldRecords>();
        QVERIFY(!held->hold(model.rows, model.idMap, 1));
        Probe<DeliveryType> *late = row(3);
        model.add(late);
        QVERIFY(held->holdMore(1));
        held->holdAlso(model.rows, model.idMap);
        // The swap: the table lets go of all three.
        model.setMap(QMap<int, Record *>());
        for (const Record *record :
             { static_cast<Record *>(first), static_cast<Record *>(second), static_cast<Record *>(late) })
            QVERIFY(Probe<DeliveryType>::alive(record));
        HeldRecords::release(held, &model, 2);
        for (const Record *record :
             { static_cast<Record *>(first), static_cast<Record *>(second), static_cast<Record *>(late) })
            QVERIFY(!Probe<DeliveryType>::alive(record));
    }

    // Released from another thread, the rows go a slice per queued call on the table's thread, never all at once.
    void releasedInSlicesFromAnotherThread()
    {
        DeliveryModel model;
        QList<const Record *> records;
        for (int id = 1; id <= 5; ++id) {
            auto *record = new Probe<DeliveryType>();
            record->insert(QStringLiteral("id"), id);
            model.add(record);
            records.append(record);
        }
        auto held = std::make_shared<HeldRecords>();
        QVERIFY(held->hold(model.rows, model.idMap));
        model.setMap(QMap<int, Record *>());
        const auto alive = [&records]() {
            return int(std::count_if(records.cbegin(), records.cend(),
                                     [](const Record *record) { return Probe<DeliveryType>::alive(record); }));
        };
        // How many are alive as each queued call reaches the table.
        QList<int> atEachCall;
        EventWatch watch([&](QEvent *event) {
            if (event->type() == QEvent::MetaCall)
                atEachCall.append(alive());
        });
        model.installEventFilter(&watch);
        QThread *releaser = QThread::create([&] { HeldRecords::release(held, &model, 2); });
        releaser->start();
        QVERIFY(releaser->wait(10000));
        delete releaser;
        QTRY_COMPARE_WITH_TIMEOUT(alive(), 0, 60000);
        QCOMPARE(atEachCall, QList<int>({ 5, 3, 1 }));
    }

    void tablesFromAWorker_data() { TestDatabase::driverRows(); }
    void tablesFromAWorker()
    {
        if (!openTables())
            return;
        DeliveryModel delivery;
        TaxModel tax;
        QVERIFY(delivery.loadRows(QStringLiteral("SELECT * FROM delivery_type")));
        QVERIFY(tax.loadRows(QStringLiteral("SELECT * FROM tax")));
        const QList<Record *> replacedDeliveries = delivery.rows;
        const QList<Record *> replacedTaxes = tax.rows;
        // Another holder of a replaced row keeps it.
        int keeper = 0;
        replacedDeliveries.first()->registerObserver(&keeper);

        JobMonitor monitor;
        QMutex textsLock;
        QStringList texts;
        connect(
            &monitor, &JobMonitor::guiStartJob, this,
            [&](const QString &name) {
                QMutexLocker lock(&textsLock);
                texts << name;
            },
            Qt::DirectConnection);
        QThread *main = QThread::currentThread();
        QThread *workerThread = nullptr;
        QMutex buildsLock;
        QList<BuildCall> deliveryBuilds;
        QList<BuildCall> taxBuilds;
        const auto noteBuild = [&](QList<BuildCall> &builds, int first, int end) {
            QMutexLocker lock(&buildsLock);
            builds.append({ QThread::currentThread(), first, end });
        };
        bool deliveriesLiveAtTheLastSwap = false;
        bool heldUntilReleased = false;
        int errors = -1;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            workerThread = QThread::currentThread();
            Baza::instance()->openThreadConnection();
            {
                SnapshotClone clone(&monitor);
                clone.add(&delivery, deliveries(), QStringLiteral("Dostave %1 => %2"), QStringLiteral("Dostave"),
                          [&](const QJsonArray &array, int first, int end) {
                              noteBuild(deliveryBuilds, first, end);
                              return SyncTableTemplate<Probe<DeliveryType>>::recordsFromJson(array, first, end);
                          });
                clone.add(
                    &tax, taxes(), QStringLiteral("Porezi %1 => %2"), QStringLiteral("Porezi"),
                    [&](const QJsonArray &array, int first, int end) {
                        noteBuild(taxBuilds, first, end);
                        return SyncTableTemplate<Probe<Tax>>::recordsFromJson(array, first, end);
                    },
                    SnapshotClone::Fill(),
                    [&](const SnapshotClone::Map &rows) {
                        return [&, rows] {
                            // The swap of the last table, on the model's thread: the first table's replaced
                            // rows are not released yet.
                            deliveriesLiveAtTheLastSwap = QThread::currentThread() == main;
                            for (const Record *row : replacedDeliveries)
                                deliveriesLiveAtTheLastSwap
                                    = deliveriesLiveAtTheLastSwap && Probe<DeliveryType>::alive(row);
                            tax.setMap(rows);
                        };
                    });
                errors = clone.apply();
                // Nothing is released before the caller asks.
                heldUntilReleased = true;
                for (const Record *row : replacedDeliveries + replacedTaxes)
                    heldUntilReleased = heldUntilReleased && Probe<Tax>::alive(row);
                clone.release();
            }
            Baza::instance()->closeThreadConnection();
        }));
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        worker->wait();

        QCOMPARE(errors, 0);
        QCOMPARE(texts, (QStringList { "Dostave 3 => 4", "Dostave", "Porezi 1 => 2", "Porezi" }));
        // The first table in two halves, the worker's and a helper's; the next one whole on a helper.
        QCOMPARE(deliveryBuilds.size(), 2);
        std::sort(deliveryBuilds.begin(), deliveryBuilds.end(),
                  [](const BuildCall &a, const BuildCall &b) { return a.first < b.first; });
        QCOMPARE(deliveryBuilds.at(0).thread, workerThread);
        QCOMPARE(deliveryBuilds.at(0).first, 0);
        QCOMPARE(deliveryBuilds.at(0).end, 2);
        QVERIFY(deliveryBuilds.at(1).thread != workerThread && deliveryBuilds.at(1).thread != main);
        QCOMPARE(deliveryBuilds.at(1).first, 2);
        QCOMPARE(deliveryBuilds.at(1).end, 4);
        QCOMPARE(taxBuilds.size(), 1);
        QVERIFY(taxBuilds.first().thread != workerThread && taxBuilds.first().thread != main);
        QCOMPARE(taxBuilds.first().first, 0);
        QCOMPARE(taxBuilds.first().end, 2);
        QVERIFY(deliveriesLiveAtTheLastSwap);
        QVERIFY(heldUntilReleased);

        QCOMPARE(names(delivery), (QStringList { "Dostava", "Licno", "Posta" }));
        QCOMPARE(names(tax), (QStringList { "PDV 21", "PDV 7" }));
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM delivery_type ORDER BY id")),
                 (QStringList { "Dostava", "Licno", "Posta" }));
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM tax ORDER BY id")),
                 (QStringList { "PDV 21", "PDV 7" }));

        // Released once the model's thread has run its events; the new rows and the row held elsewhere live on.
        QTRY_VERIFY_WITH_TIMEOUT(!Probe<DeliveryType>::alive(replacedDeliveries.at(2)), 60000);
        for (const Record *row : replacedTaxes)
            QTRY_VERIFY_WITH_TIMEOUT(!Probe<Tax>::alive(row), 60000);
        QVERIFY(!Probe<DeliveryType>::alive(replacedDeliveries.at(1)));
        QVERIFY(Probe<DeliveryType>::alive(replacedDeliveries.first()));
        for (const Record *row : qAsConst(delivery.rows))
            QVERIFY(Probe<DeliveryType>::alive(row));
        for (const Record *row : qAsConst(tax.rows))
            QVERIFY(Probe<Tax>::alive(row));
        // Nothing else is left: no copy, no replaced row, no record built and dropped.
        QTRY_COMPARE_WITH_TIMEOUT(liveCount(), delivery.rowCount() + tax.rowCount() + 1, 60000);
        QVERIFY(releaseShared(replacedDeliveries.first(), &keeper));
    }

    // Once the helper is done with the last table, the models take both tables while the first is still written.
    void lastTableTakenDuringTheWriteBefore_data() { TestDatabase::driverRows(); }
    void lastTableTakenDuringTheWriteBefore()
    {
        if (!openTables())
            return;
        GatedDeliveryModel delivery;
        TaxModel tax;
        QVERIFY(delivery.loadRows(QStringLiteral("SELECT * FROM delivery_type")));
        QVERIFY(tax.loadRows(QStringLiteral("SELECT * FROM tax")));
        QJsonArray received { QJsonObject { { "id", 1 }, { "name", "Kurir" }, { "version", 1 } },
                              QJsonObject { { "id", 2 }, { "name", "Licno" }, { "version", 1 } },
                              QJsonObject { { "id", 3 }, { "name", "Brod" }, { "version", 1 } } };
        const QStringList added { "Avion", "Posta", "Voz", "Kamion" };
        for (int i = 0; i < added.size(); ++i)
            received.append(QJsonObject { { "id", 10 + i }, { "name", added.at(i) }, { "version", 1 } });

        std::atomic<bool> taxCompared { false };
        std::atomic<bool> taxTaken { false };
        std::atomic<bool> deliveriesTaken { false };
        int inserts = 0;
        bool takenBeforeTheLastInsert = false;
        // The first insert waits for the helper to be done with the taxes, the later ones for the models.
        s_insertGate = [&] {
            ++inserts;
            if (inserts == 1)
                waitFor(taxCompared);
            else
                waitFor(taxTaken);
            if (inserts == added.size())
                takenBeforeTheLastInsert = taxTaken.load() && deliveriesTaken.load();
        };
        int errors = -1;
        JobMonitor monitor;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            Baza::instance()->openThreadConnection();
            {
                SnapshotClone clone(&monitor);
                clone.add(&delivery, received, QStringLiteral("Dostave %1 => %2"), QStringLiteral("Dostave"),
                          &SyncTableTemplate<GatedDelivery>::recordsFromJson, SnapshotClone::Fill(),
                          [&](const SnapshotClone::Map &rows) {
                              return [&, rows] {
                                  delivery.setMap(rows);
                                  deliveriesTaken = true;
                              };
                          });
                clone.add(&tax, taxes(), QStringLiteral("Porezi %1 => %2"), QStringLiteral("Porezi"),
                          &SyncTableTemplate<Probe<Tax>>::recordsFromJson, SnapshotClone::Fill(),
                          [&](const SnapshotClone::Map &rows) {
                              taxCompared = true;
                              return [&, rows] {
                                  tax.setMap(rows);
                                  taxTaken = true;
                              };
                          });
                errors = clone.apply();
                clone.release();
            }
            Baza::instance()->closeThreadConnection();
        }));
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        worker->wait();
        s_insertGate = nullptr;

        QCOMPARE(errors, 0);
        QCOMPARE(inserts, added.size());
        QVERIFY(takenBeforeTheLastInsert);
        const QStringList all = QStringList { "Kurir", "Licno", "Brod" } + added;
        QCOMPARE(names(delivery), all);
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM delivery_type ORDER BY id")), all);
        QCOMPARE(names(tax), (QStringList { "PDV 21", "PDV 7" }));
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM tax ORDER BY id")),
                 (QStringList { "PDV 21", "PDV 7" }));
    }

    // The model has the new rows while they are written: a row whose write fails reaches it as it was before the
    // write, its changes pending, as when everything runs on the model's thread; the rows written are stored.
    void failedWritesKeepTheirChanges_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("fromWorker");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "worker") << driver.second << true;
            QTest::newRow(driver.first + "model's thread") << driver.second << false;
        }
    }
    void failedWritesKeepTheirChanges()
    {
        if (!openTables())
            return;
        QFETCH(bool, fromWorker);
        TaxModel tax;
        QVERIFY(tax.loadRows(QStringLiteral("SELECT * FROM tax")));
        // 1 updated to a name the table refuses, 2 a good new row, 3 a new row refused.
        const QJsonArray rows { QJsonObject {
                                    { "id", 1 }, { "name", QJsonValue() }, { "percent", 21 }, { "version", 2 } },
                                QJsonObject { { "id", 2 }, { "name", "PDV 7" }, { "percent", 7 }, { "version", 1 } },
                                QJsonObject { { "id", 3 }, { "name", QJsonValue() }, { "percent", 5 } } };
        JobMonitor monitor;
        int errors = -1;
        const auto apply = [&] {
            SnapshotClone clone(&monitor);
            clone.add(&tax, rows, QStringLiteral("Porezi %1 => %2"), QStringLiteral("Porezi"));
            errors = clone.apply();
        };
        if (fromWorker) {
            std::unique_ptr<QThread> worker(QThread::create([&] {
                Baza::instance()->openThreadConnection();
                apply();
                Baza::instance()->closeThreadConnection();
            }));
            worker->start();
            QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
            worker->wait();
        } else {
            apply();
        }
        QCOMPARE(errors, 2);
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM tax ORDER BY id")),
                 (QStringList { "PDV", "PDV 7" }));
        QCOMPARE(tax.rowCount(), 3);
        const Record *refused = tax.idMap.value(1);
        QVERIFY(refused->isModified());
        QVERIFY(refused->dbState() != Record::NotInDatabase);
        QVERIFY(refused->value(QStringLiteral("name")).isNull());
        const Record *stored = tax.idMap.value(2);
        QVERIFY(!stored->isModified());
        QCOMPARE(stored->dbState(), Record::InDatabase);
        QCOMPARE(stored->value(QStringLiteral("name")).toString(), QStringLiteral("PDV 7"));
        const Record *notStored = tax.idMap.value(3);
        QVERIFY(notStored->isModified());
        QCOMPARE(notStored->dbState(), Record::NotInDatabase);
        // Saved again, the refused update is tried again, and the new row as an insert.
        Probe<Tax> *retried = static_cast<Probe<Tax> *>(tax.idMap.value(3));
        retried->insert(QStringLiteral("name"), QStringLiteral("PDV 5"));
        QVERIFY(retried->dbSave());
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM tax ORDER BY id")),
                 (QStringList { "PDV", "PDV 7", "PDV 5" }));
    }

    // Run on the models' own thread everything happens at once: the replaced rows are gone on return.
    void tablesOnTheModelsThread_data() { TestDatabase::driverRows(); }
    void tablesOnTheModelsThread()
    {
        if (!openTables())
            return;
        DeliveryModel delivery;
        TaxModel tax;
        QVERIFY(delivery.loadRows(QStringLiteral("SELECT * FROM delivery_type")));
        QVERIFY(tax.loadRows(QStringLiteral("SELECT * FROM tax")));
        const QList<Record *> replaced = delivery.rows + tax.rows;
        JobMonitor monitor;
        int errors = -1;
        {
            SnapshotClone clone(&monitor);
            clone.add(&delivery, deliveries(), QStringLiteral("Dostave %1 => %2"), QStringLiteral("Dostave"));
            clone.add(&tax, taxes(), QStringLiteral("Porezi %1 => %2"), QStringLiteral("Porezi"));
            errors = clone.apply();
        }
        QCOMPARE(errors, 0);
        for (const Record *row : replaced)
            QVERIFY(!Probe<DeliveryType>::alive(row));
        QCOMPARE(liveCount(), delivery.rowCount() + tax.rowCount());
        QCOMPARE(names(delivery), (QStringList { "Dostava", "Licno", "Posta" }));
        QCOMPARE(names(tax), (QStringList { "PDV 21", "PDV 7" }));
        QCOMPARE(TestDatabase::column(QStringLiteral("SELECT name FROM delivery_type ORDER BY id")),
                 (QStringList { "Dostava", "Licno", "Posta" }));
    }
};

QTEST_GUILESS_MAIN(TestSnapshotClone)
#include "tst_snapshotclone.moc"
