#include "core/serviceowner.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <QThread>

namespace {

QStringList s_gone;
QThread *s_goneOn = nullptr;

// A service that notes its name and thread as it goes.
class Noted : public QObject
{
public:
    explicit Noted(const QString &name) { setObjectName(name); }
    ~Noted() override
    {
        s_gone << objectName();
        s_goneOn = QThread::currentThread();
    }
};

// A service that is no QObject, as the current shift is.
struct Plain
{
    ~Plain() { s_gone << QStringLiteral("plain"); }
};

Noted *s_first = nullptr;
Noted *s_second = nullptr;
Noted *s_table = nullptr;
Plain *s_plain = nullptr;

} // namespace

class TestServiceOwner : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        s_gone.clear();
        s_goneOn = nullptr;
    }

    // The newest goes first, and every pointer is cleared, so the next use makes a fresh service.
    void deletesTheNewestFirstAndClearsThePointers()
    {
        {
            ServiceOwner owner;
            s_first = new Noted(QStringLiteral("first"));
            ServiceOwner::add(s_first, ServiceOwner::Lasting);
            s_plain = new Plain;
            ServiceOwner::add(s_plain, ServiceOwner::Lasting);
            s_second = new Noted(QStringLiteral("second"));
            ServiceOwner::add(s_second, ServiceOwner::Table);
        }
        QCOMPARE(s_gone, (QStringList { "second", "plain", "first" }));
        QVERIFY(!s_first);
        QVERIFY(!s_second);
        QVERIFY(!s_plain);
        QCOMPARE(ServiceOwner::count(), 0);
    }

    // A test's fresh set: the tables' services go, the others stay.
    void resetTablesKeepsTheOthers()
    {
        ServiceOwner owner;
        s_first = new Noted(QStringLiteral("registry"));
        ServiceOwner::add(s_first, ServiceOwner::Lasting);
        s_table = new Noted(QStringLiteral("items"));
        ServiceOwner::add(s_table, ServiceOwner::Table);
        s_second = new Noted(QStringLiteral("taxes"));
        ServiceOwner::add(s_second, ServiceOwner::Table);
        ServiceOwner::resetTables();
        QCOMPARE(s_gone, (QStringList { "taxes", "items" }));
        QVERIFY(!s_table);
        QVERIFY(!s_second);
        QVERIFY(s_first);
        QCOMPARE(ServiceOwner::count(), 1);
    }

    // A service deleted or replaced by its own code is not deleted again.
    void serviceGoneEarlierIsNotDeletedAgain()
    {
        {
            ServiceOwner owner;
            s_first = new Noted(QStringLiteral("deleted"));
            ServiceOwner::add(s_first, ServiceOwner::Lasting);
            delete s_first;
            s_plain = new Plain;
            ServiceOwner::add(s_plain, ServiceOwner::Table);
            Plain *replaced = s_plain;
            s_plain = new Plain;
            delete replaced;
            ServiceOwner::add(s_plain, ServiceOwner::Table);
            QCOMPARE(s_gone, (QStringList { "deleted", "plain" }));
        }
        QCOMPARE(s_gone, (QStringList { "deleted", "plain", "plain" }));
        QVERIFY(!s_plain);
    }

    // A model a test fills by hand takes the place of the registered one, which goes first.
    void installReplacesTheRegisteredOne()
    {
        ServiceOwner owner;
        s_table = new Noted(QStringLiteral("loaded"));
        ServiceOwner::add(s_table, ServiceOwner::Table);
        auto *filled = new Noted(QStringLiteral("filled"));
        QCOMPARE(ServiceOwner::install(s_table, filled, ServiceOwner::Table), filled);
        QCOMPARE(s_gone, QStringList { "loaded" });
        QCOMPARE(s_table, filled);
        ServiceOwner::resetTables();
        QCOMPARE(s_gone, (QStringList { "loaded", "filled" }));
        QVERIFY(!s_table);
    }

    // A service living on a running thread is deleted there; one whose thread has ended, by the caller.
    void deletesOnTheOwningThread()
    {
        QThread worker;
        worker.start();
        s_first = new Noted(QStringLiteral("worker"));
        s_first->moveToThread(&worker);
        ServiceOwner::add(s_first, ServiceOwner::Table);
        ServiceOwner::resetTables();
        QCOMPARE(s_gone, QStringList { "worker" });
        QCOMPARE(s_goneOn, &worker);

        s_second = new Noted(QStringLiteral("ended"));
        s_second->moveToThread(&worker);
        worker.quit();
        QVERIFY(worker.wait(30000));
        ServiceOwner::add(s_second, ServiceOwner::Table);
        ServiceOwner::resetTables();
        QCOMPARE(s_gone, (QStringList { "worker", "ended" }));
        QCOMPARE(s_goneOn, QThread::currentThread());
        QVERIFY(!s_second);
    }
};

QTEST_GUILESS_MAIN(TestServiceOwner)
#include "tst_serviceowner.moc"
