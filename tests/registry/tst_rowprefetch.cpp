/*
 * Tests a reader that runs a list of SELECT statements ahead on a thread and SQLite connection of
 * its own, while the owner takes the rows in batches. Most tests open a file database in a
 * temporary folder, hand its connection and the statements to RowPrefetch, and compare what comes
 * back with a plain read or with the expected state. The rest check when a connection may be used
 * this way and how a write mark reveals changes to the data. The file connection has one fixed
 * name, so cleanup() must remove it before the next test or data row adds it again.
 */
#include "database/baza.h"
#include "logcapture.h"
#include "registry/rowprefetch.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Shared by openFile(), closeFile() and the in-memory case of usable(), so one cleanup serves them
// all.
const QString kConnection = QStringLiteral("prefetch-test");

// A plain SQLite connection to a file of the folder, in the journal mode given.
QSqlDatabase openFile(const QTemporaryDir &dir, const QString &journal, const QString &options = QString())
{
    // Connect options take effect only when the connection opens, so they are set before open().
    // If opening fails the closed handle is returned, and the caller can tell by isOpen().
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
    db.setDatabaseName(dir.filePath(QStringLiteral("rows.db")));
    db.setConnectOptions(options);
    if (!db.open())
        return db;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(journal));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS item (id INTEGER PRIMARY KEY, name TEXT, price REAL)"));
    return db;
}

// The handle lives in an inner block because removeDatabase() warns while a copy is in use. The
// false keeps database() from opening the connection just to close it. If the test added no such
// connection, the handle is invalid and there is nothing to close.
void closeFile()
{
    {
        QSqlDatabase db = QSqlDatabase::database(kConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
}

// The statement's rows read on db itself, values one row after another.
QVector<QVariant> readHere(QSqlDatabase db, const RowPrefetch::Statement &statement)
{
    // Values are bound by position, as the question marks stand in the statement. A failed
    // statement gives an empty list, the same as one without rows.
    QSqlQuery query(db);
    query.prepare(statement.sql);
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    QVector<QVariant> values;
    if (!query.exec())
        return values;
    while (query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.value(i));
    }
    return values;
}

// Connections of readers still open.
QStringList readerConnections()
{
    QStringList names;
    // The list of connection names covers the whole process, so a reader left over from an earlier
    // test would show up as well.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("kasa-prefetch-")))
            names.append(name);
    }
    return names;
}

QVector<QVariant> readAhead(RowPrefetch &prefetch, int statement)
{
    // Flattens the batches into the layout of readHere(), so the two lists compare index by index.
    // The loop ends both at the last row and on a failure; only failed() tells them apart.
    QVector<QVariant> values;
    QVector<QVariant> batch;
    while (prefetch.nextBatch(statement, &batch))
        values += batch;
    return values;
}

} // namespace

class TestRowPrefetch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, when the local handles of the
    // test are already gone.
    void cleanup() { closeFile(); }

    // Only a file that a second connection reads exactly as this one does.
    void usable_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("usable");
        QTest::newRow("file in write-ahead mode") << "WAL" << QString() << QString() << true;
        QTest::newRow("with a busy timeout") << "WAL"
                                             << "QSQLITE_BUSY_TIMEOUT=5000" << QString() << true;
        // With a rollback journal readers and a committing writer lock each other out; in
        // write-ahead mode they can work side by side.
        QTest::newRow("rollback journal") << "DELETE" << QString() << QString() << false;
        QTest::newRow("shared cache") << "WAL"
                                      << "QSQLITE_ENABLE_SHARED_CACHE" << QString() << false;
        // A temporary table belongs to its own connection and hides the file's table of the same
        // name, so a second connection would read other rows for item.
        QTest::newRow("temporary table") << "WAL" << QString() << "CREATE TEMP TABLE item (id INTEGER)" << false;
        // A :memory: database is private to its connection; a second one would open an empty
        // database of its own.
        QTest::newRow("in memory") << "memory" << QString() << QString() << false;
    }
    void usable()
    {
        QFETCH(QString, journal);
        QFETCH(QString, options);
        QFETCH(QString, setup);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        QSqlDatabase db;
        // openFile() would make a file whatever the journal mode, so the in-memory database is
        // opened here directly.
        if (journal == QLatin1String("memory")) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
        } else {
            db = openFile(dir, journal, options);
            QVERIFY(db.isOpen());
        }
        if (!setup.isEmpty())
            QVERIFY(QSqlQuery(db).exec(setup));
        QCOMPARE(RowPrefetch::usable(db), usable);
    }

    // A transaction the manager holds open keeps its writes from other connections.
    void openTransactionIsNotUsable()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QSqlDatabase db = Baza::instance()->threadConnection();
        // Checked before, during and after the transaction, so the refusal in the middle can come
        // only from the transaction being open.
        QVERIFY(RowPrefetch::usable(db));
        QVERIFY(Baza::instance()->beginTransaction(db));
        QVERIFY(!RowPrefetch::usable(db));
        QVERIFY(Baza::instance()->rollbackTransaction(db));
        QVERIFY(RowPrefetch::usable(db));
    }

    void otherDriversAreNotUsable()
    {
        if (!TestDatabase::available(QStringLiteral("QMYSQL")))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        QVERIFY(!RowPrefetch::usable(Baza::instance()->threadConnection()));
        // The mark of another driver is invalid rather than a value that could be compared by
        // mistake.
        QVERIFY(!RowPrefetch::writeMark(Baza::instance()->threadConnection()).isValid());
    }

    // Rows come as a read on the connection itself gives them, statement after statement, across many batches.
    void rowsAsReadHere()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openFile(dir, QStringLiteral("WAL"));
        // The reader sees only committed rows, so the commit has to come before the prefetch
        // starts. One transaction also spares a commit for each of the 1500 inserts.
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO item (id, name, price) VALUES (?, ?, ?)"));
        for (int i = 1; i <= 1500; ++i) {
            insert.addBindValue(i);
            // Text outside Latin-1, NULL and numbers of both kinds.
            insert.addBindValue(i % 7 == 0 ? QVariant(QVariant::String) : QVariant(QStringLiteral("čaša %1").arg(i)));
            insert.addBindValue(i % 5 == 0 ? QVariant(i) : QVariant(i / 4.0));
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());
        // The first statement gives 1497 rows of three columns, 4491 values; the second none; the
        // third the 750 even ids with two columns, 1500 values. An empty result in the middle must
        // not shift the rows of the one after it.
        const QVector<RowPrefetch::Statement> statements {
            { QStringLiteral("SELECT * FROM item WHERE id > ? ORDER BY id DESC"), { 3 } },
            { QStringLiteral("SELECT name FROM item WHERE id < 0"), {} },
            { QStringLiteral("SELECT id, price FROM item WHERE id % ? = 0"), { 2 } },
        };
        // Created before the reader and destroyed after it, so the capture covers whatever the
        // reader's thread may log.
        LogCapture log;
        RowPrefetch prefetch(db, statements);
        QSqlRecord columns;
        // The columns can be asked for before any batch is taken.
        QVERIFY(prefetch.columns(0, &columns));
        QCOMPARE(columns.count(), 3);
        QCOMPARE(columns.fieldName(1), QStringLiteral("name"));
        for (int i = 0; i < statements.size(); ++i) {
            const QVector<QVariant> expected = readHere(db, statements.at(i));
            const QVector<QVariant> values = readAhead(prefetch, i);
            QCOMPARE(values.size(), expected.size());
            for (int v = 0; v < values.size(); ++v) {
                QCOMPARE(values.at(v), expected.at(v));
                // Equality of variants is too lenient here: a null string can equal an empty one,
                // and an integer 3 equals a double 3.0. Null state and type are therefore compared
                // on their own.
                QCOMPARE(values.at(v).isNull(), expected.at(v).isNull());
                QCOMPARE(values.at(v).userType(), expected.at(v).userType());
            }
            QVERIFY(!prefetch.failed(i));
        }
        // The reader's thread must have ended before its connection can be expected to be gone
        // from the list below.
        prefetch.wait();
        for (int i = 0; i < statements.size(); ++i)
            QVERIFY(prefetch.complete(i));
        // The reader's connection is gone with its thread, and it said nothing.
        QCOMPARE(readerConnections(), QStringList());
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.text()));
    }

    // A statement that fails is reported as failed, silently; the next one is still read.
    void failedStatement()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openFile(dir, QStringLiteral("WAL"));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO item (id, name) VALUES (1, 'a'), (2, 'b')")));
        LogCapture log;
        RowPrefetch prefetch(db,
                             { { QStringLiteral("SELECT * FROM missing"), {} },
                               { QStringLiteral("SELECT name FROM item ORDER BY id"), {} } });
        QSqlRecord columns;
        // Calls for a failed statement come back with false instead of waiting for rows that will
        // not arrive.
        QVERIFY(!prefetch.columns(0, &columns));
        QVector<QVariant> batch;
        QVERIFY(!prefetch.nextBatch(0, &batch));
        QVERIFY(prefetch.failed(0));
        QVERIFY(!prefetch.awaitEnd(0));
        // Waiting for its end leaves the rows to be taken.
        QVERIFY(prefetch.awaitEnd(1));
        QCOMPARE(readAhead(prefetch, 1), (QVector<QVariant> { QStringLiteral("a"), QStringLiteral("b") }));
        prefetch.wait();
        QVERIFY(!prefetch.complete(0));
        QVERIFY(prefetch.complete(1));
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.text()));
    }

    // The reader only reads: it writes nothing and makes no file.
    void readerOnlyReads()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openFile(dir, QStringLiteral("WAL"));
        RowPrefetch prefetch(db,
                             { { QStringLiteral("INSERT INTO item (id, name) VALUES (7, 'x')"), {} },
                               { QStringLiteral("SELECT count(*) FROM item"), {} } });
        // Statements run in the order given, so once the second has delivered its count the first
        // has ended and failed(0) is settled. A successful insert would have made the count 1.
        QCOMPARE(readAhead(prefetch, 1), QVector<QVariant> { 0 });
        QVERIFY(prefetch.failed(0));
        // Counted again on the owner's connection, so the table is seen to be empty from both
        // sides.
        QSqlQuery count(db);
        QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM item")) && count.next());
        QCOMPARE(count.value(0).toInt(), 0);
    }

    // Stopped, the reader ends at once; the statements it did not finish count as failed.
    void stopEndsTheReader()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openFile(dir, QStringLiteral("WAL"));
        // The recursive query fills 2000 rows. The triple join below then has 2000 x 2000 x 2000,
        // or 8 billion, rows.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                  "WHERE i < 2000) INSERT INTO item (id, name) SELECT i, 'r' FROM n")));
        const int before = RowPrefetch::alive();
        {
            // Far more rows than could be read before the stop.
            RowPrefetch prefetch(db,
                                 { { QStringLiteral("SELECT a.id FROM item a, item b, item c"), {} },
                                   { QStringLiteral("SELECT * FROM item"), {} } });
            QCOMPARE(RowPrefetch::alive(), before + 1);
            // Returns once the first statement has its columns, so the stop hits a running
            // statement. The record itself is not wanted, hence the null pointer.
            QVERIFY(prefetch.columns(0, nullptr));
            prefetch.stop();
            // A stopped reader ends every statement: no wait for their ends hangs.
            QVERIFY(!prefetch.awaitEnd(0));
            QVERIFY(!prefetch.awaitEnd(1));
            prefetch.wait();
            QVERIFY(prefetch.failed(0));
            QVERIFY(prefetch.failed(1));
            // Checked while the prefetch object still exists: the connection goes with the
            // reader's thread, not with the object.
            QCOMPARE(readerConnections(), QStringList());
        }
        QCOMPARE(RowPrefetch::alive(), before);
    }

    // A statement that gives no row for ever (a sort of an endless series) does not hold up the owner's
    // going: the stop interrupts it.
    void goingWhileAStatementIsStuck()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openFile(dir, QStringLiteral("WAL"));
        const int before = RowPrefetch::alive();
        QElapsedTimer going;
        {
            // The first statement ends at once and serves as a signal that the reader is running.
            // The second has to see the whole endless series before max() can give its single row.
            RowPrefetch prefetch(db,
                                 { { QStringLiteral("SELECT 1"), {} },
                                   { QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                                    "SELECT max(i) FROM n"),
                                     {} } });
            QVERIFY(prefetch.awaitEnd(0));
            // Into the endless statement, most likely; the bound below holds either way.
            QTest::qWait(100);
            // A statement still under way, or not yet begun, does not count as failed.
            QVERIFY(!prefetch.failed(1));
            // Started as the last step of the block, so the time measured is that of the
            // destructor, which has to stop the reader and see it end.
            going.start();
        }
        QVERIFY2(going.elapsed() < 5000, qPrintable(QString::number(going.elapsed())));
        QCOMPARE(RowPrefetch::alive(), before);
        QCOMPARE(readerConnections(), QStringList());
    }

    // A write on the connection or a commit by another one changes the mark; reading does not.
    void writeMarks()
    {
        QTemporaryDir dir;
        QSqlDatabase db = openFile(dir, QStringLiteral("WAL"));
        const RowPrefetch::WriteMark start = RowPrefetch::writeMark(db);
        QVERIFY(start.isValid());
        // The query is a temporary and is gone after this line, so no open read is left on the
        // connection.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("SELECT * FROM item")));
        QVERIFY(RowPrefetch::writeMark(db) == start);
        RowPrefetch::Changes changes(db);
        const qint64 before = changes.value();
        QVERIFY(before >= 0);
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO item (id) VALUES (1)")));
        // One inserted row raises the counter by exactly one.
        QCOMPARE(changes.value(), before + 1);
        const RowPrefetch::WriteMark written = RowPrefetch::writeMark(db);
        QVERIFY(!(written == start));
        {
            // A second connection to the same file stands for another writer; its insert commits
            // by itself, as no transaction is open.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(db.databaseName());
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("INSERT INTO item (id) VALUES (2)")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const RowPrefetch::WriteMark committed = RowPrefetch::writeMark(db);
        // The foreign commit leaves this connection's own change count alone, yet the marks
        // differ. The count by itself would therefore miss writes by others, and whole marks have
        // to be compared.
        QCOMPARE(committed.changes, written.changes);
        QVERIFY(!(committed == written));
    }
};

QTEST_GUILESS_MAIN(TestRowPrefetch)
#include "tst_rowprefetch.moc"
