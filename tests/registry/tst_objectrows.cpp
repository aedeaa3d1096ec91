/*
 * Checks how the object registry turns rows of table object into live objects and model rows, and
 * how shutdown() takes them down again. A test opens a database for one driver, inserts rows,
 * calls loadTable() on the shared ObjectModel instance and compares what the registry holds with
 * the rows. Probe and Threaded leave their notes in static members, because the objects themselves
 * are gone when the test looks. The classes have to be registered before a load, and the registry
 * is emptied after each test.
 */
#include "core/object.h"
#include "core/workerthread.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

#include <atomic>

class Part : public Object
{
    Q_OBJECT

public:
    // Q_INVOKABLE puts the constructor into the meta-object, so an instance can be made from
    // staticMetaObject alone.
    Q_INVOKABLE explicit Part(QObject *parent = nullptr)
        : Object(parent)
    {
    }
};

// Notes the order in which the registry deletes what it created.
class Probe : public Object
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Probe(QObject *parent = nullptr)
        : Object(parent)
    {
    }
    // The name can still be read here, as the QObject base is destroyed after this body.
    ~Probe() override { gone.append(objectName()); }

    static QStringList gone;
};

QStringList Probe::gone;

// Runs in a thread of its own, with a timer that works on its members, and has no stop duty of its own.
class Threaded : public Object
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Threaded(QObject *parent = nullptr)
        : Object(parent)
        , worker(this)
    {
        // As a child of the object the timer moves with it to another thread, so its timeouts run
        // in the thread the object lives in.
        auto *timer = new QTimer(this);
        // Zero fires on each pass of the event loop, which keeps the object busy when shutdown()
        // comes.
        timer->setInterval(0);
        connect(timer, &QTimer::timeout, this, [this] {
            lines.append(QStringLiteral("tick"));
            if (lines.size() > 50)
                lines.removeFirst();
            ++ticks;
        });
        timer->start();
    }
    // Runs before member worker is destroyed. It notes whether the object belongs to the deleting
    // thread again and WorkerThread::of() finds nothing for it.
    ~Threaded() override { deletedAtHome = thread() == QThread::currentThread() && !WorkerThread::of(this); }

    WorkerThread worker;
    QStringList lines;
    // Atomic because the test's thread reads it while the object's thread counts; lines has no
    // such guard and is touched by the timer's slot alone.
    std::atomic<int> ticks { 0 };
    static bool deletedAtHome;
};

bool Threaded::deletedAtHome = false;

// The registry's table face: one row per loaded row of table object, no columns.
class TestObjectRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ObjectModel::instance()->registerMetaObject(&Part::staticMetaObject);
        ObjectModel::instance()->registerMetaObject(&Probe::staticMetaObject);
        ObjectModel::instance()->registerMetaObject(&Threaded::staticMetaObject);
    }
    // Runs after each data row, passed or failed, since the next one uses the same registry
    // instance.
    void cleanup()
    {
        ObjectModel::instance()->shutdown();
        ObjectModel::instance()->pathMap.clear();
        ObjectModel::instance()->clear();
        TestDatabase::closeAll();
    }

    void loadedRowsAreTheRegistrysRows_data() { TestDatabase::driverRows(); }
    void loadedRowsAreTheRegistrysRows()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        // Id 9 is inserted before 4, yet the rows are expected in id order. Two of the five
        // remain: 6 and 8 name a class that is not registered, and 7 has active 0.
        QVERIFY2(query.exec(QStringLiteral(
                     "INSERT INTO object (id, pid, path, `group`, class, name, config, active) VALUES "
                     "(9, 4, '/b', 'g', 'Part', 'b', 'x=1', 1), (4, NULL, '/a', 'g', 'Part', 'a', NULL, 1), "
                     "(6, NULL, '/x', 'g', 'NoSuchClass', 'x', NULL, 1), "
                     "(8, NULL, '/y', 'g', 'NoSuchClass', 'y', NULL, 1), "
                     "(7, NULL, '/off', 'g', 'Part', 'off', NULL, 0)")),
                 qPrintable(query.lastError().text()));
        ObjectModel *registry = ObjectModel::instance();
        QAbstractItemModelTester tester(registry, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        registry->loadTable();
        // A class that cannot be created is reported for every row that names it.
        QCOMPARE(log.count(QStringLiteral("Ne moze se kreirati objekat klase NoSuchClass")), 2);
        QObject *a = registry->findObject(QStringLiteral("/a"));
        QObject *b = registry->findObject(QStringLiteral("/b"));
        QVERIFY(qobject_cast<Part *>(a) && qobject_cast<Part *>(b) && a != b);
        QCOMPARE(registry->rowCount(), 2);
        // Each row holds every column of the table, as a query of that row gives it.
        for (int i = 0; i < registry->rowCount(); ++i) {
            const auto *row = registry->rows.at(i);
            QSqlQuery select(Baza::instance()->threadConnection());
            QVERIFY(select.exec(QStringLiteral("SELECT * FROM object WHERE id = %1").arg(row->id())));
            QVERIFY(select.next());
            const QSqlRecord expected = select.record();
            QCOMPARE(row->count(), expected.count());
            for (int column = 0; column < expected.count(); ++column) {
                const QVariant value = row->value(expected.fieldName(column), QStringLiteral("missing"));
                QCOMPARE(value, expected.value(column));
                // Two variants can compare equal although one is null and the other empty, so
                // nullness is compared apart; config of row 4 is NULL.
                QCOMPARE(value.isNull(), expected.value(column).isNull());
            }
            QCOMPARE(row->dbState(), Record::InDatabase);
            QVERIFY(!row->isModified());
        }
        QCOMPARE(registry->columnCount(), 0);
        QCOMPARE(registry->rows.at(0)->tableName(), QStringLiteral("object"));
        QCOMPARE(registry->rows.at(0)->id(), 4);
        QCOMPARE(registry->rows.at(1)->value(QStringLiteral("path")).toString(), QStringLiteral("/b"));
        QCOMPARE(registry->idMap.keys(), QList<int>({ 4, 9 }));
        QCOMPARE(registry->minId, 0);
        QVERIFY(!registry->data(registry->index(0, 0)).isValid());

        // Loading again replaces the rows.
        registry->shutdown();
        registry->pathMap.clear();
        registry->loadTable();
        QCOMPARE(registry->rowCount(), 2);
    }

    // The registry owns what it created and deletes it, the last created first, skipping what is gone.
    void shutdownDeletesInReverseOrder_data() { TestDatabase::driverRows(); }
    // Paths run in another order than ids, so the expected order can only come from creation: by
    // falling path it would be first, third, second.
    void shutdownDeletesInReverseOrder()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY2(
            query.exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, active) VALUES "
                                      "(3, '/c', 'g', 'Probe', 'first', 1), (5, '/a', 'g', 'Probe', 'second', 1), "
                                      "(8, '/b', 'g', 'Probe', 'third', 1), (9, '/d', 'g', 'Probe', 'fourth', 1)")),
            qPrintable(query.lastError().text()));
        ObjectModel *registry = ObjectModel::instance();
        registry->loadTable();
        QCOMPARE(registry->ownedObjects().size(), 4);
        // Registered but not created by the registry: ownedObjects() does not count it, and it
        // dies with its parent, the probe at /b.
        QObject *outsider = new QObject(registry->findObject(QStringLiteral("/b")));
        registry->registerObject(QStringLiteral("/b/x"), outsider);

        // An object deleted from outside has to leave both pathMap and the owned list, or
        // shutdown() would delete it twice.
        delete registry->findObject(QStringLiteral("/d"));
        QVERIFY(!registry->pathMap.contains(QStringLiteral("/d")));
        QCOMPARE(registry->ownedObjects().size(), 3);
        // Deleting /d has already noted fourth.
        Probe::gone.clear();
        registry->shutdown();
        QCOMPARE(Probe::gone, (QStringList { "third", "second", "first" }));
        QVERIFY(registry->ownedObjects().isEmpty());
        QVERIFY(registry->pathMap.isEmpty());
        registry->clear();
    }

    // An object running in its own thread is stopped and back in the registry's thread before it is deleted.
    void shutdownStopsWorkerThreadsFirst_data() { TestDatabase::driverRows(); }
    void shutdownStopsWorkerThreadsFirst()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY2(query.exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, active) VALUES "
                                           "(3, '/t', 'g', 'Threaded', 'threaded', 1)")),
                 qPrintable(query.lastError().text()));
        ObjectModel *registry = ObjectModel::instance();
        registry->loadTable();
        auto *threaded = qobject_cast<Threaded *>(registry->findObject(QStringLiteral("/t")));
        QVERIFY(threaded);
        QVERIFY(threaded->worker.start());
        // More than 20 ticks show that the timer is running before shutdown() interrupts it; the
        // 60 seconds are a ceiling, not a wait.
        QTRY_VERIFY_WITH_TIMEOUT(threaded->ticks.load() > 20, 60000);
        Threaded::deletedAtHome = false;
        // The pointer threaded dangles after this call, so the result is read from the static
        // flag.
        registry->shutdown();
        QVERIFY(Threaded::deletedAtHome);
        QVERIFY(registry->ownedObjects().isEmpty());
        registry->clear();
    }
};

// The moc output is included after this because the Q_OBJECT classes are defined in a .cpp and
// their meta-object code needs those definitions.
QTEST_MAIN(TestObjectRows)
#include "tst_objectrows.moc"
