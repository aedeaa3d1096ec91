/*
 * Checks SqlWhere, a condition tree that renders to SQL text with ? markers and hands over the
 * values to bind in a separate call. The render and algebra tests compare text, values and flags
 * without running the condition, on connections that are never opened. The select tests put the
 * same kind of condition into a real query on each driver and compare the ids found in the probe
 * table that use() creates. A caller asks for sql() with the connection it will run on, prepares
 * the query and then calls bindValues(), so markers and values have to keep the same order.
 */
#include "database/baza.h"
#include "database/sqlquery.h"
#include "database/sqlwhere.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>

#include <memory>

// Lets a SqlWhere travel in a QVariant, which addColumn() and QFETCH need. It has to stand at
// global scope, ahead of the first use.
Q_DECLARE_METATYPE(SqlWhere)

namespace {

// Takes the values by position, so the list has the order in which they were bound, the order the
// markers must share.
QVariantList bound(const QSqlQuery &query)
{
    QVariantList values;
    for (int i = 0; i < query.boundValues().size(); ++i)
        values.append(query.boundValue(i));
    return values;
}

SqlWhere eq(const QString &field, const QVariant &value)
{
    return SqlWhere(field, SqlWhere::Equal, value);
}

} // namespace

class TestSqlWhere : public QObject
{
    Q_OBJECT

private:
    // Kept from one data row to the next and rebuilt when the driver changes, so the probe rows
    // are inserted once for a run of rows on the same driver. Tests that use it must not change
    // those rows.
    std::unique_ptr<TestDatabase> m_database;

    // One database per driver for the whole test, with the probe rows in it.
    bool use(const QString &driver)
    {
        if (m_database && m_database->driver() == driver)
            return true;
        // The old database has to go first: make_unique() alone would build the new one while the
        // old one still exists, as the assignment destroys the old object last.
        m_database.reset();
        m_database = std::make_unique<TestDatabase>(driver);
        if (!m_database->open())
            return false;
        SqlQuery setup(Baza::instance()->threadConnection());
        // The chain stops at the first statement that fails, and the caller's QVERIFY reports it.
        // Row 3 holds both LIKE wildcards as plain text, and row 4 has a NULL y and shares x = 1
        // with row 1; the expected ids in select_data() rest on this.
        return setup.exec(QStringLiteral("CREATE TABLE probe (id INTEGER, name VARCHAR(40), x INTEGER, y INTEGER)"))
            && setup.exec(QStringLiteral("INSERT INTO probe VALUES (1, 'Kasa', 1, 10), (2, 'Kapija', 2, 20), "
                                         "(3, '50%_off', 3, 30), (4, 'Karta', 1, NULL)"));
    }

    QSqlDatabase connection(const QString &driver)
    {
        // Rendering needs only the driver's name; nothing is opened.
        const QString name = QStringLiteral("render-") + driver;
        // Adding a name that already exists would replace that connection, so later calls fetch
        // the first one. The false keeps database() from opening it.
        return QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                            : QSqlDatabase::addDatabase(driver, name);
    }

private slots:
    void initTestCase()
    {
        Baza::instance();
        // The render rows bind on this one connection whichever driver their text is for; binding
        // by position does not depend on the driver that rendered the text.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("binder"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
    }
    void cleanupTestCase() { m_database.reset(); }

    void render_data()
    {
        QTest::addColumn<SqlWhere>("where");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("values");

        const QString my = QStringLiteral("QMYSQL");
        const QString lite = QStringLiteral("QSQLITE");
        // Used for both drivers below, to show that the driver changes the LIKE part and nothing
        // else in the text.
        const SqlWhere example = SqlWhere(QStringLiteral("name"), SqlWhere::BeginsWith, QStringLiteral("Ka"))
            && !(eq(QStringLiteral("x"), 1) || SqlWhere(QStringLiteral("y"), SqlWhere::Greater, 2));

        // A default condition matches all rows and renders as a null string, which tells the
        // caller to leave the clause out. Its negation has to be real text, 1 = 0, because an
        // empty one would select everything.
        QTest::newRow("all") << SqlWhere() << my << QString() << QVariantList();
        QTest::newRow("none") << !SqlWhere() << my << "1 = 0" << QVariantList();
        QTest::newRow("none negated is all") << !!SqlWhere() << lite << QString() << QVariantList();
        QTest::newRow("equal") << eq("x", 5) << my << "x = ?" << QVariantList { 5 };
        QTest::newRow("not equal") << SqlWhere("x", SqlWhere::NotEqual, 5) << my << "x != ?" << QVariantList { 5 };
        QTest::newRow("greater") << SqlWhere("x", SqlWhere::Greater, 5) << my << "x > ?" << QVariantList { 5 };
        QTest::newRow("less") << SqlWhere("x", SqlWhere::Less, 5) << my << "x < ?" << QVariantList { 5 };
        QTest::newRow("greater or equal")
            << SqlWhere("x", SqlWhere::GreaterOrEqual, 5) << my << "x >= ?" << QVariantList { 5 };
        QTest::newRow("less or equal") << SqlWhere("x", SqlWhere::LessOrEqual, 5) << my << "x <= ?"
                                       << QVariantList { 5 };
        QTest::newRow("qualified column") << eq("document.id", 7) << my << "document.id = ?" << QVariantList { 7 };
        // A comparison is negated by turning its operator round: = becomes !=, > becomes <= and <
        // becomes >=. The bound value stays the same.
        QTest::newRow("negated equal") << !eq("x", 5) << my << "x != ?" << QVariantList { 5 };
        QTest::newRow("negated greater") << !SqlWhere("price", SqlWhere::Greater, 9) << my << "price <= ?"
                                         << QVariantList { 9 };
        QTest::newRow("negated less") << !SqlWhere("price", SqlWhere::Less, 9) << my << "price >= ?"
                                      << QVariantList { 9 };
        // The negated OR group keeps its NOT and its own parentheses inside the AND. The values
        // follow the markers from left to right: Ka%, 1, 2.
        QTest::newRow("example on mysql")
            << example << my << "name LIKE ? AND (NOT (x = ? OR y > ?))" << QVariantList { "Ka%", 1, 2 };
        // A backslash escapes in a MySQL LIKE by default, while SQLite has no default escape
        // character and needs the ESCAPE clause. The C++ text '\\' is one backslash in the SQL.
        QTest::newRow("example on sqlite")
            << example << lite << "name LIKE ? ESCAPE '\\' AND (NOT (x = ? OR y > ?))" << QVariantList { "Ka%", 1, 2 };
        // The inner group stays a child and gets parentheses, although a flat AND would mean the
        // same; the outermost group gets none.
        QTest::newRow("groups not flattened") << ((eq("x", 1) && eq("y", 2)) && eq("name", "a")) << my
                                              << "(x = ? AND y = ?) AND name = ?" << QVariantList { 1, 2, "a" };
        QTest::newRow("or") << (eq("x", 1) || eq("y", 2)) << my << "x = ? OR y = ?" << QVariantList { 1, 2 };
        // Wildcards in the searched text get a backslash and the closing % is added after that:
        // 50%_off becomes 50\%\_off%.
        QTest::newRow("begins with escapes") << SqlWhere("name", SqlWhere::BeginsWith, "50%_off") << my << "name LIKE ?"
                                             << QVariantList { "50\\%\\_off%" };
        QTest::newRow("ends with") << SqlWhere("name", SqlWhere::EndsWith, "ka") << lite << "name LIKE ? ESCAPE '\\'"
                                   << QVariantList { "%ka" };
        // LIKE, IN and IS NULL take their negation as a word in the text, as they have no opposite
        // operator to switch to.
        QTest::newRow("contains negated")
            << !SqlWhere("name", SqlWhere::Contains, "ka") << my << "name NOT LIKE ?" << QVariantList { "%ka%" };
        // One marker per element, so the number of markers follows the length of the list.
        QTest::newRow("in") << SqlWhere("x", SqlWhere::In, QVariantList { 1, 2, 3 }) << my << "x IN (?, ?, ?)"
                            << QVariantList { 1, 2, 3 };
        QTest::newRow("in of texts") << SqlWhere("name", SqlWhere::In, QStringList { "a", "b" }) << my
                                     << "name IN (?, ?)" << QVariantList { "a", "b" };
        QTest::newRow("not in") << !SqlWhere("x", SqlWhere::In, QVariantList { 1, 2 }) << my << "x NOT IN (?, ?)"
                                << QVariantList { 1, 2 };
        // The empty list is rendered as it is, with nothing bound. Whether such a statement runs
        // depends on the driver, which emptyInOnEachDriver() checks.
        QTest::newRow("empty in") << SqlWhere("x", SqlWhere::In, QVariantList()) << my << "x IN ()" << QVariantList();
        // The value is a switch here: true asks for IS NULL, false for IS NOT NULL. It is not
        // bound, so it must not show up among the values.
        QTest::newRow("is null") << SqlWhere("x", SqlWhere::IsNull, true) << my << "x IS NULL" << QVariantList();
        QTest::newRow("is not null") << SqlWhere("x", SqlWhere::IsNull, false) << my << "x IS NOT NULL"
                                     << QVariantList();
        QTest::newRow("negated is null") << !SqlWhere("x", SqlWhere::IsNull, true) << my << "x IS NOT NULL"
                                         << QVariantList();
        QTest::newRow("unknown operation")
            << SqlWhere("x", SqlWhere::Operation(12), 4) << my << QString() << QVariantList { 4 };
        // A column name goes into the text itself and cannot be bound, so one that does not look
        // like a name turns the condition into 1 = 0. Its value is left out as well, or the values
        // would outnumber the markers.
        QTest::newRow("refused column") << eq("a; DROP", 1) << my << "1 = 0" << QVariantList();
        // The refused part alone becomes false and the rest of the group keeps its marker. The
        // values are therefore just 1, without the 2 of the refused list.
        QTest::newRow("refused column inside a group")
            << (eq("x", 1) && SqlWhere("x) OR (1", SqlWhere::In, QVariantList { 2 })) << my << "x = ? AND 1 = 0"
            << QVariantList { 1 };
        QTest::newRow("refused empty column") << eq(QString(), 1) << my << "1 = 0" << QVariantList();
    }
    void render()
    {
        QFETCH(SqlWhere, where);
        QFETCH(QString, driver);
        QFETCH(QString, text);
        QFETCH(QVariantList, values);

        QCOMPARE(where.sql(connection(driver)), text);
        // A null and an empty QString compare as equal, so the line above cannot tell them apart.
        QCOMPARE(where.sql(connection(driver)).isNull(), text.isNull());
        SqlQuery query(QSqlDatabase::database(QStringLiteral("binder")));
        // Preparing clears bound values, so it has to come before bindValues(). The statement has
        // no markers and is not run; the query just holds the values to be read back.
        QVERIFY(query.prepare(QStringLiteral("SELECT 1")));
        where.bindValues(query);
        QCOMPARE(bound(query), values);
    }

    void refusedNameIsLogged()
    {
        LogCapture log;
        eq(QStringLiteral("a; DROP"), 1).sql(connection(QStringLiteral("QSQLITE")));
        QVERIFY(log.contains(QStringLiteral("a; DROP"), QtCriticalMsg));
        // Emptied so that the count below covers the second condition alone. There the same text
        // is a value, which is bound and has no reason to be refused or logged.
        log.clear();
        eq(QStringLiteral("name"), QStringLiteral("a; DROP")).sql(connection(QStringLiteral("QSQLITE")));
        QCOMPARE(log.count(QStringLiteral("DROP")), 0);
    }

    void algebra_data()
    {
        QTest::addColumn<SqlWhere>("result");
        QTest::addColumn<SqlWhere>("expected");

        const SqlWhere c = eq("x", 1);
        const SqlWhere all;
        const SqlWhere none = !all;
        // All rows is neutral for AND and swallows OR; no rows is the reverse. The operators
        // return one of the two sides in these cases instead of building a group.
        QTest::newRow("all and c") << (all && c) << c;
        QTest::newRow("c and all") << (c && all) << c;
        QTest::newRow("c or all") << (c || all) << all;
        QTest::newRow("all or c") << (all || c) << all;
        QTest::newRow("c and none") << (c && none) << none;
        QTest::newRow("none and c") << (none && c) << none;
        QTest::newRow("c or none") << (c || none) << c;
        QTest::newRow("none or c") << (none || c) << c;
        // The operator goes from > to <= and back to >, so no flag is left behind. The group in
        // the next row gets there by switching its negated flag twice.
        QTest::newRow("twice negated greater")
            << !!SqlWhere("price", SqlWhere::Greater, 9) << SqlWhere("price", SqlWhere::Greater, 9);
        QTest::newRow("twice negated group") << !!(c && eq("y", 2)) << (c && eq("y", 2));
    }
    void algebra()
    {
        QFETCH(SqlWhere, result);
        QFETCH(SqlWhere, expected);
        const QSqlDatabase db = connection(QStringLiteral("QSQLITE"));
        QCOMPARE(result.sql(db), expected.sql(db));
        QCOMPARE(result.isAll(), expected.isAll());
        QCOMPARE(result.isNone(), expected.isNone());
        // Equal text could still hide a different tree, so the flags and the operation are
        // compared too.
        QCOMPARE(result.negated, expected.negated);
        QCOMPARE(int(result.operation), int(expected.operation));
        QCOMPARE(result.junction, expected.junction);
    }

    void negationFlags()
    {
        const SqlWhere greater(QStringLiteral("price"), SqlWhere::Greater, 9);
        // A comparison is negated through its operation and its flag stays false, while LIKE has
        // no opposite and sets the flag. Setting both would negate twice.
        QCOMPARE(int((!greater).operation), int(SqlWhere::LessOrEqual));
        QVERIFY(!(!greater).negated);
        QVERIFY((!SqlWhere(QStringLiteral("name"), SqlWhere::Contains, QStringLiteral("a"))).negated);
        QVERIFY(SqlWhere().isAll());
        QVERIFY((!SqlWhere()).isNone());
        const SqlWhere group = eq(QStringLiteral("x"), 1) && eq(QStringLiteral("y"), 2);
        // Negation works on a copy: group stays as it was, and the copy keeps both children.
        const SqlWhere negated = !group;
        QVERIFY(negated.negated);
        QVERIFY(!group.negated);
        QCOMPARE(negated.children.size(), 2);
    }

    void select_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<SqlWhere>("where");
        QTest::addColumn<QString>("ids");

        for (const auto &entry : TestDatabase::drivers()) {
            const QByteArray tag = entry.first;
            const QString driver = entry.second;
            // Puts the driver in as the first column and returns the row for the rest. Without the
            // written return type the lambda would return by value, and the << calls after it need
            // the row itself.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(tag + name) << driver; };
            row("all") << SqlWhere() << "1,2,3,4";
            row("none") << !SqlWhere() << "";
            // Rows 1, 2 and 4 begin with Ka; x = 1 then rules out 1 and 4. Row 2 stays because its
            // y of 20 is not above 25, so the bound of 2 from the render example would leave
            // nothing here.
            row("example") << (SqlWhere("name", SqlWhere::BeginsWith, "Ka")
                               && !(eq("x", 1) || SqlWhere("y", SqlWhere::Greater, 25)))
                           << "2";
            row("percent matches itself") << SqlWhere("name", SqlWhere::BeginsWith, "50%_") << "3";
            row("underscore matches itself") << SqlWhere("name", SqlWhere::Contains, "_o") << "3";
            row("not like") << !SqlWhere("name", SqlWhere::Contains, "a") << "3";
            row("in") << SqlWhere("x", SqlWhere::In, QVariantList { 1, 3 }) << "1,3,4";
            row("not in") << !SqlWhere("x", SqlWhere::In, QVariantList { 1, 3 }) << "2";
            row("is null") << SqlWhere("y", SqlWhere::IsNull, true) << "4";
            row("is not null") << !SqlWhere("y", SqlWhere::IsNull, true) << "1,2,3";
            // Taken into the text as written, this name would make the condition true for all four
            // rows.
            row("refused column") << eq("id = id OR 1", 1) << "";
            row("injected value") << eq("name", "x' OR '1'='1") << "";
        }
    }
    void select()
    {
        QFETCH(QString, driver);
        QFETCH(SqlWhere, where);
        QFETCH(QString, ids);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());

        QVERIFY(use(driver));
        QSqlDatabase db = Baza::instance()->threadConnection();

        QString text = QStringLiteral("SELECT id FROM probe WHERE id > ?");
        const QString condition = where.sql(db);
        // The parentheses keep an OR inside the condition from undoing the id > ? before it. With
        // no condition the AND must go too, or the statement would not parse.
        if (!condition.isEmpty())
            text += QStringLiteral(" AND (%1)").arg(condition);
        SqlQuery query(db);
        QVERIFY(query.prepare(text + QStringLiteral(" ORDER BY id")));
        // The marker of id > ? comes first in the text, so its value is bound before those of the
        // condition.
        query.addBindValue(0);
        where.bindValues(query);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QStringList found;
        while (query.next())
            found.append(query.value(0).toString());
        QCOMPARE(found.join(QLatin1Char(',')), ids);
    }

    void emptyInOnEachDriver_data() { TestDatabase::driverRows(); }
    void emptyInOnEachDriver()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        QVERIFY(use(driver));
        QSqlDatabase db = Baza::instance()->threadConnection();
        const SqlWhere where(QStringLiteral("id"), SqlWhere::In, QVariantList());
        SqlQuery query(db);
        // SQLite takes the empty list as false; MySQL refuses the statement, which the caller sees.
        bool ran = query.prepare(QStringLiteral("SELECT id FROM item WHERE ") + where.sql(db));
        // The refusal may come from prepare() or from exec(), so both results go into one flag and
        // values are bound only to a prepared statement.
        if (ran) {
            where.bindValues(query);
            ran = query.exec();
        }
        QCOMPARE(ran, driver == QLatin1String("QSQLITE"));
        // Holds on both drivers: SQLite ran the query and found no row, and a query that failed
        // has no row to step to.
        QVERIFY(!query.next());
    }
};

QTEST_MAIN(TestSqlWhere)
#include "tst_sqlwhere.moc"
