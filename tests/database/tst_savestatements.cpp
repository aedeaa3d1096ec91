/*
 * Checks when a prepared write statement is handed out again and when a new one is made. While a
 * RecordSaveScope is alive, the same kind, table and ordered column list give the same shared
 * SqlQuery; outside a scope, or after a failed prepare, a repeated request gives a different
 * object. The tests ask through one helper and compare the shared pointers, so identity is
 * measured, not SQL text. A test database must be open before the first request, because the
 * helper prepares on the calling thread's connection.
 */
#include "database/baza.h"
#include "database/record.h"
#include "database/savestatements.h"
#include "testdatabase.h"

#include <QTest>

namespace {

// By default the SQL text is the same whatever kind, table and names say, so a difference between
// two results comes from those arguments and not from the text.
std::shared_ptr<SqlQuery> statement(const QString &kind, const QString &table, const QStringList &names,
                                    const QString &text = QStringLiteral("SELECT id FROM subject WHERE id = ?"))
{
    // Just the first character of kind is passed on, so kind must not be empty. The lambda holds
    // text by reference and is good only while this call runs.
    return SaveStatements::prepared(Baza::instance()->threadConnection(), kind.at(0), table, names,
                                    [&]() { return text; });
}

} // namespace

class TestSaveStatements : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestDatabase::closeAll(); }
    void cleanup() { TestDatabase::closeAll(); }

    void reusesWithinAScope_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("same");
        QTest::newRow("same statement") << "i"
                                        << "subject" << QStringList { "code", "name" } << true;
        QTest::newRow("another kind") << "u"
                                      << "subject" << QStringList { "code", "name" } << false;
        QTest::newRow("another table") << "i"
                                       << "item" << QStringList { "code", "name" } << false;
        QTest::newRow("another column list") << "i"
                                             << "subject" << QStringList { "name" } << false;
        // Column order is part of the match: with positional values, giving { name, code } the
        // statement of { code, name } would put each value in the other's column.
        QTest::newRow("columns in another order") << "i"
                                                  << "subject" << QStringList { "name", "code" } << false;
    }
    void reusesWithinAScope()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QStringList, names);
        QFETCH(bool, same);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        {
            RecordSaveScope scope;
            QVERIFY(SaveStatements::inScope());
            const auto first = statement(QStringLiteral("i"), QStringLiteral("subject"), { "code", "name" });
            const auto other = statement(kind, table, names);
            QCOMPARE(other == first, same);
            // A statement asked for again after another one is still the scope's.
            QVERIFY(statement(QStringLiteral("i"), QStringLiteral("subject"), { "code", "name" }) == first);
            QVERIFY(statement(kind, table, names) == other);
        }
        QVERIFY(!SaveStatements::inScope());
    }

    void outsideAScopeEveryWritePreparesItsOwn()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        const auto first = statement(QStringLiteral("i"), QStringLiteral("subject"), { "name" });
        // first is still held here, so a new object cannot take over its address and the unequal
        // pointers do mean two statements.
        QVERIFY(statement(QStringLiteral("i"), QStringLiteral("subject"), { "name" }) != first);
        QCOMPARE(SaveStatements::connection().connectionName(), Baza::instance()->threadConnection().connectionName());
    }

    void aStatementThatDoesNotPrepareIsNotKept()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        RecordSaveScope scope;
        const QString broken = QStringLiteral("SELEC id FROM");
        const auto first = statement(QStringLiteral("d"), QStringLiteral("subject"), {}, broken);
        // A failed prepare still returns an object rather than null, and the caller reads the
        // reason from its lastError().
        QVERIFY(first->lastError().type() != QSqlError::NoError);
        QVERIFY(statement(QStringLiteral("d"), QStringLiteral("subject"), {}, broken) != first);
    }

    void nestedScopesShareTheOutermost()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        RecordSaveScope outer;
        const auto first = statement(QStringLiteral("i"), QStringLiteral("subject"), { "name" });
        {
            RecordSaveScope inner;
            QVERIFY(statement(QStringLiteral("i"), QStringLiteral("subject"), { "name" }) == first);
        }
        // The inner scope's end leaves the outer one's statements.
        QVERIFY(SaveStatements::inScope());
        QVERIFY(statement(QStringLiteral("i"), QStringLiteral("subject"), { "name" }) == first);
    }
};

QTEST_GUILESS_MAIN(TestSaveStatements)
#include "tst_savestatements.moc"
