/*
 * Checks that a Sequence hands out rising numbers kept in a row of the sequence table. Setting a
 * name creates the row if it is missing, and next() adds the row's increment to its stored value
 * and returns the sum, so the series belongs to the database and not to one object. Numbers are
 * drawn through one object, through two objects of the same name and from two threads; other tests
 * cover a server whose function is gone and the change signals of the properties. Where a name is
 * set, the database is opened first.
 */
#include "database/baza.h"
#include "database/sequence.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

class TestSequence : public QObject
{
    Q_OBJECT

private slots:
    void numbersOfANewName_data() { TestDatabase::driverRows(); }
    void numbersOfANewName()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());

        const QString name = TestDatabase::uniqueName(QStringLiteral("racun_"));
        LogCapture log;
        Sequence *sequence = Sequence::instance(name);
        QCOMPARE(sequence->name(), name);
        QCOMPARE(log.count(QStringLiteral("Sekvenca kreirana ")), 1);
        // A new row starts at 0, the last number given out, which is why the first next() below
        // returns 1.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT value FROM sequence WHERE name = '%1'").arg(name)).toInt(),
                 0);
        QCOMPARE(Sequence::instance(name), sequence);
        QCOMPARE(log.count(QStringLiteral("Sekvenca kreirana ")), 1);

        QCOMPARE(sequence->next(), 1);
        QCOMPARE(sequence->next(), 2);
        QCOMPARE(sequence->next(), 3);
        QVERIFY(log.contains(QStringLiteral("iz sekvence ")));
        // Another object of the same name continues the series kept in the database.
        Sequence other;
        // The row for this name already stands at 3, so setName() creates nothing and the next
        // number is 4, not 1.
        other.setName(name);
        QCOMPARE(other.next(), 4);
        QCOMPARE(log.count(QStringLiteral("Sekvenca kreirana ")), 1);
    }

    void incrementAndMissingRow_data() { TestDatabase::driverRows(); }
    void incrementAndMissingRow()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());

        Sequence sequence;
        sequence.setName(QStringLiteral("po_deset"));
        QVERIFY(
            TestDatabase::value(QStringLiteral("UPDATE sequence SET increment = 10 WHERE name = 'po_deset'")).isNull());
        // The row was created with value 0, so an increment of 10 gives 0 + 10 = 10 and then 20.
        // The name was set before the UPDATE, so next() has to take the increment from the row as
        // it is now.
        QCOMPARE(sequence.next(), 10);
        QCOMPARE(sequence.next(), 20);
        // A row removed after binding comes back and starts again.
        TestDatabase::value(QStringLiteral("DELETE FROM sequence WHERE name = 'po_deset'"));
        // The recreated row has the default increment of 1 and the value 0, so the series runs 1,
        // 2 instead of going on to 30.
        QCOMPARE(sequence.next(), 1);
        QCOMPARE(sequence.next(), 2);
    }

    void twoThreadsShareTheSeries_data() { TestDatabase::driverRows(); }
    void twoThreadsShareTheSeries()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());

        Sequence *sequence = Sequence::instance(TestDatabase::uniqueName(QStringLiteral("nit_")));
        QList<int> numbers[2];
        QList<QThread *> threads;
        for (QList<int> &drawn : numbers) {
            // Both threads share the one Sequence, but each appends to its own list, so the lists
            // need no lock. They are read only after wait() has returned for both threads.
            threads.append(QThread::create([sequence, &drawn]() {
                for (int i = 0; i < 500; ++i)
                    drawn.append(sequence->next());
            }));
        }
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        QSet<int> distinct;
        for (const QList<int> &drawn : numbers) {
            QCOMPARE(drawn.size(), 500);
            for (int number : drawn)
                distinct.insert(number);
        }
        // Two threads with 500 draws each must give 1000 different numbers. Had both read the same
        // stored value before either wrote, a number would repeat and the set would be smaller. A
        // 0 would mean a failed draw, as serverWithoutFunction() shows.
        QCOMPARE(distinct.size(), 1000);
        QVERIFY(!distinct.contains(0));
        QVERIFY(distinct.contains(1));
        QVERIFY(distinct.contains(1000));
    }

    void serverWithoutFunction()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::rootExec(QStringLiteral("DROP FUNCTION `%1`.`sequence`").arg(database.name())));

        LogCapture log;
        Sequence sequence;
        sequence.setName(QStringLiteral("bez_funkcije"));
        // Without the server function next() does not throw or repeat a number: it returns 0,
        // which is never a drawn number here, and logs a critical message.
        QCOMPARE(sequence.next(), 0);
        QVERIFY(log.contains(QStringLiteral("Sekvenca nije ucitana "), QtCriticalMsg));
    }

    void sameNameDoesNothing()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        Sequence sequence;
        QSignalSpy names(&sequence, &Sequence::nameChanged);
        sequence.setName(QStringLiteral("a"));
        QCOMPARE(names.count(), 1);
        LogCapture log;
        sequence.setName(QStringLiteral("a"));
        QCOMPARE(names.count(), 1);
        QVERIFY(log.messages().isEmpty());
        QVERIFY(sequence.isValid());
    }

    void properties_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<int>("initial");
        QTest::newRow("increment") << QByteArray("increment") << 1;
        QTest::newRow("value") << QByteArray("value") << 0;
    }
    void properties()
    {
        QFETCH(QByteArray, property);
        QFETCH(int, initial);
        Sequence sequence;
        // The leading 2 is the code Qt's SIGNAL() macro puts before a signature; for "value" the
        // text becomes "2valueChanged(int)".
        QSignalSpy changes(&sequence, QByteArray("2" + property + "Changed(int)").constData());
        QCOMPARE(sequence.property(property).toInt(), initial);
        sequence.setProperty(property, initial);
        QCOMPARE(changes.count(), 0);
        sequence.setProperty(property, 7);
        sequence.setProperty(property, 7);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 7);
    }
};

QTEST_MAIN(TestSequence)
#include "tst_sequence.moc"
