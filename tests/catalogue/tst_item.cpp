/*
 * Covers what an item works out from its columns: texts with fallbacks, the tax looked up in the
 * shared tax model, and a fiscal number taken from a counter at the first request. That counter is
 * maxFiscalId of the shared ItemModel; taking a number raises it by one and writes the item's row
 * at once, so those slots need an open database. The remaining slots build their items from JSON
 * alone. cleanup() resets the shared models after each slot, so that neither taxes nor the counter
 * carry over.
 */
#include "catalogue.h"
#include "catalogue/item.h"
#include "logcapture.h"

#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

namespace {

Tax *tax(int id, double percent, const QJsonValue &group = 0)
{
    QJsonObject object { { "id", id }, { "name", QStringLiteral("PDV %1").arg(percent) }, { "percent", percent } };
    // An undefined group leaves the column out of the record, while a JSON null keeps the column
    // with a null in it.
    if (!group.isUndefined())
        object.insert(QStringLiteral("tax_group"), group);
    return fromJson<Tax>(object);
}

// Reads the table and not the record, so it shows what was really written, a NULL included.
QVariant storedFiscalId(int itemId)
{
    return TestDatabase::value(QStringLiteral("SELECT fiscal_id FROM item WHERE id = %1").arg(itemId));
}

// Item id from the stored row, as the catalogue loads it.
Item *loadedItem(int id)
{
    // The caller owns the record, which is separate from the copy that ItemModel keeps of the same
    // row.
    auto *item = new Item();
    item->dbSelect(id);
    return item;
}

} // namespace

// An item's accessors, its tax, its fiscal article number and the change test of the server's merge.
class TestItem : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void texts_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QString>("fiscalName");
        // Without a fiscal name the item's name takes its place, trimmed: " Hljeb " becomes
        // "Hljeb".
        QTest::newRow("no measure, no fiscal name") << QJsonObject { { "name", " Hljeb " } } << "kom"
                                                    << "Hljeb";
        QTest::newRow("null measure") << QJsonObject { { "name", "A" }, { "measure", QJsonValue::Null } } << "kom"
                                      << "A";
        QTest::newRow("empty measure") << QJsonObject { { "name", "A" }, { "measure", "" } } << "kom"
                                       << "A";
        // The fallback "kom" is for a missing, null or empty measure; two blanks are kept as they
        // are. A fiscal name made of blanks, in contrast, counts as empty and gives way to the
        // name.
        QTest::newRow("blank measure kept") << QJsonObject { { "name", "A" }, { "measure", "  " } } << "  "
                                            << "A";
        QTest::newRow("kilogram") << QJsonObject { { "name", "A" }, { "measure", "kg" } } << "kg"
                                  << "A";
        QTest::newRow("blank fiscal name")
            << QJsonObject { { "name", " Mlijeko 1l " }, { "fiscal_name", "   " } } << "kom"
            << "Mlijeko 1l";
        QTest::newRow("fiscal name trimmed")
            << QJsonObject { { "name", "Mlijeko" }, { "fiscal_name", " MLIJEKO " } } << "kom"
            << "MLIJEKO";
    }
    void texts()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, measure);
        QFETCH(QString, fiscalName);
        std::unique_ptr<Item> item(fromJson<Item>(fields));
        QCOMPARE(item->measure(), measure);
        QCOMPARE(item->fiscalName(), fiscalName);
        QCOMPARE(item->tableName(), QStringLiteral("item"));
        // A record built from JSON does not count as stored until it is written.
        QCOMPARE(item->dbState(), Record::NotInDatabase);
    }

    void plainColumns()
    {
        // The price arrives as the text "3.40" and must still read as the number 3.4.
        std::unique_ptr<Item> item(fromJson<Item>(
            { { "code", "A-1" }, { "part_number", "77-12" }, { "price", "3.40" }, { "discount_id", 3 } }));
        QCOMPARE(item->code(), QStringLiteral("A-1"));
        QCOMPARE(item->partNumber(), QStringLiteral("77-12"));
        QCOMPARE(item->price(), 3.4);
        QCOMPARE(item->discountId(), 3);
        // Columns that are missing read as 0 or an empty text.
        Item empty;
        QCOMPARE(empty.price(), 0.0);
        QCOMPARE(empty.discountId(), 0);
        QCOMPARE(empty.code(), QString());
    }

    void tax_data()
    {
        QTest::addColumn<QJsonValue>("taxId");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("group");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("taxFree");
        QTest::addColumn<bool>("warning");
        // The price of 12.10 includes the tax, so the tax-free price is 12.10 / 1.21 = 10.00.
        QTest::newRow("21%") << QJsonValue(2) << 2 << 1 << 21.0 << 10.0 << false;
        // A null group gives -1, but the percentage still counts: 12.1 / 1.07.
        QTest::newRow("tax without a group") << QJsonValue(5) << 5 << -1 << 7.0 << 12.1 / 1.07 << false;
        // Here -1 means that tax() must return null. The item then falls back to group 0 and 0
        // percent, keeps 12.1 as its tax-free price and logs a warning.
        QTest::newRow("unknown tax") << QJsonValue(9) << -1 << 0 << 0.0 << 12.1 << true;
        // A null tax_id reads as 0, and a tax with id 0 is installed, so it is found without a
        // warning.
        QTest::newRow("null tax is tax 0") << QJsonValue(QJsonValue::Null) << 0 << 4 << 0.0 << 12.1 << false;
    }
    void tax()
    {
        QFETCH(QJsonValue, taxId);
        QFETCH(int, found);
        QFETCH(int, group);
        QFETCH(double, percent);
        QFETCH(double, taxFree);
        QFETCH(bool, warning);
        // The :: is needed because this slot has the same name as the helper and hides it.
        // QJsonValue() is null and not undefined, so tax 5 does get a tax_group column.
        TaxModel *taxes = installTaxes({ ::tax(0, 0, 4), ::tax(2, 21, 1), ::tax(5, 7, QJsonValue()) });
        std::unique_ptr<Item> item(
            fromJson<Item>({ { "id", 8 }, { "name", "Sok" }, { "price", 12.10 }, { "tax_id", taxId } }));
        LogCapture log;
        if (found < 0)
            QCOMPARE(item->tax(), nullptr);
        else
            QCOMPARE(item->tax(), static_cast<Tax *>(taxes->idMap.value(found)));
        // taxId() answers with the group of the tax found and not with the item's tax_id: the item
        // with tax_id 2 gives 1.
        QCOMPARE(item->taxId(), group);
        QCOMPARE(item->taxPercent(), percent);
        // Allows for the rounding of a division. qFuzzyCompare is no use against 0, and none of
        // the expected prices is 0.
        QVERIFY(qFuzzyCompare(item->priceTaxFree(), taxFree));
        // Comparing the search result with the flag checks both that the warning appears and that
        // it stays away.
        QCOMPARE(log.contains(QStringLiteral("\"item\" Nije pronadjena poreska grupa za artikal, koristim "
                                             "podrazumjenvanu 8 \"Sok\""),
                              QtWarningMsg),
                 warning);
    }

    void debugText()
    {
        std::unique_ptr<Item> item(fromJson<Item>({ { "id", 4 }, { "name", "Sok" }, { "price", 2.5 } }));
        QString text;
        QDebug(&text) << *item;
        QCOMPARE(text, QStringLiteral("Artikal:  4  -  \"Sok\" \" (2.50%) \" "));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        const QJsonObject base { { "id", 1 },          { "version", 3 },      { "name", "Sok" },
                                 { "code", "S1" },     { "tax_id", 2 },       { "price", 1.5 },
                                 { "measure", "kom" }, { "icon", "" },        { "fiscal_name", "SOK" },
                                 { "discount_id", 0 }, { "part_number", "" }, { "fiscal_id", 7 },
                                 { "html", "<b>" },    { "bar_code", "123" }, { "collection_id", 2 } };
        // Changes one column of a copy, so a failing row points to the column that was judged
        // wrongly.
        auto with = [&base](const char *key, const QJsonValue &value) {
            QJsonObject changed = base;
            changed.insert(QLatin1String(key), value);
            return changed;
        };
        QTest::newRow("same") << base << base << false;
        QTest::newRow("other id") << with("id", 2) << with("name", "x") << false;
        // Versions are tested for being different, not for being newer: an incoming 2 against a
        // held 3 counts as changed.
        QTest::newRow("older version") << with("version", 2) << base << true;
        for (const char *column : { "name", "code", "measure", "icon", "fiscal_name", "part_number" })
            QTest::newRow(column) << with(column, "drugo") << base << true;
        QTest::newRow("tax") << with("tax_id", 3) << base << true;
        QTest::newRow("discount") << with("discount_id", 3) << base << true;
        QTest::newRow("price") << with("price", 1.6) << base << true;
        QTest::newRow("price 1.5 against 1.50") << with("price", "1.50") << base << false;
        // As with a discount's amount, a price that is no number differs even from itself.
        QTest::newRow("price not a number")
            << with("price", QJsonValue::Null) << with("price", QJsonValue::Null) << true;
        // For texts, null and empty are the same value.
        QTest::newRow("null name against empty") << with("name", QJsonValue::Null) << with("name", "") << false;
        // The raw column is compared. Through measure() the empty text would turn into "kom" and
        // the change would be lost.
        QTest::newRow("measure not defaulted") << with("measure", "") << base << true;
        // A difference in these columns alone is not reported. item_type_id is not in base, so
        // here a column is added and not replaced.
        QJsonObject untested = base;
        untested.insert(QStringLiteral("fiscal_id"), 9);
        untested.insert(QStringLiteral("html"), QString());
        untested.insert(QStringLiteral("bar_code"), QJsonValue::Null);
        untested.insert(QStringLiteral("collection_id"), 5);
        untested.insert(QStringLiteral("item_type_id"), 2);
        QTest::newRow("fiscal id, html, barcode, group, kind") << untested << base << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        std::unique_ptr<Item> a(fromJson<Item>(incoming));
        std::unique_ptr<Item> b(fromJson<Item>(held));
        QCOMPARE(*a > *b, changed);
    }

    void fiscalIdIsTakenOnce_data() { TestDatabase::driverRows(); }
    void fiscalIdIsTakenOnce()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, fiscal_id) VALUES (1, 'Stari', 6)")));
        // The load sets the counter to the highest fiscal number in the table, so the row with 6
        // has to be stored before this first call.
        ItemModel *model = ItemModel::instance();
        QCOMPARE(model->maxFiscalId, 6);
        // Stored after the load on purpose: the model gives a number to a loaded row that has
        // none, and then nothing would be left for fiscalId() to do.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name) VALUES (2, 'Sok')")));
        std::unique_ptr<Item> item(loadedItem(2));
        LogCapture log;
        // The first call takes 6 + 1 = 7, writes the row and logs it; the second finds the 7 on
        // the record. The log count of one and the counter at 7 confirm it.
        QCOMPARE(item->fiscalId(), 7);
        QCOMPARE(item->fiscalId(), 7);
        QCOMPARE(log.count(QStringLiteral("Prva prodaja artikla  2 \"Sok\" dodijeljen fiskalni id  7")), 1);
        QCOMPARE(model->maxFiscalId, 7);
        QCOMPARE(storedFiscalId(2).toInt(), 7);
        QVERIFY(!item->isModified());

        // Setting 0 clears the number, which becomes NULL in the record and, after dbUpdate(), in
        // the table.
        item->setFiscalId(0);
        QVERIFY(item->value(QStringLiteral("fiscal_id")).isNull());
        QVERIFY(item->dbUpdate());
        QVERIFY(storedFiscalId(2).isNull());
        // The counter does not go back, so the item gets 8 and the 7 it gave up is not used again.
        QCOMPARE(item->fiscalId(), 8);
        QCOMPARE(storedFiscalId(2).toInt(), 8);
    }

    // The row cannot be written: the number stays on the record and is not taken again.
    void failedWriteKeepsTheNumber()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, fiscal_id) VALUES (1, 'Sok', 0)")));
        // The item is read before instance() loads the catalogue, while its row still holds 0; the
        // load numbers its own copy.
        std::unique_ptr<Item> item(loadedItem(1));
        ItemModel *model = ItemModel::instance();
        // Noted after the load, so that it already includes the number taken there.
        const int counter = model->maxFiscalId;
        // The column list is asked for while the table exists; after the drop it could no longer
        // be read from the database.
        Record::fields(QStringLiteral("item"));
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE item")));
        // The catalogue's own copy of the row took the next number at load.
        QCOMPARE(item->fiscalId(), 0);
        // The failed call answered 0 but had already raised the counter, and its number waits on
        // the record as an unsaved change. The next call returns that number, so the counter stays
        // at counter + 1.
        QCOMPARE(model->maxFiscalId, counter + 1);
        QVERIFY(item->isModified());
        QCOMPARE(item->fiscalId(), counter + 1);
        QCOMPARE(model->maxFiscalId, counter + 1);
    }
};

QTEST_MAIN(TestItem)
#include "tst_item.moc"
