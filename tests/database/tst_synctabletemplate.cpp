/*
 * Checks SyncTableTemplate, an item model over shared records that compares its rows with a new
 * snapshot, queues the differences and writes them in one transaction. The usual path is
 * storeSubjects() to fill the database, SubjectTable::load() to read it, updateMap() with a
 * snapshot() to fill the queues, and dbSaveErrorCount() to write them; storedSubjects() then shows
 * the outcome. TracedSubject writes to two counters that init() resets, so order of statements and
 * lifetime of records can be compared exactly. The earlier tests exercise the model without a
 * database.
 */
#include "core/jobmonitor.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/subject.h"
#include "database/synctabletemplate.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// Statements in the order they were asked for. The entry is made before the base class runs, so a
// write that fails is listed as well.
QStringList s_trace;
// Counts TracedSubject objects alone: records that the model creates itself, as it does from JSON,
// do not show up here.
int s_destroyed = 0;

// A subject that notes its writes and its end.
class TracedSubject : public Subject
{
public:
    TracedSubject() = default;
    // The default version is the one storeSubjects() writes, so a test passes 2 to make a stored
    // row look changed.
    TracedSubject(int id, const QString &name, int version = 1)
    {
        // With id 0 the column is left out entirely, so the record looks like one that has not
        // been stored yet.
        if (id != 0)
            insert(QStringLiteral("id"), id);
        insert(QStringLiteral("name"), name);
        insert(QStringLiteral("version"), version);
        // As the schema fills them in, so that an unchanged subject compares equal to its stored row.
        insert(QStringLiteral("type"), QStringLiteral("partner"));
        insert(QStringLiteral("status"), QStringLiteral("aktivan"));
    }
    ~TracedSubject() override { ++s_destroyed; }

    bool dbUpdate() override
    {
        s_trace.append(QStringLiteral("update %1").arg(id()));
        return Subject::dbUpdate();
    }
    bool dbDelete() override
    {
        s_trace.append(QStringLiteral("delete %1").arg(id()));
        return Subject::dbDelete();
    }
    bool dbInsert() override
    {
        // The id is read before the insert, so a record without one is listed as "insert 0" even
        // though it gets an id afterwards.
        s_trace.append(QStringLiteral("insert %1").arg(id()));
        return Subject::dbInsert();
    }
};

class SubjectTable : public SyncTableTemplate<Subject>
{
    Q_OBJECT

public:
    explicit SubjectTable(QObject *parent = nullptr)
        : SyncTableTemplate<Subject>(parent)
    {
        // The model puts its object name in quotes into its log messages, and several tests look
        // for that exact text.
        setObjectName(QStringLiteral("SubjectTable"));
    }

    int columnCount(const QModelIndex & = QModelIndex()) const override { return 2; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        // The role is checked before the row is looked up, so a view that asks for fonts or
        // colours gets an empty value straight away. at() returns null for a row that does not
        // exist.
        const Subject *subject = index.isValid() && role == Qt::DisplayRole ? at(index.row()) : nullptr;
        if (!subject)
            return QVariant();
        return index.column() == 0 ? QVariant(subject->id()) : subject->value(QStringLiteral("name"));
    }

    // The subjects stored in the database, as the table's rows.
    void load()
    {
        QSqlQuery query(Baza::instance()->threadConnection());
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM subject")));
        // Keyed by id, so the rows get id order whatever order the SELECT returns them in.
        QMap<int, Record *> map;
        while (query.next()) {
            auto *subject = new TracedSubject();
            subject->loadRecord(query.record());
            map.insert(subject->id(), subject);
        }
        // The table takes the records over; nothing here deletes them. They carry all stored
        // columns, remote_id among them, which the subjects built by the tests lack.
        setMap(map);
    }
};

// An owner that is also a record, as a document is.
class Folder : public QObject, public Record
{
    Q_OBJECT

public:
    bool locked = false;
    // Counts the calls of readOnly(), which is const, hence mutable. It shows whether the model
    // asked its owner at all.
    mutable int asked = 0;
    bool readOnly() const override
    {
        ++asked;
        return locked;
    }
};

// The records pass to whichever model gets the map. The ids must differ: a second subject with the
// same id would push the first out of the map and leave it without an owner.
QMap<int, Record *> snapshot(const QList<TracedSubject *> &subjects)
{
    QMap<int, Record *> map;
    for (TracedSubject *subject : subjects)
        map.insert(subject->id(), subject);
    return map;
}

QStringList ids(const QList<Record *> &records)
{
    QStringList list;
    for (const Record *record : records)
        list.append(QString::number(record->id()));
    return list;
}

QStringList storedSubjects()
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT id, name FROM subject ORDER BY id"));
    QStringList list;
    while (query.next())
        list.append(query.value(0).toString() + QLatin1Char('=') + query.value(1).toString());
    return list;
}

// Writes with plain SQL, past any table model, so s_trace stays empty and a loaded table does not
// notice. For id 3 the row is 's3' with remote_id 30 and version 1, since arg() fills each %1.
void storeSubjects(const QList<int> &subjectIds)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    for (int id : subjectIds) {
        QVERIFY2(query.exec(
                     QStringLiteral("INSERT INTO subject (id, name, remote_id, version) VALUES (%1, 's%1', %1 * 10, 1)")
                         .arg(id)),
                 qPrintable(query.lastError().text()));
    }
}

} // namespace

// The record table model: item-view answers, shared rows, JSON, snapshot queues and their saving.
class TestSyncTableTemplate : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row too, so counts do not carry over from one row to the next.
    void init()
    {
        s_trace.clear();
        s_destroyed = 0;
    }
    // Runs even when a check has made the test return early, so the next test starts without open
    // databases.
    void cleanup() { TestDatabase::closeAll(); }

    void itemModelTesterAcceptsEveryChange()
    {
        SubjectTable table;
        {
            // The tester follows the model's signals and fails the test when rows, counts or
            // indexes do not fit them. The steps below go through adding, prepending, removing,
            // replacing and merging.
            QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
            table.add(new TracedSubject(2, QStringLiteral("b")));
            table.add(new TracedSubject(1, QStringLiteral("a")), true);
            table.add(new TracedSubject(0, QStringLiteral("new")));
            table.removeId(2);
            table.setMap(
                snapshot({ new TracedSubject(5, QStringLiteral("e")), new TracedSubject(4, QStringLiteral("d")) }));
            table.updateMap(
                snapshot({ new TracedSubject(4, QStringLiteral("d"), 2), new TracedSubject(6, QStringLiteral("f")) }));
            QCOMPARE(table.rowCount(), 2);
            table.loadJsonArray(
                QJsonArray { QJsonObject { { "id", 6 }, { "name", "g" } }, QJsonObject { { "name", "h" } } });
            // Rows 4 and 6 were left by the snapshot. The object with id 6 is merged into its row
            // and the one without an id is added, which makes 3.
            QCOMPARE(table.rowCount(), 3);
            table.clear();
            QCOMPARE(table.rowCount(), 0);
        }
        // Three were added singly, two came with setMap() and two with updateMap(). Number 5 had
        // moved to the delete queue, so the count also shows that clear() lets that queue go.
        QCOMPARE(s_destroyed, 7);
    }

    // Rows taken in slices: one reset that swaps the id map at once, then the rows as inserted rows, and a sorting
    // proxy over the table ends up with every row in order; the replaced rows go only after the last slice.
    void slicesTakeTheRowsAfterOneReset_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("slices");
        // Five rows by two make slices of 2, 2 and 1. A count of 0 is raised to 1, or the loop
        // would make no progress; it then takes five slices.
        QTest::newRow("two at a time") << 2 << 3;
        QTest::newRow("all at once") << 10 << 1;
        QTest::newRow("a count of 0 takes one") << 0 << 5;
    }
    void slicesTakeTheRowsAfterOneReset()
    {
        QFETCH(int, count);
        QFETCH(int, slices);
        SubjectTable table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.add(new TracedSubject(1, QStringLiteral("old")));
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&table);
        sorted.sort(1, Qt::DescendingOrder);
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy taken(&table, &SyncTableModel::slicesTaken);
        QMap<int, Record *> map
            = snapshot({ new TracedSubject(7, QStringLiteral("c")), new TracedSubject(3, QStringLiteral("e")),
                         new TracedSubject(5, QStringLiteral("a")), new TracedSubject(9, QStringLiteral("d")),
                         new TracedSubject(4, QStringLiteral("b")) });
        map.insert(8, nullptr); // an empty entry is no row
        SubjectTable::SlicedRows sliced(map);
        int calls = 0;
        bool done = false;
        // The limit of 10 ends the loop if takeSlice() should fail to report the end; the longest
        // row here needs 5.
        while (!done && calls < 10) {
            done = table.takeSlice(sliced, count);
            ++calls;
            // The id map is the new one from the first slice on; the old row lives until the last.
            QCOMPARE(table.idMap.keys(), QList<int>({ 3, 4, 5, 7, 9 }));
            // Until the last slice, other holders of the old record's pointer can still use it,
            // although the table no longer lists it.
            QCOMPARE(s_destroyed, done ? 1 : 0);
            QCOMPARE(taken.count(), done ? 1 : 0);
        }
        QVERIFY(done);
        QCOMPARE(calls, slices);
        QCOMPARE(resets.count(), 1);
        // One insertion per slice, so views follow along in steps after the single reset.
        QCOMPARE(inserts.count(), slices);
        QCOMPARE(table.rowCount(), 5);
        QStringList names;
        for (int row = 0; row < sorted.rowCount(); ++row)
            names << sorted.index(row, 1).data().toString();
        // The proxy sorts by name downwards, while the table itself keeps its rows by id, from 3
        // to 9, as the last two checks show.
        QCOMPARE(names, QStringList({ "e", "d", "c", "b", "a" }));
        QCOMPARE(table.at(0)->id(), 3);
        QCOMPARE(table.at(4)->id(), 9);
    }

    void index_data()
    {
        QTest::addColumn<bool>("validParent");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("valid");
        QTest::newRow("cell") << false << 1 << 1 << true;
        QTest::newRow("first cell") << false << 0 << 0 << true;
        QTest::newRow("under a valid parent") << true << 0 << 0 << false;
        QTest::newRow("negative row") << false << -1 << 0 << false;
        QTest::newRow("negative column") << false << 0 << -1 << false;
        QTest::newRow("row past the rows") << false << 2 << 0 << false;
        QTest::newRow("column past the columns") << false << 0 << 2 << false;
    }
    void index()
    {
        QFETCH(bool, validParent);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, valid);
        SubjectTable table;
        table.setMap(
            snapshot({ new TracedSubject(1, QStringLiteral("a")), new TracedSubject(2, QStringLiteral("b")) }));
        const QModelIndex parent = validParent ? table.index(0, 0) : QModelIndex();
        const QModelIndex cell = table.index(row, column, parent);
        QCOMPARE(cell.isValid(), valid);
        // The index carries the pointer to its record, so that pointer must not outlive the row.
        if (valid)
            QCOMPARE(cell.internalPointer(), static_cast<void *>(table.rows.at(row)));
        QVERIFY(!table.parent(table.index(0, 0)).isValid());
        // The model is a flat table: a row has neither parent nor children, and a parent that is
        // valid gives no rows.
        QCOMPARE(table.rowCount(table.index(0, 0)), 0);
    }

    void flags_data()
    {
        QTest::addColumn<bool>("modelReadOnly");
        QTest::addColumn<int>("owner"); // 0 none, 1 plain object, 2 record
        QTest::addColumn<bool>("ownerLocked");
        QTest::addColumn<bool>("validIndex");
        QTest::addColumn<int>("flags");
        // Qt's item flags added up: 35 is selectable (1), editable (2) and enabled (32). Read-only
        // takes editable away and shows 161, which is 1 + 32 + 128, the last meaning that the item
        // has no children.
        QTest::newRow("editable") << false << 0 << false << true << 35;
        QTest::newRow("plain owner") << false << 1 << false << true << 35;
        QTest::newRow("writable owner record") << false << 2 << false << true << 35;
        QTest::newRow("model read-only") << true << 0 << false << true << 161;
        QTest::newRow("owner record read-only") << false << 2 << true << true << 161;
        QTest::newRow("invalid index") << false << 0 << false << false << 0;
        // An invalid index gives no flags, whatever the model or its owner says.
        QTest::newRow("invalid index, read-only") << true << 2 << true << false << 0;
    }
    void flags()
    {
        QFETCH(bool, modelReadOnly);
        QFETCH(int, owner);
        QFETCH(bool, ownerLocked);
        QFETCH(bool, validIndex);
        QFETCH(int, flags);
        QObject plain;
        Folder folder;
        folder.locked = ownerLocked;
        QObject *parent = owner == 1 ? &plain : owner == 2 ? static_cast<QObject *>(&folder) : nullptr;
        auto *table = new SubjectTable(parent);
        // The table finds out by itself whether its QObject parent is also a record. The cast in
        // the check matters: Record is the second base of Folder, so its address differs from that
        // of the QObject.
        QCOMPARE(table->parentRecord, owner == 2 ? static_cast<Record *>(&folder) : nullptr);
        table->modelReadOnly = modelReadOnly;
        table->add(new TracedSubject(1, QStringLiteral("a")));
        const QModelIndex cell = validIndex ? table->index(0, 1) : QModelIndex();
        QCOMPARE(int(table->flags(cell)), flags);
        // Deleted by hand: with no owner nothing else would do it, and an owner would delete it in
        // ~QObject(), when the Record part of the Folder is already gone.
        delete table;
    }

    void destroyedTableAsksNeitherOwnerNorColumns()
    {
        Folder folder;
        auto *table = new SubjectTable(&folder);
        table->add(new TracedSubject(1, QStringLiteral("a")));
        const QModelIndex cell = table->index(0, 1);
        QCOMPARE(int(table->flags(cell)), 35);
        QCOMPARE(folder.asked, 1);
        int notified = 0;
        // A view asks the model while it announces the removal; the derived model is gone by then.
        connect(table, &QAbstractItemModel::rowsAboutToBeRemoved, [&]() {
            ++notified;
            QCOMPARE(int(table->flags(cell)), 35);
            QVERIFY(!table->index(0, 0).isValid());
        });
        delete table;
        // The destructor removes its rows with the usual signals, so views can let go of them
        // before the records are deleted.
        QCOMPARE(notified, 1);
        // Still the one call from before the delete: during destruction flags() answered without
        // turning to the owner.
        QCOMPARE(folder.asked, 1);
        QCOMPARE(s_destroyed, 1);
    }

    void sharedRecordIsDeletedByItsLastHolder_data()
    {
        QTest::addColumn<QString>("release");
        QTest::newRow("clear") << "clear";
        QTest::newRow("removeId") << "removeId";
        QTest::newRow("deleteAll") << "deleteAll";
        QTest::newRow("setMap") << "setMap";
        QTest::newRow("updateMap") << "updateMap";
        QTest::newRow("destructor") << "destructor";
    }
    void sharedRecordIsDeletedByItsLastHolder()
    {
        QFETCH(QString, release);
        // One record sits in two tables at once. Each of them is counted as an observer, and
        // whichever lets go last deletes the record, so a table must not delete a row outright.
        auto *shared = new TracedSubject(3, QStringLiteral("c"));
        auto *first = new SubjectTable;
        auto *second = new SubjectTable;
        first->add(shared);
        second->add(shared);
        QCOMPARE(shared->observerCount(), 2);
        // Takes the pointer by reference so that the destructor case can set it to null; the two
        // deletes at the end then do nothing for that case.
        const auto letGo = [&release](SubjectTable *&table) {
            if (release == QLatin1String("clear"))
                table->clear();
            else if (release == QLatin1String("removeId"))
                table->removeId(3);
            else if (release == QLatin1String("deleteAll"))
                table->deleteAll(); // never stored: no statement runs
            else if (release == QLatin1String("setMap"))
                table->setMap(QMap<int, Record *>());
            else if (release == QLatin1String("updateMap"))
                table->updateMap(snapshot({ new TracedSubject(3, QStringLiteral("c")) }));
            if (release == QLatin1String("destructor")) {
                delete table;
                table = nullptr;
            }
        };
        letGo(first);
        // The first table has let go, but the second still shows the record, so it must be alive.
        QCOMPARE(s_destroyed, 0);
        QCOMPARE(shared->observerCount(), 1);
        letGo(second);
        QCOMPARE(s_destroyed, 1);
        delete first;
        delete second;
    }

    void addFilesRowsById()
    {
        SubjectTable table;
        auto *first = new TracedSubject(7, QStringLiteral("a"));
        // The same id twice gives two rows, and the id map points to the later one. Looking up 7
        // therefore finds "b", while "a" stays reachable by row.
        auto *again = new TracedSubject(7, QStringLiteral("b"));
        auto *fresh = new TracedSubject(0, QStringLiteral("n"));
        // A record without an id cannot be in the database, whatever its state says, and add()
        // corrects the state. Otherwise saving would try to update a row that does not exist.
        fresh->setDBState(Record::InDatabase);
        // Negative ids belong to local records. They are kept in the id map like positive ones; 0
        // is left out of it, since several new records may share it.
        auto *negative = new TracedSubject(-2, QStringLiteral("m"));
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        LogCapture log;
        table.add(first);
        table.add(again);
        table.add(fresh, true);
        table.add(negative);
        QCOMPARE(resets.count(), 0);
        // The signal's arguments are parent, first row and last row, so at(1) and at(2) below are
        // the span of the insertion.
        QCOMPARE(inserted.count(), 4);
        // Each row is announced where it lands: appended rows at the end, a prepended one at 0.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(inserted.at(2).at(1).toInt(), 0);
        QCOMPARE(inserted.at(3).at(1).toInt(), 3);
        QCOMPARE(inserted.at(3).at(2).toInt(), 3);
        QCOMPARE(ids(table.rows), QStringList({ "0", "7", "7", "-2" }));
        QCOMPARE(table.idMap.value(7), again);
        QCOMPARE(table.idMap.value(-2), negative);
        QVERIFY(!table.idMap.contains(0));
        QCOMPARE(fresh->dbState(), Record::NotInDatabase);
        QVERIFY(log.contains(QStringLiteral("\"SubjectTable\" Add row to model"), QtDebugMsg));
        QCOMPARE(table.at(0), fresh);
        QCOMPARE(table.findOne(QStringLiteral("name"), QStringLiteral("b")), again);
        QCOMPARE(table.findOne(QStringLiteral("name"), QStringLiteral("none")), nullptr);
    }

    void outOfRangeIsReported_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("negative") << -1;
        // With one row the first index past the end is 1, the usual slip of a loop that runs too
        // far.
        QTest::newRow("row count") << 1;
    }
    void outOfRangeIsReported()
    {
        QFETCH(int, row);
        SubjectTable table;
        table.add(new TracedSubject(0, QStringLiteral("n")));
        LogCapture log;
        // A bad row gives null and a debug message, so callers must check the result before using
        // it.
        QCOMPARE(table.at(row), nullptr);
        QVERIFY(log.contains(QStringLiteral("invalid list index  %1").arg(row), QtDebugMsg));
        // The row has id 0 and is therefore not in the id map, so it cannot be removed by id: the
        // call logs an error and the row stays.
        table.removeId(0);
        QVERIFY(log.contains(QStringLiteral("ID nije pronadjen za brisanje  0"), QtCriticalMsg));
        QCOMPARE(table.rowCount(), 1);
    }

    void replaceRowTakesTheRowOfItsId()
    {
        SubjectTable table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.add(new TracedSubject(3, QStringLiteral("a")));
        Subject *held = new TracedSubject(4, QStringLiteral("b"));
        table.add(held);
        table.add(new TracedSubject(5, QStringLiteral("c")));
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        s_destroyed = 0;

        // Here the row is replaced by the record it already holds. Letting go of the old one
        // before taking the new one would delete it, as the table is its only observer.
        QVERIFY(table.replaceRow(held));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(s_destroyed, 0);
        QCOMPARE(held->observerCount(), 1);

        auto *fresh = new TracedSubject(4, QStringLiteral("novo"));
        QVERIFY(table.replaceRow(fresh));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(s_destroyed, 1);
        // The new record takes row 1, the place of the old one, instead of going to the end.
        QCOMPARE(table.at(1), fresh);
        QCOMPARE(table.idMap.value(4), fresh);
        QCOMPARE(ids(table.rows), QStringList({ "3", "4", "5" }));

        LogCapture log;
        auto *stranger = new TracedSubject(9, QStringLiteral("x"));
        // With no row of that id nothing is added, and the record still belongs to the caller,
        // which is why the test deletes it.
        QVERIFY(!table.replaceRow(stranger));
        QVERIFY(log.contains(QStringLiteral("\"SubjectTable\"  not found... unable to replace row  9"), QtCriticalMsg));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(ids(table.rows), QStringList({ "3", "4", "5" }));
        delete stranger;
    }

    void removeIdAnnouncesOneRemoval()
    {
        SubjectTable table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.add(new TracedSubject(3, QStringLiteral("a")));
        table.add(new TracedSubject(4, QStringLiteral("b")));
        table.add(new TracedSubject(5, QStringLiteral("c")));
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
        s_destroyed = 0;
        table.removeId(4);
        // A reset would make views lose their selection and scroll position; a single removal of
        // row 1 lets them keep both.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(removed.at(0).at(2).toInt(), 1);
        QCOMPARE(ids(table.rows), QStringList({ "3", "5" }));
        QCOMPARE(s_destroyed, 1);
        QVERIFY(!table.idMap.contains(4));
    }

    void jsonArrayResetsOnce()
    {
        SubjectTable table;
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.setMap(snapshot({ new TracedSubject(2, QStringLiteral("a")) }));
        QJsonArray array;
        // The ids run over 2, which the table already holds, so that object is merged and the
        // count ends at 500, not 501.
        for (int id = 1; id <= 500; ++id)
            array.append(QJsonObject { { "id", id }, { "name", QStringLiteral("s%1").arg(id) } });
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        table.loadJsonArray(array);
        // Five hundred insertions would make each attached view work 500 times, so the whole load
        // is announced once.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(table.rowCount(), 500);
        QCOMPARE(table.idMap.value(2)->value(QStringLiteral("name")).toString(), QStringLiteral("s2"));
        // A single row added afterwards is an insertion again.
        table.add(new TracedSubject(900, QStringLiteral("x")));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserted.count(), 1);
    }

    void jsonArrayMergesAndAdds()
    {
        SubjectTable table;
        QCOMPARE(table.toJsonArray(), QJsonArray());
        table.setMap(snapshot({ new TracedSubject(2, QStringLiteral("a")) }));
        // Four cases: the known id 2 is merged into its row, no id adds a new record, the unknown
        // id 9 adds one under that id, and a value that is no object adds an empty record.
        const QJsonArray array { QJsonObject { { "id", 2 }, { "name", "b" } }, QJsonObject { { "name", "bez id" } },
                                 QJsonObject { { "id", 9 }, { "name", "nov" } }, QJsonValue(4) };
        table.loadJsonArray(array);
        QCOMPARE(ids(table.rows), QStringList({ "2", "0", "9", "0" }));
        QCOMPARE(table.at(0)->value(QStringLiteral("name")).toString(), QStringLiteral("b"));
        QVERIFY(table.at(0)->isModified());
        // Loading the same array again finds 2 and 9 by id and merges them. The two entries
        // without an id cannot be recognised and are added once more, so the table grows from 4
        // rows to 6.
        table.loadJsonArray(array);
        QCOMPARE(ids(table.rows), QStringList({ "2", "0", "9", "0", "0", "0" }));
        const QJsonArray exported = table.toJsonArray();
        QCOMPARE(exported.size(), 6);
        QCOMPARE(exported.at(2).toObject().value("name").toString(), QStringLiteral("nov"));
        // Merging sets the fields that the JSON has and leaves the others: the version came with
        // the first snapshot.
        QCOMPARE(exported.at(0).toObject().value("version").toInt(), 1);
    }

    void snapshotQueuesAndSavesInOrder_data() { TestDatabase::driverRows(); }
    void snapshotQueuesAndSavesInOrder()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        storeSubjects({ 1, 2, 3, 4, 5 });
        SubjectTable table;
        table.load();
        auto *negative = new TracedSubject(-3, QStringLiteral("lokalni"));
        // A local row that no server knows. It is missing from the snapshot below, but must not
        // lead to a DELETE.
        table.add(negative);
        auto *changed = new TracedSubject(2, QStringLiteral("s2 novo"), 2);
        auto *same = new TracedSubject(4, QStringLiteral("s4"));
        auto *added = new TracedSubject(7, QStringLiteral("s7"));
        auto *added2 = new TracedSubject(6, QStringLiteral("s6"));
        // Taken before the update, as the id map forgets these records then and the queue has to
        // hold the very same objects.
        Record *gone3 = table.idMap.value(3);
        Record *gone5 = table.idMap.value(5);
        JobMonitor monitor;
        table.jobMonitor = &monitor;
        QSignalSpy tasks(&monitor, &JobMonitor::guiNextTask);
        QSignalSpy counts(&monitor, &JobMonitor::taskCountChanged);
        LogCapture log;
        s_destroyed = 0;
        table.updateMap(snapshot({ new TracedSubject(1, QStringLiteral("s1")), changed, same, added, added2 }));

        QCOMPARE(ids(table.rows), QStringList({ "1", "2", "4", "6", "7" }));
        QCOMPARE(table.updateQueue, QList<Record *>({ changed }));
        QCOMPARE(table.deleteQueue, QList<Record *>({ gone3, gone5 }));
        // Both lists follow the ids, because the snapshot is a map: 6 comes before 7 although 7
        // was passed first.
        QCOMPARE(table.insertQueue, QList<Record *>({ added2, added }));
        // The new record takes the fields only the stored one had.
        QCOMPARE(changed->value(QStringLiteral("remote_id")).toInt(), 20);
        // The state decides between UPDATE and INSERT. The new object was never loaded, so it has
        // to inherit the state from the row it replaces.
        QCOMPARE(changed->dbState(), Record::InDatabase);
        QCOMPARE(added->dbState(), Record::NotInDatabase);
        QVERIFY(log.contains(QStringLiteral("\"SubjectTable\" ne brisu se zapisi sa negativnim id  -3")));
        // Five snapshot records are split into 1 and 4 unchanged, 2 changed, 6 and 7 new; stored
        // rows 3 and 5 are left over as deleted.
        QVERIFY(log.contains(QStringLiteral("Update summary noChange 2 insert 2 update 1 delete 2")));
        QVERIFY(log.contains(QStringLiteral("Uporedjivanje  5 zapisa...")));
        // Replaced old records 1, 2 and 4 and the unqueued -3 are let go; 3 and 5 wait for their delete.
        QCOMPARE(s_destroyed, 4);
        // One step for each of the 5 snapshot records and then a second round of 3, which is
        // announced with a count of its own.
        QCOMPARE(tasks.count(), 5 + 3);
        QCOMPARE(counts.count(), 2);
        QCOMPARE(counts.at(1).at(0).toInt(), 3);

        tasks.clear();
        counts.clear();
        QCOMPARE(table.dbSaveErrorCount(), 0);
        // The monitor is declared after the table and so destroyed before it; the table must not
        // keep the pointer.
        table.jobMonitor = nullptr;
        // Updates run first, then deletes, then inserts, and each queue keeps its own order. One
        // update, two deletes and two inserts make the 5 steps counted below.
        QCOMPARE(s_trace, QStringList({ "update 2", "delete 3", "delete 5", "insert 6", "insert 7" }));
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 5);
        QCOMPARE(tasks.count(), 5);
        QVERIFY(table.updateQueue.isEmpty() && table.deleteQueue.isEmpty() && table.insertQueue.isEmpty());
        // The four from before plus 3 and 5, which the table let go once their rows were deleted
        // from the database.
        QCOMPARE(s_destroyed, 6);
        QCOMPARE(storedSubjects(), QStringList({ "1=s1", "2=s2 novo", "4=s4", "6=s6", "7=s7" }));
        QVERIFY(!log.contains(QStringLiteral("Broj grešaka")));
        QCOMPARE(Baza::instance()->transactionDepth(), 0);

        // The same snapshot again changes nothing.
        table.updateMap(
            snapshot({ new TracedSubject(1, QStringLiteral("s1")), new TracedSubject(2, QStringLiteral("s2 novo"), 2),
                       new TracedSubject(4, QStringLiteral("s4")), new TracedSubject(6, QStringLiteral("s6")),
                       new TracedSubject(7, QStringLiteral("s7")) }));
        QVERIFY(log.contains(QStringLiteral("Update summary noChange 5 insert 0 update 0 delete 0")));
        s_trace.clear();
        // With empty queues the save has nothing to write and counts no error.
        QCOMPARE(table.dbSaveErrorCount(), 0);
        QVERIFY(s_trace.isEmpty());
    }

    void oneFailingRowIsCounted_data() { TestDatabase::driverRows(); }
    void oneFailingRowIsCounted()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        // Row 2 is not in the later snapshot, so the save also has a delete to carry out next to
        // the failing insert.
        storeSubjects({ 1, 2 });
        SubjectTable table;
        table.load();
        // Row 8 exists behind the table's back: its insert fails on the key.
        storeSubjects({ 8 });
        table.updateMap(
            snapshot({ new TracedSubject(1, QStringLiteral("s1 novo"), 2), new TracedSubject(6, QStringLiteral("s6")),
                       new TracedSubject(8, QStringLiteral("s8 novo")), new TracedSubject(9, QStringLiteral("s9")) }));
        LogCapture log;
        // The table does not know row 8 and queues it as new, so the database refuses the
        // duplicate key. That is counted once, and the rows before and after it are still written.
        QCOMPARE(table.dbSaveErrorCount(), 1);
        QVERIFY(log.contains(QStringLiteral("\"SubjectTable\" Broj grešaka prilikom sinhronizacije  1"), QtWarningMsg));
        QCOMPARE(storedSubjects(), QStringList({ "1=s1 novo", "6=s6", "8=s8", "9=s9" }));
        // The failed record is not kept for another try; a later snapshot has to bring the
        // difference up again.
        QVERIFY(table.updateQueue.isEmpty() && table.deleteQueue.isEmpty() && table.insertQueue.isEmpty());
    }

    // Every insert and every update of the save shares one prepared statement; one failing row in the middle
    // spoils neither the statement nor the rows after it.
    void failingRowAmongManyReusedStatements_data() { TestDatabase::driverRows(); }
    void failingRowAmongManyReusedStatements()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QList<int> stored;
        for (int id = 1; id <= 40; ++id)
            stored.append(id);
        storeSubjects(stored);
        SubjectTable table;
        table.load();
        // Stored after the load, so the table takes 70 for a new record and its insert fails with
        // 40 updates and inserts already behind it at least.
        storeSubjects({ 70 });
        QList<TracedSubject *> subjects;
        QStringList expected;
        for (int id = 1; id <= 40; ++id) {
            // Odd ids get a new name and version 2, even ids repeat what is stored. Of 40 rows 20
            // are thus updates and 20 unchanged.
            const QString name = id % 2 ? QStringLiteral("n%1").arg(id) : QStringLiteral("s%1").arg(id);
            subjects.append(new TracedSubject(id, name, id % 2 ? 2 : 1));
            expected.append(QStringLiteral("%1=%2").arg(id).arg(name));
        }
        for (int id = 41; id <= 100; ++id) {
            subjects.append(new TracedSubject(id, QStringLiteral("n%1").arg(id)));
            expected.append(id == 70 ? QStringLiteral("70=s70") : QStringLiteral("%1=n%1").arg(id));
        }
        table.updateMap(snapshot(subjects));
        // 20 odd ids to update, and 41 to 100 make 60 inserts, the failing 70 among them.
        QCOMPARE(table.updateQueue.size(), 20);
        QCOMPARE(table.insertQueue.size(), 60);
        LogCapture log;
        // Bound values from the failed row must not leak into the next run of the shared
        // statement; the comparison of all stored rows below would show it.
        QCOMPARE(table.dbSaveErrorCount(), 1);
        // The failure shows the statement with its markers, not the values.
        QVERIFY2(log.contains(QStringLiteral("VALUES(?, ?, ?, ?, ?)"), QtDebugMsg), qPrintable(log.text()));
        QCOMPARE(storedSubjects(), expected);
        QCOMPARE(Baza::instance()->transactionDepth(), 0);
    }

    void saveAfterReopenedConnection_data() { TestDatabase::driverRows(); }
    void saveAfterReopenedConnection()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        storeSubjects({ 1, 2, 3 });
        SubjectTable table;
        table.load();
        table.updateMap(
            snapshot({ new TracedSubject(1, QStringLiteral("a"), 2), new TracedSubject(2, QStringLiteral("s2")),
                       new TracedSubject(4, QStringLiteral("d")) }));
        QCOMPARE(table.dbSaveErrorCount(), 0);
        QSqlDatabase db = Baza::instance()->threadConnection();
        // Statements prepared during the first save do not survive the close, so the second save
        // has to prepare its own. The handle is shared with the one the table uses, so closing it
        // here closes it there.
        db.close();
        QVERIFY(db.open());
        // Leaves out 2, changes 1 and 4 and adds 5, so that the second save needs all three kinds
        // of statement again.
        table.updateMap(
            snapshot({ new TracedSubject(1, QStringLiteral("b"), 3), new TracedSubject(4, QStringLiteral("e"), 2),
                       new TracedSubject(5, QStringLiteral("f")) }));
        QCOMPARE(table.dbSaveErrorCount(), 0);
        QCOMPARE(storedSubjects(), QStringList({ "1=b", "4=e", "5=f" }));
    }

    // The server drops the connection in the middle of a save: the save fails as a whole, the table keeps
    // its old rows, and the next statement reopens the connection.
    void killedConnectionFailsTheWholeSave_data()
    {
        QTest::addColumn<int>("killAt");
        // The number is the step of the save at which the connection is cut. Steps 1 to 600 are
        // updates, 601 to 800 deletes and 801 to 1500 inserts, so 1500 falls on the last record.
        QTest::newRow("during updates") << 300;
        QTest::newRow("during deletes") << 700;
        QTest::newRow("during inserts") << 1200;
        QTest::newRow("before the last insert") << 1500;
    }
    void killedConnectionFailsTheWholeSave()
    {
        QFETCH(int, killAt);
        // The test needs a server that can drop a connection, which SQLite does not have.
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        QList<int> stored;
        for (int id = 1; id <= 2000; ++id)
            stored.append(id);
        // One transaction for the 2000 rows, since a commit for each of them would be slow.
        QVERIFY(Baza::instance()->beginTransaction());
        storeSubjects(stored);
        QVERIFY(Baza::instance()->commitTransaction());
        // Sums up the table in four numbers: 2000/2001000/2000/8893 for the stored rows. A changed
        // name such as n201 is as long as s201, so an update shows in the sum of versions, while
        // inserts and deletes show in the count and the ids.
        const auto content = []() {
            SqlQuery query(Baza::instance()->threadConnection());
            if (!query.exec(QStringLiteral("SELECT COUNT(*), SUM(id), SUM(version), SUM(LENGTH(name)) FROM subject"))
                || !query.next())
                return QStringLiteral("unreadable: ") + query.lastError().text();
            return QStringLiteral("%1/%2/%3/%4")
                .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toString());
        };
        const QString before = content();
        // The later rounds start on a connection that was itself reopened, so recovery has to work
        // more than once.
        for (int round = 0; round < 3; ++round) {
            SubjectTable table;
            table.load();
            QList<TracedSubject *> subjects;
            // 200 deleted, 600 changed, 700 new: 1500 operations.
            for (int id = 201; id <= 2000; ++id) {
                // There are 600 multiples of 3 from 201 to 2000. Ids 1 to 200 are missing from the
                // snapshot, which makes the 200 deletes.
                const bool changed = id % 3 == 0;
                subjects.append(new TracedSubject(id, (changed ? QStringLiteral("n%1") : QStringLiteral("s%1")).arg(id),
                                                  changed ? 2 : 1));
            }
            for (int id = 2001; id <= 2700; ++id)
                subjects.append(new TracedSubject(id, QStringLiteral("n%1").arg(id)));
            table.updateMap(snapshot(subjects));
            QCOMPARE(table.updateQueue.size() + table.deleteQueue.size() + table.insertQueue.size(), 1500);
            // Asked for in each round, because the server gives a reopened connection a new id.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(!connectionId.isEmpty());
            JobMonitor monitor;
            table.jobMonitor = &monitor;
            int task = 0;
            // The monitor reports each step of the save, which lets the test cut the connection
            // from outside while the save is running. The command goes over a separate connection,
            // as the one being killed is busy.
            connect(&monitor, &JobMonitor::guiNextTask, this, [&]() {
                if (++task == killAt)
                    QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
            });
            LogCapture log;
            const int errors = table.dbSaveErrorCount();
            table.jobMonitor = nullptr;
            QVERIFY2(errors > 0, qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY(log.contains(QStringLiteral("Broj grešaka prilikom sinhronizacije"), QtWarningMsg));
            // A save that failed as a whole empties its queues too, so the same objects are not
            // written by the next save.
            QVERIFY(table.updateQueue.isEmpty() && table.deleteQueue.isEmpty() && table.insertQueue.isEmpty());
            QCOMPARE(Baza::instance()->transactionDepth(), 0);
            // All old: the server rolled the transaction back, and nothing ran after it outside one.
            QCOMPARE(content(), before);
            // Looked for after content(), the first statement since the failed save, because it is
            // a new statement that makes the connection open again.
            QVERIFY(log.contains(QStringLiteral("ponovo otvaram konekciju"), QtWarningMsg));
        }
        // The reopened connection saves as before.
        SubjectTable table;
        table.load();
        QCOMPARE(table.rowCount(), 2000);
        // A snapshot with one record makes the other 1999 rows deletes, so the reopened connection
        // carries a large save to the end.
        table.updateMap(snapshot({ new TracedSubject(1, QStringLiteral("jedan"), 2) }));
        QCOMPARE(table.dbSaveErrorCount(), 0);
        QCOMPARE(storedSubjects(), QStringList({ "1=jedan" }));
    }

    void saveJoinsTheCallersTransaction()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        storeSubjects({ 1 });
        SubjectTable table;
        table.load();
        table.updateMap(
            snapshot({ new TracedSubject(1, QStringLiteral("s1")), new TracedSubject(2, QStringLiteral("s2")) }));
        Baza *baza = Baza::instance();
        QVERIFY(baza->beginTransaction());
        QCOMPARE(table.dbSaveErrorCount(), 0);
        // Still 1: the save used the open transaction and left the commit to the caller. Had it
        // committed, the rollback below could not take row 2 back.
        QCOMPARE(baza->transactionDepth(), 1);
        QVERIFY(baza->rollbackTransaction());
        QCOMPARE(storedSubjects(), QStringList({ "1=s1" }));
    }

    void failedCommitIsCountedAndRolledBack()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QSqlQuery query(Baza::instance()->threadConnection());
        // A deferred key is checked only by the commit.
        QVERIFY(query.exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE part (id INTEGER PRIMARY KEY, owner INTEGER REFERENCES "
                                          "subject(id) DEFERRABLE INITIALLY DEFERRED)")));
        storeSubjects({ 1 });
        SubjectTable table;
        table.load();
        auto *changed = new TracedSubject(1, QStringLiteral("s1 novo"), 2);
        // Inserting subject 2 makes the trigger below write a part with owner 1002, and no such
        // subject exists. The update of subject 1 does not fire it.
        auto *added = new TracedSubject(2, QStringLiteral("s2"));
        table.updateMap(snapshot({ changed, added }));
        // Every subject written leaves an orphan that the table's own commit refuses.
        QVERIFY(query.exec(QStringLiteral("CREATE TRIGGER orphan AFTER INSERT ON subject BEGIN "
                                          "INSERT INTO part (owner) VALUES (NEW.id + 1000); END")));
        Baza *baza = Baza::instance();
        LogCapture log;
        // Both statements succeed, so the one error is the refused commit itself. Without counting
        // it the caller would take the save for done.
        QCOMPARE(table.dbSaveErrorCount(), 1);
        QVERIFY(log.contains(QStringLiteral("Transakcija nije potvrdjena, ponistavam"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Broj grešaka prilikom sinhronizacije  1"), QtWarningMsg));
        QCOMPARE(baza->transactionDepth(), 0);
        // The update of row 1 had gone through before the commit, so its old name shows that the
        // whole transaction was undone.
        QCOMPARE(storedSubjects(), QStringList({ "1=s1" }));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM part")).toInt(), 0);
    }

    void removedRowIsNeverSaved_data()
    {
        QTest::addColumn<QString>("release");
        QTest::newRow("removeId") << "removeId";
        QTest::newRow("deleteAll") << "deleteAll";
        QTest::newRow("clear") << "clear";
        QTest::newRow("setMap") << "setMap";
    }
    void removedRowIsNeverSaved()
    {
        QFETCH(QString, release);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        storeSubjects({ 1, 2 });
        SubjectTable table;
        table.load();
        // Leaves record 1 waiting for an update and record 5 for an insert. Each is a row and a
        // queue entry at once, and the queues must not keep a pointer to a record that has been
        // let go.
        table.updateMap(
            snapshot({ new TracedSubject(1, QStringLiteral("s1 novo"), 2), new TracedSubject(2, QStringLiteral("s2")),
                       new TracedSubject(5, QStringLiteral("s5")) }));
        QCOMPARE(table.updateQueue.size(), 1);
        QCOMPARE(table.insertQueue.size(), 1);
        // Set back here because the snapshot has already replaced loaded records; what follows
        // counts the release alone.
        s_destroyed = 0;
        if (release == QLatin1String("removeId")) {
            table.removeId(1);
            table.removeId(5);
        } else if (release == QLatin1String("deleteAll")) {
            table.deleteAll();
        } else if (release == QLatin1String("clear")) {
            table.clear();
        } else {
            table.setMap(snapshot({ new TracedSubject(2, QStringLiteral("s2")) }));
        }
        // At least 1 and 5 have to go. Their number depends on the way of release: removeId()
        // leaves row 2, the others let that go as well.
        QVERIFY(s_destroyed >= 2);
        QVERIFY(table.updateQueue.isEmpty());
        QVERIFY(table.insertQueue.isEmpty());
        // deleteAll() runs its own DELETE statements, which are not part of the save that is
        // checked next.
        s_trace.clear();
        QCOMPARE(table.dbSaveErrorCount(), 0);
        QVERIFY2(s_trace.isEmpty(), qPrintable(s_trace.join(',')));
        const QStringList stored = storedSubjects();
        // What is still stored differs between the cases, so the check is just that the queued
        // values were not written.
        QVERIFY(!stored.contains(QStringLiteral("1=s1 novo")));
        QVERIFY(!stored.contains(QStringLiteral("5=s5")));
    }

    void secondSnapshotBeforeSaving()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        storeSubjects({ 1, 2, 3 });
        SubjectTable table;
        table.load();
        // Queues 1 for an update, 6 for an insert and 3 for a delete, and nothing is saved before
        // the next snapshot arrives.
        table.updateMap(
            snapshot({ new TracedSubject(1, QStringLiteral("s1 a"), 2), new TracedSubject(2, QStringLiteral("s2")),
                       new TracedSubject(6, QStringLiteral("s6 a")) }));
        LogCapture log;
        // The queued records of the first snapshot hand their places to their successors.
        auto *update = new TracedSubject(1, QStringLiteral("s1 b"), 2);
        auto *insert = new TracedSubject(6, QStringLiteral("s6 b"));
        auto *second = new TracedSubject(7, QStringLiteral("s7"));
        table.updateMap(snapshot({ update, insert, second }));
        QVERIFY(log.contains(QStringLiteral("Update summary noChange 0 insert 2 update 1 delete 2")));
        QCOMPARE(table.updateQueue, QList<Record *>({ update }));
        QCOMPARE(table.insertQueue, QList<Record *>({ insert, second }));
        // Record 3 was queued by the first snapshot and 2 is added by the second, so this queue
        // has the order of arrival and not of ids.
        QCOMPARE(ids(table.deleteQueue), QStringList({ "3", "2" }));
        s_trace.clear();
        QCOMPARE(table.dbSaveErrorCount(), 0);
        QCOMPARE(s_trace, QStringList({ "update 1", "delete 3", "delete 2", "insert 6", "insert 7" }));
        // The first snapshot left no trace: "s1 a" and "s6 a" were replaced in the queues before
        // they could be written.
        QCOMPARE(storedSubjects(), QStringList({ "1=s1 b", "6=s6 b", "7=s7" }));
    }

    void emptySnapshotEntryDropsItsRow()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        storeSubjects({ 1, 2, 3 });
        SubjectTable table;
        table.load();
        // Fetched beforehand, to compare the queue entry with the object that was the row.
        Record *two = table.idMap.value(2);
        QMap<int, Record *> map = snapshot(
            { new TracedSubject(1, QStringLiteral("s1")), new TracedSubject(3, QStringLiteral("s3 novo"), 2) });
        // A key without a record counts as missing from the snapshot, so the stored row is queued
        // for deletion and no empty row appears.
        map.insert(2, nullptr);
        LogCapture log;
        table.updateMap(map);
        QCOMPARE(ids(table.rows), QStringList({ "1", "3" }));
        QCOMPARE(table.deleteQueue, QList<Record *>({ two }));
        QCOMPARE(ids(table.updateQueue), QStringList({ "3" }));
        QVERIFY(table.insertQueue.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Update summary noChange 1 insert 0 update 1 delete 1")));
        QCOMPARE(table.dbSaveErrorCount(), 0);
        QCOMPARE(storedSubjects(), QStringList({ "1=s1", "3=s3 novo" }));
    }

    void saveWritesRowsThenQueues()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        SubjectTable table;
        auto *fresh = new TracedSubject(0, QStringLiteral("nov"));
        table.add(fresh);
        QVERIFY(table.dbSave());
        // The insert gives the record its id, and the table then files it in the id map, from
        // which it was missing while the id was 0.
        QVERIFY(fresh->id() > 0);
        QCOMPARE(table.idMap.value(fresh->id()), fresh);
        QVERIFY(!table.idMap.contains(0));

        // A row without its required name fails: the rows after it and the queues wait.
        auto *broken = new TracedSubject(0, QString());
        // Stores a NULL in place of the name, which the schema refuses.
        broken->insert(QStringLiteral("name"), QVariant());
        auto *later = new TracedSubject(0, QStringLiteral("kasnije"));
        table.add(broken);
        table.add(later);
        // Queued by hand although it is a row already, so that the queue shows afterwards whether
        // dbSave() got as far as the queues.
        table.insertQueue.append(later);
        s_trace.clear();
        QVERIFY(!table.dbSave());
        // The first record has an id by now and is written as an update. The insert of the broken
        // one fails, and there is no entry for the third, so the loop stopped there.
        QCOMPARE(s_trace, QStringList({ "update " + QString::number(fresh->id()), "insert 0" }));
        QCOMPARE(table.insertQueue, QList<Record *>({ later }));
        // The test put the record in the queue itself, so it takes it out again before the table
        // is destroyed.
        table.insertQueue.clear();
    }

    void deleteAllRemovesEveryRow()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        storeSubjects({ 1, 2, 3 });
        SubjectTable table;
        QSignalSpy removals(&table, &QAbstractItemModel::rowsRemoved);
        // On an empty table nothing may be announced, since a removal from row 0 to row -1 is not
        // a valid span.
        table.deleteAll();
        QCOMPARE(removals.count(), 0);
        table.load();
        table.deleteAll();
        QCOMPARE(removals.count(), 1);
        // The single removal covers rows 0 to 2, while the database gets one DELETE per record.
        QCOMPARE(removals.at(0).at(2).toInt(), 2);
        QVERIFY(table.idMap.isEmpty());
        QCOMPARE(s_trace, QStringList({ "delete 1", "delete 2", "delete 3" }));
        QVERIFY(storedSubjects().isEmpty());
        QCOMPARE(s_destroyed, 3);
    }

    void clearReleasesTheDeleteQueue()
    {
        SubjectTable table;
        table.setMap(snapshot({ new TracedSubject(4, QStringLiteral("d")) }));
        // An empty snapshot moves the one row to the delete queue, where it waits for a save that
        // does not come.
        table.updateMap(QMap<int, Record *>());
        QCOMPARE(table.deleteQueue.size(), 1);
        QSignalSpy removals(&table, &QAbstractItemModel::rowsRemoved);
        table.clear();
        // There are no rows left to remove, so clear() sends no signal, but it still has to
        // release the queued record.
        QCOMPARE(removals.count(), 0);
        QCOMPARE(s_destroyed, 1);
        QVERIFY(table.deleteQueue.isEmpty());
        table.clear();
        // The second call finds an empty queue, so the record is not released twice.
        QCOMPARE(s_destroyed, 1);
    }
};

// Item models and the sorting proxy belong to Qt Core, so these tests run without a display.
QTEST_GUILESS_MAIN(TestSyncTableTemplate)
#include "tst_synctabletemplate.moc"
