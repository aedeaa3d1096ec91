/*
 * Checks single Tax objects without a database, built from JSON by fromJson() or filled from a
 * hand-made QSqlRecord. The first two tests cover how a missing or null group becomes -1, and the
 * last one covers operator>, which answers whether an incoming row differs from the held one.
 */
#include "catalogue.h"
#include "catalogue/tax.h"

#include <QJsonObject>
#include <QSqlField>
#include <QTest>

// A tax row: its group, its percent and the change test of the server's merge.
class TestTax : public QObject
{
    Q_OBJECT

private slots:
    void fiscalId_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<int>("fiscalId");
        // Group numbers start at 0, so 0 is a real group and only -1 means none.
        QTest::newRow("group A") << QJsonObject { { "id", 1 }, { "tax_group", 0 } } << 0;
        QTest::newRow("group H") << QJsonObject { { "id", 1 }, { "tax_group", 7 } } << 7;
        QTest::newRow("no group member") << QJsonObject { { "id", 1 }, { "percent", 21 } } << -1;
        QTest::newRow("null group") << QJsonObject { { "id", 1 }, { "tax_group", QJsonValue::Null } } << -1;
    }
    void fiscalId()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(int, fiscalId);
        std::unique_ptr<Tax> tax(fromJson<Tax>(fields));
        QCOMPARE(tax->fiscalId(), fiscalId);
        QCOMPARE(tax->tableName(), QStringLiteral("tax"));
    }

    // Only the id is set at first, so the tax_group field is present but null. Loading the same
    // object again with 2 must replace the earlier -1.
    void storedNullGroupHasNone()
    {
        Tax tax;
        QSqlRecord row;
        row.append(QSqlField(QStringLiteral("id"), QVariant::Int));
        row.append(QSqlField(QStringLiteral("tax_group"), QVariant::Int));
        row.setValue(0, 4);
        tax.loadRecord(row);
        QCOMPARE(tax.fiscalId(), -1);
        row.setValue(1, 2);
        tax.loadRecord(row);
        QCOMPARE(tax.fiscalId(), 2);
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject base {
            { "id", 1 }, { "version", 3 }, { "name", "PDV 21%" }, { "percent", 21 }, { "tax_group", 0 }
        };
        // Copies the base and replaces one member, so each row built from it differs from the base
        // in a single field.
        auto with = [&base](const char *key, const QJsonValue &value) {
            QJsonObject changed = base;
            changed.insert(QLatin1String(key), value);
            return changed;
        };
        QTest::newRow("same") << base << base << false;
        // Rows with different ids are never a change of each other, even when every other field
        // differs.
        QTest::newRow("other id, all else differs")
            << QJsonObject { { "id", 2 }, { "version", 9 }, { "name", "x" }, { "percent", 7 } } << base << false;
        QTest::newRow("newer version") << with("version", 4) << base << true;
        // A lower version counts too: the test is for difference, not for being newer.
        QTest::newRow("older version") << with("version", 2) << base << true;
        QTest::newRow("name") << with("name", "PDV") << base << true;
        // The percent is compared as a number, so the text "21.00" equals 21.
        QTest::newRow("percent 21 against 21.00") << with("percent", "21.00") << base << false;
        QTest::newRow("percent") << with("percent", 19) << base << true;
        // Both sides hold the same text, yet the row counts as changed: a percent that cannot be
        // read as a number does not equal even itself.
        QTest::newRow("percent not a number") << with("percent", "n/a") << with("percent", "n/a") << true;
        QTest::newRow("group") << with("tax_group", 1) << base << true;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        std::unique_ptr<Tax> a(fromJson<Tax>(incoming));
        std::unique_ptr<Tax> b(fromJson<Tax>(held));
        QCOMPARE(*a > *b, changed);
    }
};

QTEST_GUILESS_MAIN(TestTax)
#include "tst_tax.moc"
