/*
 * Tests a store of rows (object id, name, value) that takes them in any id order and groups them,
 * so that one object's rows can be walked as a single run. Rows enter by append() or by read()
 * from a query, finish() ends the loading, and only then are ids looked up with firstOf(). One
 * test checks the grouping over a table of cases, the other reads from an in-memory SQLite table
 * and ends with clear().
 */
#include "registry/propertyrows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using RowList = QList<QPair<int, QString>>;
// The alias keeps the comma of the pair out of the macro call, where it would split the type into
// two arguments.
Q_DECLARE_METATYPE(RowList)

// The names of the object's rows, as a configuration run walks them.
static QStringList namesOf(const PropertyRows &rows, int objectId)
{
    QStringList names;
    // The walk stops at the first row of another id, so it finds all names only if the object's
    // rows lie side by side. The size is checked before at(), which covers an id whose firstOf()
    // is past the last row.
    for (std::size_t at = rows.firstOf(objectId); at < rows.size() && rows.at(at).objectId == objectId; ++at)
        names << rows.at(at).name;
    return names;
}

class TestPropertyRows : public QObject
{
    Q_OBJECT

private slots:
    void groupedByObject_data()
    {
        QTest::addColumn<RowList>("read");
        QTest::addColumn<int>("objectId");
        QTest::addColumn<QStringList>("names");
        // Ids 1 and 2 alternate here: grouping must give b, d for object 1 and a, c for object 2,
        // each in the order read.
        const RowList mixed { { 2, "a" }, { 1, "b" }, { 2, "c" }, { 1, "d" }, { 3, "e" } };
        QTest::newRow("first object, read order kept") << mixed << 1 << QStringList { "b", "d" };
        QTest::newRow("object between others") << mixed << 2 << QStringList { "a", "c" };
        QTest::newRow("last object") << mixed << 3 << QStringList { "e" };
        QTest::newRow("id before every row") << mixed << 0 << QStringList();
        // Looking up 2 between 1 and 4 must not hand out the rows of a neighbour.
        QTest::newRow("id between rows") << RowList { { 1, "a" }, { 4, "b" } } << 2 << QStringList();
        QTest::newRow("id after every row") << mixed << 9 << QStringList();
        QTest::newRow("already grouped") << RowList { { 1, "a" }, { 1, "b" }, { 5, "c" } } << 1
                                         << QStringList { "a", "b" };
        QTest::newRow("no rows") << RowList() << 1 << QStringList();
    }

    void groupedByObject()
    {
        QFETCH(RowList, read);
        QFETCH(int, objectId);
        QFETCH(QStringList, names);
        PropertyRows rows;
        for (const auto &row : read)
            rows.append(row.first, row.second, QVariant());
        // Appending alone does not count as loaded. finish() does, even in the case without rows.
        QVERIFY(!rows.loaded());
        rows.finish();
        QVERIFY(rows.loaded());
        QCOMPARE(namesOf(rows, objectId), names);
    }

    void readFromAQuery()
    {
        {
            // The handle and the query live in this inner block so that they are gone before
            // removeDatabase(), which warns about a connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("propertyrows"));
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE object_property (id INTEGER PRIMARY KEY, object_id INT, "
                                              "name TEXT, value TEXT)")));
            // The row of object 3 sits between the two of object 7, so the order of the query does
            // not group them by itself.
            QVERIFY(query.exec(QStringLiteral("INSERT INTO object_property VALUES (1, 7, 'count', '5'), "
                                              "(2, 3, '', 'start()'), (3, 7, 'label', NULL)")));
            QVERIFY(query.exec(QStringLiteral("SELECT object_id, name, value FROM object_property ORDER BY id")));
            PropertyRows rows;
            rows.read(query);
            rows.finish();
            QCOMPARE(namesOf(rows, 7), (QStringList { "count", "label" }));
            const std::size_t first = rows.firstOf(7);
            QCOMPARE(rows.at(first).value.toString(), QStringLiteral("5"));
            // A null value stays null: it is handed on as the database gave it.
            QVERIFY(rows.at(first + 1).value.isNull());
            QCOMPARE(rows.at(rows.firstOf(3)).value.toString(), QStringLiteral("start()"));

            // Clearing takes back the loaded state too, so a cleared store differs from one that
            // was loaded and found empty.
            rows.clear();
            QVERIFY(!rows.loaded());
            QCOMPARE(rows.size(), std::size_t(0));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("propertyrows"));
    }
};

QTEST_GUILESS_MAIN(TestPropertyRows)
#include "tst_propertyrows.moc"
