/*
 * Checks how a record combines two layers of values: those stored by loadRecord(), and the pending
 * changes laid over them by insert(), the setters and loadJsonObject(). Reading takes the pending
 * value first, then the stored one, then the caller's default; revert() drops the pending layer
 * and keeps the keys. The state tells whether the record stands for a database row and whether a
 * key was added to it since. The tests prepare a TableRecord, apply changes, then compare keys,
 * values, state and the JSON or debug text.
 */
#include "database/record.h"
#include "logcapture.h"
#include "testrecords.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <limits>
#include <memory>

using Inserts = QList<QPair<QString, QVariant>>;
// QTest columns and QFETCH need the type known to Qt's meta-type system. The alias is needed as
// well, because the comma inside QPair<QString, QVariant> would split the macro's argument in two.
// The list keeps the order of the inserts and may hold a key twice, which a map could not.
Q_DECLARE_METATYPE(Inserts)

// Values, pending changes, states and the JSON form of a record, without a database.
class TestRecord : public QObject
{
    Q_OBJECT

private:
    // The row every loaded record starts from.
    static QSqlRecord storedRow()
    {
        // Four fields, which is the 4 in the key counts below. The code is a typed null: the key
        // is present, its value is null.
        return sqlRow({ { QStringLiteral("id"), 1 },
                        { QStringLiteral("name"), QStringLiteral("Market") },
                        { QStringLiteral("count"), 5 },
                        { QStringLiteral("code"), QVariant(QVariant::String) } });
    }

private slots:
    void insert_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<Inserts>("inserts");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("current");
        // The numbers are Record::DBState values: 0 is not in the database, 1 in the database, 2
        // in the database with a field added.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("keyCount");

        QTest::newRow("stored value again")
            << true << Inserts { { "count", 5 } } << false << "count" << QVariant(5) << 1 << 4;
        // The value is compared by meaning and not by type, so 5.0 against a stored 5 is no
        // change, and neither is the text "5" in the next row.
        QTest::newRow("double equal to stored int")
            << true << Inserts { { "count", 5.0 } } << false << "count" << QVariant(5) << 1 << 4;
        QTest::newRow("text equal to stored int")
            << true << Inserts { { "count", "5" } } << false << "count" << QVariant(5) << 1 << 4;
        QTest::newRow("other value") << true << Inserts { { "count", 6 } } << true << "count" << QVariant(6) << 1 << 4;
        // Setting a field back to its stored value removes the pending change, so the record is
        // unmodified again after 6 and then 5.
        QTest::newRow("changed and set back")
            << true << Inserts { { "count", 6 }, { "count", 5 } } << false << "count" << QVariant(5) << 1 << 4;
        QTest::newRow("new key on a loaded record")
            << true << Inserts { { "extra", "x" } } << true << "extra" << QVariant("x") << 2 << 5;
        QTest::newRow("new key on a new record")
            << false << Inserts { { "extra", "x" } } << true << "extra" << QVariant("x") << 0 << 1;
        // Two keys beyond the four stored ones make six, and the state stays at 2.
        QTest::newRow("second new key keeps the added state")
            << true << Inserts { { "extra", "x" }, { "more", 1 } } << true << "more" << QVariant(1) << 2 << 6;
        // The key already exists with a null, so filling it is a plain change: the state stays 1
        // and the count 4.
        QTest::newRow("value into a NULL column")
            << true << Inserts { { "code", "M1" } } << true << "code" << QVariant("M1") << 1 << 4;
    }
    void insert()
    {
        QFETCH(bool, loaded);
        QFETCH(Inserts, inserts);
        QFETCH(bool, modified);
        QFETCH(QString, key);
        QFETCH(QVariant, current);
        QFETCH(int, state);
        QFETCH(int, keyCount);

        TableRecord record(QStringLiteral("subject"));
        if (loaded)
            record.loadRecord(storedRow());
        for (const auto &change : inserts)
            record.insert(change.first, change.second);
        QCOMPARE(record.isModified(), modified);
        QCOMPARE(record.value(key), current);
        QCOMPARE(int(record.dbState()), state);
        QCOMPARE(record.count(), keyCount);
        QVERIFY(record.contains(key));
        QVERIFY(record.toJsonObject().contains(key));
    }

    void valuePrefersPendingOverStoredOverDefault()
    {
        TableRecord record;
        record.loadRecord(storedRow());
        QCOMPARE(record.value(QStringLiteral("name"), QStringLiteral("d")), QVariant(QStringLiteral("Market")));
        record.insert(QStringLiteral("name"), QStringLiteral("Kiosk"));
        QCOMPARE(record.value(QStringLiteral("name"), QStringLiteral("d")), QVariant(QStringLiteral("Kiosk")));
        QCOMPARE(record.value(QStringLiteral("nema"), QStringLiteral("d")), QVariant(QStringLiteral("d")));
        QVERIFY(!record.value(QStringLiteral("nema")).isValid());
    }

    void revertKeepsAddedKeyAsNull()
    {
        TableRecord record;
        record.loadRecord(storedRow());
        record.insert(QStringLiteral("extra"), QStringLiteral("x"));
        record.insert(QStringLiteral("name"), QStringLiteral("Kiosk"));
        // Reverting restores "name" to its stored text, but "extra" has none to return to: the key
        // stays with a null value, and the state still says a field was added.
        record.revert();
        QVERIFY(!record.isModified());
        QVERIFY(record.keys().contains(QStringLiteral("extra")));
        QVERIFY(!record.value(QStringLiteral("extra")).isValid());
        QCOMPARE(record.name(), QStringLiteral("Market"));
        QVERIFY(record.toJsonObject().value(QStringLiteral("extra")).isNull());
        QCOMPARE(int(record.dbState()), int(Record::InDatabaseFieldAdded));
    }

    void setters_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");

        // Zero and empty text mean "no value" to these setters, so the field is removed, not
        // stored as 0 or "". The getters then answer 0 and an empty name for the missing fields.
        QTest::newRow("id zero removes") << "id" << QVariant(0) << false << 0 << "Market";
        QTest::newRow("id") << "id" << QVariant(7) << true << 7 << "Market";
        QTest::newRow("empty name removes") << "name" << QVariant(QString()) << false << 1 << "";
        // Spaces and tabs at both ends are cut before storing.
        QTest::newRow("name trimmed") << "name" << QVariant("  Kiosk \t") << true << 1 << "Kiosk";
        QTest::newRow("empty status removes") << "status" << QVariant(QString()) << false << 1 << "Market";
        QTest::newRow("status") << "status" << QVariant("aktivan") << true << 1 << "Market";
    }
    void setters()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, argument);
        QFETCH(bool, present);
        QFETCH(int, id);
        QFETCH(QString, name);

        TableRecord record;
        record.loadRecord(storedRow());
        // The stored row has no status, so one is added here for the empty status to remove. It
        // leaves the other cases unchanged.
        record.insert(QStringLiteral("status"), QStringLiteral("novo"));
        if (key == QLatin1String("id"))
            record.setId(argument.toInt());
        else if (key == QLatin1String("name"))
            record.setName(argument.toString());
        else
            record.setStatus(argument.toString());
        QCOMPARE(record.contains(key), present);
        QCOMPARE(record.id(), id);
        QCOMPARE(record.name(), name);
        if (!present) {
            QVERIFY(!record.value(key).isValid());
            QVERIFY(!record.toJsonObject().contains(key));
        }
    }

    void idAndNameOfNullFields()
    {
        TableRecord record;
        record.loadRecord(sqlRow({ { "id", QVariant(QVariant::Int) }, { "name", QVariant(QVariant::String) } }));
        QCOMPARE(record.id(), 0);
        QCOMPARE(record.name(), QString());
        // A text that is no number gives the id 0, the same as a null field.
        record.insert(QStringLiteral("id"), QStringLiteral("abc"));
        QCOMPARE(record.id(), 0);
    }

    // The id follows the field through every change that may reach it, as value("id") reads it.
    void idFollowsTheField_data()
    {
        // Each row is a small script: steps are separated by ";" and the argument is what follows
        // the first space. A JSON argument may therefore contain spaces but no semicolon. An empty
        // script runs no step and leaves the stored id 1.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("id");

        QTest::newRow("stored") << "" << 1;
        QTest::newRow("pending") << "insert 7" << 7;
        QTest::newRow("pending back to the stored value") << "insert 7;insert 1" << 1;
        QTest::newRow("pending reverted") << "insert 7;revert" << 1;
        QTest::newRow("removed") << "remove" << 0;
        // The merge brings back a removed id because the field is missing by then. The number in a
        // "stored" step is just a label, since the other record's row has the id 3 built in; a
        // "pending" step does read its number.
        QTest::newRow("removed and merged from a stored row") << "remove;merge stored 3" << 3;
        QTest::newRow("removed and merged from a pending row") << "remove;merge pending 4" << 4;
        // The id is already there, so the other record's 3 is not taken.
        QTest::newRow("merged with its own id") << "merge stored 3" << 1;
        QTest::newRow("detached") << "detach" << 0;
        QTest::newRow("loaded again") << "insert 7;load" << 1;
        QTest::newRow("reloaded from JSON in key order") << "clear;json {\"code\":\"A\",\"id\":5}" << 5;
        QTest::newRow("reloaded from JSON out of key order") << "clear;json {\"name\":\"B\",\"id\":6}" << 6;
        QTest::newRow("JSON over stored values") << "json {\"id\":8,\"name\":\"C\"}" << 8;
        QTest::newRow("copied") << "insert 9;copy" << 9;
    }
    void idFollowsTheField()
    {
        QFETCH(QString, steps);
        QFETCH(int, id);

        // Held by pointer so that "clear" and "copy" can replace the whole record.
        auto record = std::make_unique<TableRecord>();
        record->loadRecord(storedRow());
        for (const QString &step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString argument = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("insert "))) {
                record->insert(QStringLiteral("id"), argument.toInt());
            } else if (step == QLatin1String("revert")) {
                record->revert();
            } else if (step == QLatin1String("remove")) {
                record->remove(QStringLiteral("id"));
            } else if (step.startsWith(QLatin1String("merge "))) {
                TableRecord other;
                other.loadRecord(sqlRow({ { "id", 3 }, { "name", "Drugi" } }));
                if (argument.startsWith(QLatin1String("pending")))
                    other.insert(QStringLiteral("id"), argument.section(QLatin1Char(' '), 1).toInt());
                record->mergeMissingValues(&other);
            } else if (step == QLatin1String("detach")) {
                record->dbDetach();
            } else if (step == QLatin1String("load")) {
                record->loadRecord(storedRow());
            } else if (step == QLatin1String("clear")) {
                record = std::make_unique<TableRecord>();
            } else if (step.startsWith(QLatin1String("json "))) {
                record->loadJsonObject(QJsonDocument::fromJson(argument.toUtf8()).object());
            } else if (step == QLatin1String("copy")) {
                // The copy is complete before the assignment destroys the old record it was made
                // from.
                record = std::make_unique<TableRecord>(*record);
            } else {
                // An unknown step fails the test, so a misspelt one cannot pass unnoticed.
                QFAIL(qPrintable(step));
            }
        }
        const QVariant field = record->value(QStringLiteral("id"));
        // An absent or null field counts as 0 here, which is what id() gives for it. Both readings
        // are compared with the expected id, so an id() that lags behind the field would show.
        QCOMPARE(field.isNull() ? 0 : field.toInt(), id);
        QCOMPARE(record->id(), id);
    }

    // An id beyond the range of ids is no id, whichever way it arrives.
    void idOutOfRangeIsNoId_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("id");

        // 2147483647 is the largest 32-bit int. One more must give 0, not wrap round to a negative
        // id, and -3000000000 lies below the smallest, -2147483648.
        QTest::newRow("largest") << QByteArray(R"({"id": 2147483647})") << 2147483647;
        QTest::newRow("past the largest") << QByteArray(R"({"id": 2147483648})") << 0;
        QTest::newRow("far past it") << QByteArray(R"({"id": 88888888888888877})") << 0;
        QTest::newRow("far below") << QByteArray(R"({"id": -3000000000})") << 0;
        QTest::newRow("text") << QByteArray(R"({"id": "12"})") << 12;
        QTest::newRow("no number") << QByteArray(R"({"id": "dvanaest"})") << 0;
    }
    void idOutOfRangeIsNoId()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, id);
        TableRecord record;
        record.loadJsonObject(QJsonDocument::fromJson(json).object());
        QCOMPARE(record.id(), id);
        // Its JSON form read again names the same row.
        TableRecord again;
        again.loadJsonObject(record.toJsonObject());
        QCOMPARE(again.id(), id);
    }

    void loadRecordDiscardsPendingChanges()
    {
        TableRecord record;
        record.insert(QStringLiteral("extra"), 1);
        record.insert(QStringLiteral("name"), QStringLiteral("Kiosk"));
        record.loadRecord(storedRow());
        QVERIFY(!record.isModified());
        // Keys come back in sorted order, not in the row's order of id, name, count, code. The
        // pending "extra" is gone with its key, unlike after revert(), which would keep the key.
        QCOMPARE(record.keys(), QList<QString>({ "code", "count", "id", "name" }));
        QCOMPARE(record.name(), QStringLiteral("Market"));
        QCOMPARE(int(record.dbState()), int(Record::InDatabase));
    }

    void loadJsonObjectMakesPendingChanges()
    {
        TableRecord record;
        const QJsonObject object = QJsonDocument::fromJson(R"({"id": 4, "name": "Kiosk", "note": null})").object();
        record.loadJsonObject(object);
        // A JSON null still makes a field, so "note" counts and the object written back equals the
        // one read.
        QCOMPARE(record.count(), 3);
        QVERIFY(record.isModified());
        QCOMPARE(int(record.dbState()), int(Record::NotInDatabase));
        QCOMPARE(record.id(), 4);
        QCOMPARE(record.toJsonObject(), object);

        // On a loaded record a member equal to the stored value is no change.
        TableRecord loaded;
        loaded.loadRecord(storedRow());
        // The members arrive as JSON numbers yet match the stored ints, so nothing becomes pending
        // and the state is untouched.
        loaded.loadJsonObject(QJsonDocument::fromJson(R"({"id": 1, "count": 5})").object());
        QVERIFY(!loaded.isModified());
        QCOMPARE(int(loaded.dbState()), int(Record::InDatabase));
    }

    void recordsOfTheSameFieldsStayIndependent_data()
    {
        QTest::addColumn<QString>("write");
        // Built on a thread that has ended before the write, as a clone's helper builds them.
        QTest::addColumn<bool>("elsewhere");
        // Each write is tried twice, with the records built on this thread and on one that has
        // ended.
        for (const bool elsewhere : { false, true }) {
            const char *built = elsewhere ? ", built on another thread" : "";
            // The fields are id, name and note: "zadnji" sorts after them all and "kod" between id
            // and name, so the insert happens at the end and in the middle of the key list.
            QTest::addRow("new last key%s", built) << "zadnji" << elsewhere;
            QTest::addRow("new middle key%s", built) << "kod" << elsewhere;
            QTest::addRow("stored key%s", built) << "name" << elsewhere;
            QTest::addRow("removed key%s", built) << "remove" << elsewhere;
            QTest::addRow("loaded from a row%s", built) << "load" << elsewhere;
            QTest::addRow("detached%s", built) << "detach" << elsewhere;
        }
    }
    void recordsOfTheSameFieldsStayIndependent()
    {
        QFETCH(QString, write);
        QFETCH(bool, elsewhere);
        const QJsonObject object = QJsonDocument::fromJson(R"({"id": 4, "name": "Kiosk", "note": null})").object();
        TableRecord first;
        TableRecord second;
        const auto build = [&] {
            first.loadJsonObject(object);
            second.loadJsonObject(object);
        };
        if (elsewhere) {
            std::unique_ptr<QThread> builder(QThread::create(build));
            // The helper writes to the two records by reference, so the test must wait for it to
            // end before touching them; ten seconds is the limit before it fails.
            builder->start();
            QVERIFY(builder->wait(10000));
        } else {
            build();
        }
        if (write == QLatin1String("remove"))
            first.remove(QStringLiteral("note"));
        else if (write == QLatin1String("load"))
            first.loadRecord(storedRow());
        else if (write == QLatin1String("detach"))
            first.dbDetach();
        else
            first.insert(write, QStringLiteral("x"));
        // Reverting is also a write to the first record, and the second must not notice it either.
        first.revert();

        // The other record of the same fields keeps its stored NULLs and its changes.
        QCOMPARE(second.keys(), QList<QString>({ "id", "name", "note" }));
        QVERIFY(second.isModified());
        QCOMPARE(second.value(QStringLiteral("name")), QVariant("Kiosk"));
        second.revert();
        // After a revert each key of the second record has a null under it. The default of 1 tells
        // that apart from a missing key, for which value() would return 1.
        for (const QString &key : second.keys())
            QVERIFY2(second.value(key, 1).isNull(), qPrintable(key));
    }

    void rowsOneAfterAnotherKeepTheirOwnFields_data()
    {
        QTest::addColumn<QStringList>("rows");
        // Rows of one reply usually have the same members; these do not.
        QTest::newRow("same count, other member") << QStringList { R"({"a": 1, "b": 2})", R"({"a": 3, "c": 4})" };
        QTest::newRow("fewer members") << QStringList { R"({"a": 1, "b": 2, "c": 3})", R"({"a": 4, "c": 5})" };
        QTest::newRow("more members") << QStringList { R"({"b": 1})", R"({"a": 2, "b": 3, "c": 4})" };
        // The third row has the first row's members in the other order, after a row with different
        // ones in between.
        QTest::newRow("back to the first")
            << QStringList { R"({"a": 1, "b": 2})", R"({"x": 3, "y": 4})", R"({"b": 5, "a": 6})" };
    }
    void rowsOneAfterAnotherKeepTheirOwnFields()
    {
        QFETCH(QStringList, rows);
        // All records are kept until every row is loaded and are checked afterwards, so a later
        // load that disturbed an earlier record would be found.
        std::vector<std::unique_ptr<TableRecord>> records;
        for (const QString &row : rows) {
            records.push_back(std::make_unique<TableRecord>());
            records.back()->loadJsonObject(QJsonDocument::fromJson(row.toUtf8()).object());
        }
        for (size_t i = 0; i < records.size(); ++i) {
            const QJsonObject object = QJsonDocument::fromJson(rows.at(int(i)).toUtf8()).object();
            QCOMPARE(records.at(i)->keys(), object.keys());
            QCOMPARE(records.at(i)->toJsonObject(), object);
        }
    }

    void loadRecordTakesEachRowsColumns_data()
    {
        // The record under test loads the second row, after another record loaded the first.
        // Expected values follow the sorted keys: for id 2 and code 7 the list is "7", "2", since
        // "code" sorts before "id".
        QTest::addColumn<Inserts>("first");
        QTest::addColumn<Inserts>("second");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same columns") << Inserts { { "id", 1 }, { "name", "a" } }
                                      << Inserts { { "id", 2 }, { "name", "b" } } << QStringList { "2", "b" };
        QTest::newRow("other column, same count")
            << Inserts { { "id", 1 }, { "name", "a" } } << Inserts { { "id", 2 }, { "code", "7" } }
            << QStringList { "7", "2" };
        QTest::newRow("columns in another order")
            << Inserts { { "name", "a" }, { "id", 1 } } << Inserts { { "id", 2 }, { "name", "b" } }
            << QStringList { "2", "b" };
        // A name given twice (a join) keeps the later column.
        QTest::newRow("name twice") << Inserts { { "id", 1 } }
                                    << Inserts { { "name", "first" }, { "id", 3 }, { "name", "second" } }
                                    << QStringList { "3", "second" };
    }
    void loadRecordTakesEachRowsColumns()
    {
        QFETCH(Inserts, first);
        QFETCH(Inserts, second);
        QFETCH(QStringList, expected);
        TableRecord before;
        before.loadRecord(sqlRow(first));
        TableRecord record;
        record.loadRecord(sqlRow(second));
        QStringList values;
        for (const QString &key : record.keys())
            values.append(record.value(key).toString());
        QCOMPARE(values, expected);
        QCOMPARE(record.id(), record.value(QStringLiteral("id")).toInt());
        // The row loaded before keeps its own.
        QCOMPARE(before.count(), first.size());
        QCOMPARE(before.value(QStringLiteral("id")).toInt(), 1);
    }

    void loadJsonObjectInAnyKeyOrder_data()
    {
        QTest::addColumn<Inserts>("before");
        QTest::addColumn<int>("state");
        QTest::newRow("empty new record") << Inserts {} << 0;
        QTest::newRow("empty stored record") << Inserts {} << 1;
        QTest::newRow("after a later key") << Inserts { { "zadnji", 1 } } << 0;
        QTest::newRow("after an earlier key") << Inserts { { "a", 1 } } << 0;
        QTest::newRow("same key held") << Inserts { { "name", "Kiosk" } } << 0;
    }
    void loadJsonObjectInAnyKeyOrder()
    {
        QFETCH(Inserts, before);
        QFETCH(int, state);
        QJsonObject object;
        object.insert(QStringLiteral("name"), QStringLiteral("Kiosk"));
        object.insert(QStringLiteral("id"), 4);
        object.insert(QStringLiteral("note"), QJsonValue::Null);

        TableRecord record;
        // The state is set by hand on a record without fields, which gives the case of a stored
        // record with nothing loaded.
        record.setDBState(Record::DBState(state));
        TableRecord expected;
        expected.setDBState(Record::DBState(state));
        for (const auto &change : before) {
            record.insert(change.first, change.second);
            expected.insert(change.first, change.second);
        }
        record.loadJsonObject(object);
        // As member by member through insert.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            expected.insert(it.key(), it.value().toVariant());
        QCOMPARE(record.keys(), expected.keys());
        QCOMPARE(record.toJsonObject(), expected.toJsonObject());
        QCOMPARE(record.isModified(), expected.isModified());
        QCOMPARE(int(record.dbState()), int(expected.dbState()));
        // On a stored record the first new key turns the state into "field added"; a record not in
        // the database stays at 0 whatever is added.
        QCOMPARE(int(record.dbState()), state == Record::InDatabase ? int(Record::InDatabaseFieldAdded) : state);
        // The type of a null is compared too, as equal JSON would not show a difference between
        // two kinds of null.
        QCOMPARE(record.value(QStringLiteral("note")).userType(), expected.value(QStringLiteral("note")).userType());
        record.revert();
        expected.revert();
        QCOMPARE(record.toJsonObject(), expected.toJsonObject());
    }

    void toJsonObject_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QJsonValue>("json");

        QTest::newRow("bool") << QVariant(true) << QJsonValue(true);
        QTest::newRow("int") << QVariant(42) << QJsonValue(42);
        // JSON holds numbers as doubles; 2 to the power 40 fits exactly, so nothing is lost.
        QTest::newRow("64-bit") << QVariant(qlonglong(1) << 40) << QJsonValue(double(qlonglong(1) << 40));
        QTest::newRow("double") << QVariant(2.5) << QJsonValue(2.5);
        QTest::newRow("text") << QVariant("Ana") << QJsonValue("Ana");
        // An empty text stays an empty text, while the null text further down becomes a JSON null.
        // The same pair is checked for bytes.
        QTest::newRow("empty text") << QVariant(QString("")) << QJsonValue("");
        QTest::newRow("NULL int") << QVariant(QVariant::Int) << QJsonValue(QJsonValue::Null);
        QTest::newRow("NULL double") << QVariant(QVariant::Double) << QJsonValue(QJsonValue::Null);
        QTest::newRow("NULL text") << QVariant(QVariant::String) << QJsonValue(QJsonValue::Null);
        QTest::newRow("never set") << QVariant() << QJsonValue(QJsonValue::Null);
        // Milliseconds are dropped: 07:08:09.123 is written as 07:08:09.
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)))
                                   << QJsonValue("2024-05-06T07:08:09");
        QTest::newRow("NULL date-time") << QVariant(QVariant::DateTime) << QJsonValue(QJsonValue::Null);
        QTest::newRow("date") << QVariant(QDate(2024, 5, 6)) << QJsonValue("2024-05-06");
        // Bytes are read as UTF-8 text, so the two-byte first letter survives.
        QTest::newRow("bytes of a binary-collated text") << QVariant(QByteArray("Žabljak")) << QJsonValue("Žabljak");
        QTest::newRow("empty bytes") << QVariant(QByteArray("")) << QJsonValue("");
        QTest::newRow("NULL bytes") << QVariant(QVariant::ByteArray) << QJsonValue(QJsonValue::Null);
        QTest::newRow("list") << QVariant(QVariantList { 1, "a" }) << QJsonValue(QJsonArray { 1, "a" });
    }
    void toJsonObject()
    {
        QFETCH(QVariant, value);
        QFETCH(QJsonValue, json);

        TableRecord stored;
        // The value goes through twice, once as a stored field and once as a pending one, and both
        // must give the same JSON.
        stored.loadRecord(sqlRow({ { "id", 1 }, { "field", value } }));
        QCOMPARE(stored.toJsonObject().value(QStringLiteral("field")), json);
        TableRecord pending;
        pending.insert(QStringLiteral("field"), value);
        QCOMPARE(pending.toJsonObject().value(QStringLiteral("field")), json);
    }

    void mergeMissingValuesCopiesOnlyMissingFields()
    {
        TableRecord receiver;
        receiver.loadRecord(sqlRow({ { "id", 3 }, { "name", "Novi" } }));
        TableRecord other;
        other.loadRecord(sqlRow({ { "id", 3 }, { "name", "Stari" }, { "code", "C1" }, { "address", "Ulica 1" } }));
        // A pending name in the other record must not reach the receiver, which has a name
        // already. The pending address does, as the receiver has none, and it brings the stored
        // "Ulica 1" along beneath it.
        other.insert(QStringLiteral("name"), QStringLiteral("Promijenjen"));
        other.insert(QStringLiteral("address"), QStringLiteral("Ulica 2"));

        receiver.mergeMissingValues(&other);
        QCOMPARE(receiver.name(), QStringLiteral("Novi"));
        QCOMPARE(receiver.value(QStringLiteral("code")), QVariant("C1"));
        QCOMPARE(receiver.value(QStringLiteral("address")), QVariant("Ulica 2"));
        // Two own fields plus code and address. The state stays "in the database" although keys
        // were added, unlike with addMissingFields().
        QCOMPARE(receiver.count(), 4);
        QCOMPARE(int(receiver.dbState()), int(Record::InDatabase));
        // The pending address came along; reverting shows the copied stored value under it.
        QVERIFY(receiver.isModified());
        receiver.revert();
        QCOMPARE(receiver.value(QStringLiteral("address")), QVariant("Ulica 1"));
        // A null pointer is accepted and changes nothing.
        receiver.mergeMissingValues(nullptr);
        QCOMPARE(receiver.count(), 4);
    }

    void addMissingFieldsMakesPendingChanges()
    {
        TableRecord receiver;
        receiver.loadRecord(sqlRow({ { "id", 3 }, { "name", "Novi" } }));
        TableRecord other;
        other.loadRecord(sqlRow({ { "id", 3 }, { "name", "Stari" }, { "code", "C1" } }));
        other.insert(QStringLiteral("code"), QStringLiteral("C2"));

        // Fields are added here as pending changes with their current value, so code arrives as
        // "C2". The stored "C1" is not copied, which is why reverting leaves the key without a
        // valid value, and the state is "field added".
        receiver.addMissingFields(&other);
        QCOMPARE(receiver.name(), QStringLiteral("Novi"));
        QCOMPARE(receiver.value(QStringLiteral("code")), QVariant("C2"));
        QVERIFY(receiver.isModified());
        QCOMPARE(int(receiver.dbState()), int(Record::InDatabaseFieldAdded));
        receiver.revert();
        QVERIFY(!receiver.value(QStringLiteral("code")).isValid());
    }

    void jsonProperty_data()
    {
        QTest::addColumn<QVariant>("property");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("warnings");

        const QVariant object(QStringLiteral(R"({"boja": "crvena", "broj": 3})"));
        QTest::newRow("member") << object << "boja" << QVariant("crvena") << 0;
        // Numbers in the property text come out as doubles, 3 as 3.0.
        QTest::newRow("number member") << object << "broj" << QVariant(3.0) << 0;
        QTest::newRow("missing member") << object << "nema" << QVariant("d") << 0;
        QTest::newRow("no property field") << QVariant() << "boja" << QVariant("d") << 0;
        // A text that does not parse gives the default each time. The two warnings are the total
        // over both calls made by the test.
        QTest::newRow("not JSON") << QVariant("{boja: crvena") << "boja" << QVariant("d") << 2;
    }
    void jsonProperty()
    {
        QFETCH(QVariant, property);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        QFETCH(int, warnings);

        TableRecord record(QStringLiteral("item"));
        // An invalid value in the row means the field is not inserted at all, which is the case of
        // a record without a property.
        if (property.isValid())
            record.insert(QStringLiteral("property"), property);
        LogCapture log;
        QCOMPARE(record.jsonProperty(key, QStringLiteral("d")), expected);
        QCOMPARE(record.jsonProperty(key, QStringLiteral("d")), expected);
        QCOMPARE(log.count(QStringLiteral("\"item\" property yije JSON"), QtWarningMsg), warnings);
    }

    // Keys beyond the 16-bit range among others (a text the fuzzer made): Qt's own lookup misses some of them,
    // the record finds every member.
    void jsonPropertyFindsEveryMember()
    {
        const QString text = QString::fromUtf8(QByteArray::fromBase64(
            "eyJccHJpbnTz8/Pz8zFuZW0iOiJheCIsIiI6IiIsIvPz/5iYmJiYIjpudWxsLCJkZWZhdfPz8zFuZW0iOiJheCIsIiI6IiIsIvPz85iY"
            "mJiYmJiYmJiYmJiYmJhccHJpbnTz8/Pz8zFuZW0iOiJheCIsIiI6IiIsIvPz/5iYmJiYIjpudWxsLCJkZWZhdfPz8zFuZW0iOiJheCIs"
            "IiI6IiIsIvPz85iYmJiYmJiYmJiYmJiYmJiYmJiYdZiYmJh1MDAwMW5lbWEiOiJ4IiwiYSI6InkifQ=="));
        TableRecord record(QStringLiteral("item"));
        record.insert(QStringLiteral("property"), text);
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        // More than one member must have been parsed, or the loop below would check little or
        // nothing.
        QVERIFY(object.size() > 1);
        // Expected values are read by walking the object, because a lookup by key in the same
        // object may miss members.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            QCOMPARE(record.jsonProperty(it.key(), QStringLiteral("d")), it.value().toVariant());
    }

    void jsonPropertyIsParsedOnce()
    {
        TableRecord record;
        record.insert(QStringLiteral("property"), QStringLiteral(R"({"boja": "crvena"})"));
        QCOMPARE(record.jsonProperty(QStringLiteral("boja")), QVariant("crvena"));
        // The first call keeps the parsed object, so a property text changed afterwards is not
        // seen: the answer stays "crvena" on this record.
        record.insert(QStringLiteral("property"), QStringLiteral(R"({"boja": "plava"})"));
        QCOMPARE(record.jsonProperty(QStringLiteral("boja")), QVariant("crvena"));
    }

    void copyIsIndependent()
    {
        // Just its address is used, to stand for an observer.
        int holder = 0;
        TableRecord source(QStringLiteral("subject"));
        source.loadRecord(storedRow());
        source.insert(QStringLiteral("name"), QStringLiteral("Kiosk"));
        source.registerObserver(&holder);

        // A copy takes over the table name, the stored and pending values, the state and the
        // observers. Afterwards each side has its own: adding a key or removing the observer on
        // the copy leaves the source as it was.
        TableRecord copy(source);
        QVERIFY(copy.isObserver(&holder));
        QCOMPARE(copy.tableName(), QStringLiteral("subject"));
        QCOMPARE(copy.toJsonObject(), source.toJsonObject());
        QVERIFY(copy.isModified());
        QCOMPARE(int(copy.dbState()), int(Record::InDatabase));

        copy.insert(QStringLiteral("name"), QStringLiteral("Pijaca"));
        copy.insert(QStringLiteral("extra"), 1);
        copy.unregisterObserver(&holder);
        QCOMPARE(source.name(), QStringLiteral("Kiosk"));
        QVERIFY(!source.contains(QStringLiteral("extra")));
        QCOMPARE(int(source.dbState()), int(Record::InDatabase));
        QVERIFY(source.isObserver(&holder));

        TableRecord assigned;
        assigned = source;
        QCOMPARE(assigned.toJsonObject(), source.toJsonObject());
        QCOMPARE(assigned.observerCount(), 1);
    }

    void debugForm_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "name" << QVariant("Ana") << R"({"id":1,"name":"Ana"})";
        // The log shows the length in place of the secret: 32 characters become "<32 znakova>". A
        // null secret is shown as null, which tells it from one that is set.
        QTest::newRow("secret masked") << "password_hash" << QVariant("5f933566e6a228758725650790720349")
                                       << R"({"id":1,"password_hash":"<32 znakova>"})";
        QTest::newRow("NULL secret") << "password_hash" << QVariant() << R"({"id":1,"password_hash":null})";
    }
    void debugForm()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);

        TableRecord record(QStringLiteral("user"));
        record.setId(1);
        record.insert(key, value);
        QString text;
        // The temporary QDebug writes to the text and finishes at the end of the statement. It
        // leaves a trailing space, hence the trimming before the comparison.
        QDebug(&text) << record;
        QCOMPARE(text.trimmed(), expected);
        // The JSON form itself is not masked.
        QCOMPARE(record.toJsonObject().value(key), Record::jsonValue(value));
    }

    // The log form of every value a row holds: a pending change shows over the stored value.
    void debugFormOfStoredAndPendingValues_data()
    {
        QTest::addColumn<Inserts>("stored");
        QTest::addColumn<Inserts>("changes");
        QTest::addColumn<QString>("expected");

        const Inserts row
            = { { "id", 1 }, { "name", "Market" }, { "count", 5 }, { "code", QVariant(QVariant::String) } };
        QTest::newRow("stored only") << row << Inserts() << R"({"code":null,"count":5,"id":1,"name":"Market"})";
        QTest::newRow("changes over stored") << row << Inserts({ { "name", "Kiosk" }, { "code", "K1" } })
                                             << R"({"code":"K1","count":5,"id":1,"name":"Kiosk"})";
        // Stored and pending keys are merged into one sorted list: "aaa" comes before "code",
        // "col" falls between "code" and "count", and "zzz" ends it.
        QTest::newRow("new keys first, between, last")
            << row << Inserts({ { "aaa", 1.5 }, { "col", true }, { "zzz", false } })
            << R"({"aaa":1.5,"code":null,"col":true,"count":5,"id":1,"name":"Market","zzz":false})";
        QTest::newRow("only new keys") << Inserts() << Inserts({ { "b", 2 }, { "a", "x" } }) << R"({"a":"x","b":2})";
        QTest::newRow("change to NULL") << row
                                        << Inserts({ { "name", QVariant() }, { "count", QVariant(QVariant::Int) } })
                                        << R"({"code":null,"count":null,"id":1,"name":null})";
        // Both layers are masked, and a number is masked by the length of its text: 77 gives 2.
        // The pending "abcdef" hides the null stored under apiKey.
        QTest::newRow("secrets stored and pending")
            << Inserts(
                   { { "id", 2 }, { "pin", "1234" }, { "apiKey", QVariant(QVariant::String) }, { "pin_hint", "x" } })
            << Inserts({ { "apiKey", "abcdef" }, { "dbPassword", 77 } })
            << R"({"apiKey":"<6 znakova>","dbPassword":"<2 znakova>","id":2,"pin":"<4 znakova>","pin_hint":"<1 znakova>"})";
        QTest::newRow("secret changed to NULL")
            << Inserts({ { "token", "t0k" } }) << Inserts({ { "token", QVariant() } }) << R"({"token":null})";
        // Control characters with a short escape use it, and the others are written as a code of
        // four hex digits. Quotes in a key are escaped as well, and letters outside ASCII stay as
        // they are.
        QTest::newRow("texts to escape") << Inserts({ { "a", "plain" }, { "b", "\"quoted\" \\ end" } })
                                         << Inserts({ { "c", "line\nnext\ttab\r\b\f" },
                                                      { "d", QString(QChar(1)) + "x" + QChar(0x1f) },
                                                      { "e", QString::fromUtf8("šđčćž €") },
                                                      { "f", "" },
                                                      { "k\"ey", "v" } })
                                         << QString::fromUtf8(
                                                "{\"a\":\"plain\",\"b\":\"\\\"quoted\\\" \\\\ end\","
                                                "\"c\":\"line\\nnext\\ttab\\r\\b\\f\",\"d\":\"\\u0001x\\u001f\","
                                                "\"e\":\"šđčćž €\",\"f\":\"\",\"k\\\"ey\":\"v\"}");
        QTest::newRow("bytes") << Inserts({ { "b", QByteArray("a\"b") } }) << Inserts({ { "c", QByteArray() } })
                               << "{\"b\":\"a\\\"b\",\"c\":null}";
        // Doubles are written with as many digits as needed to read the same value back, so 0.1 +
        // 0.2 shows its last digit. 0.0001 is written plainly and 1e-5 takes an exponent; 1e15 is
        // written out and 2.5e20 is not. Infinity has no JSON form and becomes null, and negative
        // zero prints as 0.
        QTest::newRow("doubles")
            << Inserts({ { "a", 19.99 }, { "b", 0.1 + 0.2 }, { "c", 3.0 }, { "d", -0.0 }, { "e", -1234.5 } })
            << Inserts({ { "f", 1e15 },
                         { "g", 999999999999999.9 },
                         { "h", 1e-4 },
                         { "i", 1e-5 },
                         { "j", 2.5e20 },
                         { "k", qInf() },
                         { "l", -2e19 },
                         { "m", 0.00012 } })
            << R"({"a":19.99,"b":0.30000000000000004,"c":3,"d":0,"e":-1234.5,"f":1000000000000000,)"
               R"("g":999999999999999.9,"h":0.0001,"i":1e-05,"j":2.5e+20,"k":null,"l":-2e+19,"m":0.00012})";
        // Whole values carry no decimal point, and a value just below 1 must not be rounded up to
        // it.
        QTest::newRow("whole doubles")
            << Inserts({ { "a", -3.0 }, { "b", 1e14 }, { "c", 123456789012345.0 } })
            << Inserts({ { "d", 0.9999999999999999 }, { "e", -1.0 } })
            << R"({"a":-3,"b":100000000000000,"c":123456789012345,"d":0.9999999999999999,"e":-1})";
        // Integers come out as the double nearest to them. Up to 2 to the power 53,
        // 9007199254740992, they are exact; one more prints as the same number, and the ends of
        // the 64-bit range end in zeros.
        QTest::newRow("integers")
            << Inserts({ { "a", qlonglong(1217000000001) }, { "b", qlonglong(-9007199254740992) } })
            << Inserts({ { "c", qlonglong(9007199254740993) },
                         { "d", qulonglong(9007199254740992) },
                         { "e", std::numeric_limits<qlonglong>::min() },
                         { "f", std::numeric_limits<qulonglong>::max() },
                         { "g", -7 },
                         { "h", 4000000000u } })
            << R"({"a":1217000000001,"b":-9007199254740992,"c":9007199254740992,"d":9007199254740992,)"
               R"("e":-9223372036854776000,"f":18446744073709552000,"g":-7,"h":4000000000})";
        // A date-time has no fraction of a second, while a time alone is written with
        // milliseconds.
        QTest::newRow("dates") << Inserts({ { "a", QDateTime(QDate(2021, 3, 15), QTime(10, 20, 30)) } })
                               << Inserts({ { "b", QDate(2021, 12, 31) }, { "c", QTime(8, 5) } })
                               << R"({"a":"2021-03-15T10:20:30","b":"2021-12-31","c":"08:05:00.000"})";
    }
    void debugFormOfStoredAndPendingValues()
    {
        QFETCH(Inserts, stored);
        QFETCH(Inserts, changes);
        QFETCH(QString, expected);

        TableRecord record(QStringLiteral("user"));
        // With no stored values no row is loaded, so the record stays a new one that holds pending
        // changes alone.
        if (!stored.isEmpty())
            record.loadRecord(sqlRow(stored));
        for (const auto &change : changes)
            record.insert(change.first, change.second);
        QString text;
        QDebug(&text) << record;
        QCOMPARE(text.trimmed(), expected);
    }
};

QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"
