/*
 * Checks the arithmetic of a document line first in memory and then through real saves. Setting
 * the item, price, quantity or discounts recalculates the line, and the tests compare the rounded
 * discount, total and tax with hand-worked figures. The catalogue of items and discounts is shared
 * state, installed before each test and reset after it. The saving tests run once per database
 * driver, make a write fail on purpose, and then expect the next save to complete the work without
 * duplicate rows. They compare the stored discount rows as short "discount_id:amount" texts.
 */
#include "documentlines.h"
#include "documents/documentitem.h"
#include "logcapture.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>

#include <cmath>

namespace {

using Rows = QList<QJsonObject>;

// Holds only the three inputs of a discount. A percent other than zero decides the amount,
// otherwise the fixed amount counts; apply says how the row combines with the others.
QJsonObject discountRow(double percent, double amount, int apply)
{
    return QJsonObject { { "percent", percent }, { "amount", amount }, { "apply", apply } };
}

// Stored discount rows of a line as "discount_id:amount", in id order.
QStringList storedDiscounts(int lineId)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    query.exec(QStringLiteral("SELECT discount_id, amount FROM document_item_discount WHERE document_item_id = %1 "
                              "ORDER BY id")
                   .arg(lineId));
    QStringList list;
    while (query.next())
        list.append(QStringLiteral("%1:%2").arg(query.value(0).toInt()).arg(query.value(1).toDouble()));
    return list;
}

// Counts the whole table, so the expected number covers every line the test has saved, not just
// the last one. The table name is joined in as plain text because SQL cannot bind it as a value.
int count(const QString &table)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// A new line of item 2 (20.00, default 10 %) with the fixed voucher as a second discount.
DocumentItem *lineWithTwoDiscounts()
{
    // The item must be set before the voucher: setting it brings the default discount, and the
    // voucher is then added as the second row. On 1 x 20.00 the rows come to 10 % = 2.00 and fixed
    // 2.00, which leaves a total of 16.00. The caller owns the returned line.
    auto *line = new DocumentItem();
    line->setDocumentId(1);
    line->setItemId(2);
    line->setQuantity(1);
    line->applyDiscount(catalogueDiscount(6));
    return line;
}

// The line as the database holds it, with its discount rows.
std::unique_ptr<DocumentItem> reloaded(int id)
{
    // If the query fails or finds no row, the result is a fresh line with id 0, not a null
    // pointer, so callers compare the id before trusting the rest.
    QSqlQuery query(Baza::instance()->threadConnection());
    auto line = std::make_unique<DocumentItem>();
    if (query.exec(QStringLiteral("SELECT * FROM document_item WHERE id = %1").arg(id)) && query.next())
        line->loadRecord(query.record());
    return line;
}

} // namespace

// Lets a list of discount rows travel through QVariant, which is how QTest columns and QFETCH
// carry their values. The macro specialises a template of Qt and therefore stands outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Rows)

// The figures of a document line, its catalogue data, its discounts and its save.
class TestDocumentItem : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so a test may change the catalogue without
    // affecting the next one.
    void init() { installLineCatalogue(); }
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void figures_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("itemId");
        QTest::addColumn<Rows>("discounts");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("taxBase");
        QTest::addColumn<double>("taxValue");
        // Item id 0 means that no item is set. The line then has no tax, and the tax base equals
        // the total.
        QTest::newRow("3 x 2.50") << 3.0 << 2.5 << 0 << Rows() << 0.0 << 7.5 << 7.5 << 0.0;
        // 2.155 * 100 is slightly below 215.5 in binary and would round to 215. Adding 0.001 first
        // gives 216, hence 2.16.
        QTest::newRow("half cent lifted by 0.001") << 1.0 << 2.155 << 0 << Rows() << 0.0 << 2.16 << 2.16 << 0.0;
        QTest::newRow("1.015") << 1.0 << 1.015 << 0 << Rows() << 0.0 << 1.02 << 1.02 << 0.0;
        // The same 0.001 is added to a negative amount: -215.5 becomes about -215.499 and rounds
        // to -215, so the return comes to -2.15 and not -2.16.
        QTest::newRow("return rounds towards plus") << -1.0 << 2.155 << 0 << Rows() << 0.0 << -2.15 << -2.15 << 0.0;
        // Tax is contained in the price. The base is 12 / 1.21 = 9.917..., kept unrounded, and
        // only the tax is rounded: 12 - 9.917... = 2.08.
        QTest::newRow("3 x 4.00 at 21 %") << 3.0 << 4.0 << 1 << Rows() << 0.0 << 12.0 << 12 / 1.21 << 2.08;
        QTest::newRow("10.00 at 21 %") << 1.0 << 10.0 << 1 << Rows() << 0.0 << 10.0 << 10 / 1.21 << 1.74;
        QTest::newRow("7.50 at 21 %") << 1.0 << 7.5 << 1 << Rows() << 0.0 << 7.5 << 7.5 / 1.21 << 1.30;
        QTest::newRow("item without tax") << 1.0 << 10.0 << 3 << Rows() << 0.0 << 10.0 << 10.0 << 0.0;
        // The discount is rounded before it is taken off: 20 % of 3.33 is 0.666, stored as 0.67,
        // and 3.33 - 0.67 = 2.66.
        QTest::newRow("20 % of 3.33") << 1.0 << 3.33 << 0 << Rows { discountRow(20, 0, 1) } << 0.67 << 2.66 << 2.66
                                      << 0.0;
        QTest::newRow("12.5 % of 19.90") << 1.0 << 19.9 << 0 << Rows { discountRow(12.5, 0, 1) } << 2.49 << 17.41
                                         << 17.41 << 0.0;
        // The row also carries an amount of 9, which must be ignored because a percent is given:
        // 15 % of 9.99 is 1.4985, rounded to 1.50.
        QTest::newRow("15 % of 9.99") << 1.0 << 9.99 << 0 << Rows { discountRow(15, 9, 1) } << 1.5 << 8.49 << 8.49
                                      << 0.0;
        QTest::newRow("fixed 2.00 on 3 x 5")
            << 3.0 << 5.0 << 0 << Rows { discountRow(0, 2, 1) } << 2.0 << 13.0 << 13.0 << 0.0;
        // Rows are visited from last to first. The 5 % row comes first, with nothing taken off
        // yet, so its base is the full 20.00 and it gives 1.00; 10 % of the same 20.00 gives 2.00,
        // together 3.00. An apply 2 row lowers the base only by discounts visited before it, never
        // by its own.
        QTest::newRow("apply 1, then apply 2 visited first")
            << 1.0 << 20.0 << 0 << Rows { discountRow(10, 0, 1), discountRow(5, 0, 2) } << 3.0 << 17.0 << 17.0 << 0.0;
        // Visited fixed 2.00, then 5 % of 18.00, then 10 % of 18.00.
        QTest::newRow("apply 2 sets the base for the rest")
            << 1.0 << 20.0 << 0 << Rows { discountRow(10, 0, 1), discountRow(5, 0, 2), discountRow(0, 2, 1) } << 4.7
            << 15.3 << 15.3 << 0.0;
        // The row counts as nothing at all: neither the NaN nor its fixed amount of 3 reaches the
        // total.
        QTest::newRow("NaN percent counts nothing")
            << 1.0 << 20.0 << 0 << Rows { discountRow(std::nan(""), 3, 1) } << 0.0 << 20.0 << 20.0 << 0.0;
    }
    void figures()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(int, itemId);
        QFETCH(Rows, discounts);
        QFETCH(double, discount);
        QFETCH(double, total);
        QFETCH(double, taxBase);
        QFETCH(double, taxValue);
        DocumentItem line;
        // Setting the item also sets the catalogue price, so it has to come before setPrice(). In
        // the other order the price of the data row would be overwritten.
        if (itemId != 0)
            line.setItemId(itemId);
        // The rows go in before price and quantity, so their amounts must follow from the
        // recalculation those two setters start.
        for (const QJsonObject &row : qAsConst(discounts))
            addDiscountRow(line, row.value("percent").toDouble(), row.value("amount").toDouble(),
                           row.value("apply").toInt());
        line.setPrice(price);
        line.setQuantity(quantity);
        QCOMPARE(line.discount(), discount);
        QCOMPARE(line.total(), total);
        // The total without discount is the plain product and is not rounded: 1 x 2.155 stays
        // 2.155 while the total is 2.16.
        QCOMPARE(line.totalNoDiscount(), quantity * price);
        QCOMPARE(line.taxBase(), taxBase);
        QCOMPARE(line.taxValue(), taxValue);
        // The tax is also kept as a field of the record, the one that is saved, and must agree
        // with the calculated value.
        QCOMPARE(line.value(QStringLiteral("tax_amount")).toDouble(), taxValue);
        // A recalculation gives the same figures.
        line.setCalculatedValues();
        // Run twice because an error such as taking the discount off an already reduced total
        // would grow with each pass.
        line.setCalculatedValues();
        QCOMPARE(line.discount(), discount);
        QCOMPARE(line.total(), total);
    }

    void discountRowsGetTheirAmounts()
    {
        DocumentItem line;
        line.setPrice(20);
        addDiscountRow(line, 10, 0, 1);
        addDiscountRow(line, 0, 2, 1);
        // Set last, after the rows, so the percent row has to be worked out again: 10 % of 3 x
        // 20.00 is 6.00.
        line.setQuantity(3);
        QCOMPARE(line.discountModel()->at(0)->value(QStringLiteral("amount")).toDouble(), 6.0);
        // A fixed amount is for the whole line, whatever the quantity.
        QCOMPARE(line.discountModel()->at(1)->value(QStringLiteral("amount")).toDouble(), 2.0);
        QCOMPARE(line.discount(), 8.0);
        // The 0.001 is what lifts the half cent.
        QCOMPARE(qRound(2.155 * 100), 215);
    }

    void quantitySetters_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        // A quantity set directly is kept to three decimals: 2.71828 becomes 2.718 and 1.23456
        // becomes 1.235.
        QTest::newRow("quantity 2.71828") << 1.0 << 3.0 << "quantity" << 2.71828 << 2.718;
        QTest::newRow("quantity 1.23456") << 1.0 << 3.0 << "quantity" << 1.23456 << 1.235;
        // Setting the total keeps the price and changes the quantity, here to two decimals: 400 /
        // 3.00 = 133.333... is stored as 133.33.
        QTest::newRow("total 400 on 1 x 3.00") << 1.0 << 3.0 << "total" << 400.0 << 133.33;
        QTest::newRow("total to 123.4567") << 1.0 << 1.0 << "total" << 123.4567 << 123.46;
        QTest::newRow("total 7.50 on 2 x 3.00") << 2.0 << 3.0 << "total" << 7.5 << 2.5;
        // When quantity or price is zero, or the new total is not a number, the quantity stays as
        // it was. Here it remains 0 and does not become 9 / 3.
        QTest::newRow("total on quantity 0") << 0.0 << 3.0 << "total" << 9.0 << 0.0;
        QTest::newRow("total on price 0") << 2.0 << 0.0 << "total" << 9.0 << 2.0;
        QTest::newRow("total NaN") << 2.0 << 3.0 << "total" << std::nan("") << 2.0;
    }
    void quantitySetters()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, setter);
        QFETCH(double, value);
        QFETCH(double, stored);
        DocumentItem line;
        line.setPrice(price);
        line.setQuantity(quantity);
        if (setter == QLatin1String("total"))
            line.setTotal(value);
        else
            line.setQuantity(value);
        QCOMPARE(line.quantity(), stored);
        QCOMPARE(line.price(), price);
        // Catches a division by zero or a NaN that left the quantity alone but still reached the
        // total.
        QVERIFY(std::isfinite(line.total()));
        QCOMPARE(line.value(QStringLiteral("tax_amount")).toDouble(), line.taxValue());
    }

    void delivery_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("delivery");
        QTest::addColumn<double>("stored");
        QTest::newRow("within") << 5.0 << 2.71828 << 2.718;
        QTest::newRow("above the quantity") << 5.0 << 7.0 << 5.0;
        QTest::newRow("negative") << 5.0 << -1.0 << 0.0;
        // The limit set by the quantity wins over the floor of zero: with a quantity of -2, a
        // delivery of 1 is stored as -2.
        QTest::newRow("negative quantity") << -2.0 << 1.0 << -2.0;
    }
    void delivery()
    {
        QFETCH(double, quantity);
        QFETCH(double, delivery);
        QFETCH(double, stored);
        DocumentItem line;
        line.setPrice(3);
        line.setQuantity(quantity);
        line.setDelivery(delivery);
        QCOMPARE(line.delivery(), stored);
        // Limiting the delivery must never alter the quantity it is measured against.
        QCOMPARE(line.quantity(), quantity);
    }

    void itemGivesPriceTaxAndDiscount()
    {
        DocumentItem line;
        // Without an item the line falls back to the unit "kom" and an empty code.
        QCOMPARE(line.measure(), QStringLiteral("kom"));
        QCOMPARE(line.itemCode(), QString());
        // The quantity is set before the item, so setting the item has to recalculate as well: 2 x
        // 20.00 less 10 % is 36.00, with 36 - 36 / 1.21 = 6.25 of tax.
        line.setQuantity(2);
        line.setItemId(2);
        QCOMPARE(line.description(), QStringLiteral("Kapa"));
        QCOMPARE(line.itemCode(), QStringLiteral("B2"));
        QCOMPARE(line.measure(), QStringLiteral("par"));
        QCOMPARE(line.price(), 20.0);
        QCOMPARE(line.value(QStringLiteral("tax_id")).toInt(), 1);
        QCOMPARE(line.value(QStringLiteral("tax_percent")).toDouble(), 21.0);
        QCOMPARE(line.taxPercent(), 21.0);
        QCOMPARE(line.discountModel()->rowCount(), 1);
        // The row copies the name and the id of catalogue discount 5, so the line can show and
        // store them by itself.
        const Record *row = line.discountModel()->at(0);
        QCOMPARE(row->value(QStringLiteral("name")).toString(), QStringLiteral("Akcija"));
        QCOMPARE(row->value(QStringLiteral("discount_id")).toInt(), 5);
        QCOMPARE(line.discount(), 4.0);
        QCOMPARE(line.total(), 36.0);
        QCOMPARE(line.value(QStringLiteral("tax_amount")).toDouble(), 6.25);

        // An empty description falls back to the item's name.
        line.setDescription(QString());
        QCOMPARE(line.description(), QStringLiteral("Kapa"));
        line.setDescription(QStringLiteral("Kapa zimska"));
        QCOMPARE(line.description(), QStringLiteral("Kapa zimska"));
    }

    void unknownItemClearsTheLine()
    {
        DocumentItem line;
        line.setItemId(2);
        line.setQuantity(1);
        QCOMPARE(line.discountModel()->rowCount(), 1);
        LogCapture log;
        // The line first held a valid item with a discount, so everything found empty below was
        // cleared by this call and not merely never set.
        line.setItemId(42);
        QVERIFY(log.contains(QStringLiteral("Artikal nije pronadjen  42 Ne mogu da postavim cijenu, porez...."),
                             QtCriticalMsg));
        // The unknown id itself is kept; only the data that would come from the catalogue is
        // cleared.
        QCOMPARE(line.itemId(), 42);
        QCOMPARE(line.description(), QString());
        // Price and tax become null, not zero. The accessors still give usable numbers, as
        // taxPercent() does with 0.0 below.
        QVERIFY(line.value(QStringLiteral("price")).isNull());
        QVERIFY(line.value(QStringLiteral("tax_id")).isNull());
        QVERIFY(line.value(QStringLiteral("tax_percent")).isNull());
        QCOMPARE(line.discountModel()->rowCount(), 0);
        QCOMPARE(line.discount(), 0.0);
        QCOMPARE(line.total(), 0.0);
        QCOMPARE(line.taxPercent(), 0.0);
        QCOMPARE(line.measure(), QStringLiteral("kom"));
    }

    void unknownDefaultDiscountKeepsTheLine()
    {
        DocumentItem line;
        line.setItemId(2);
        line.setQuantity(1);
        LogCapture log;
        // Item 4 exists but names a default discount, 99, that does not. Price and description
        // still change, unlike with an unknown item.
        line.setItemId(4);
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen popust  99 za primjenu na artiklu  4 \"Carape\""),
                             QtCriticalMsg));
        QCOMPARE(line.price(), 4.0);
        QCOMPARE(line.description(), QStringLiteral("Carape"));
        // Item 4 has no tax: the tax of the item before stays.
        QCOMPARE(line.value(QStringLiteral("tax_id")).toInt(), 1);
        // The 10 % row of the earlier item stays and is worked out on the new price: 10 % of 4.00
        // is 0.40.
        QCOMPARE(line.discountModel()->rowCount(), 1);
        QCOMPARE(line.discount(), 0.4);
    }

    void itemIdZeroStoresNull()
    {
        DocumentItem line;
        line.setItemId(0);
        // Id 0 stands for no item and must reach the database as NULL, not as a reference to a row
        // with id 0.
        QVERIFY(line.value(QStringLiteral("item_id")).isNull());
        QCOMPARE(line.item(), nullptr);
        line.setItemStockId(0);
        QVERIFY(line.value(QStringLiteral("item_stock_id")).isNull());
        line.setItemStockId(9);
        QCOMPARE(line.itemStockId(), 9);
    }

    void applyDiscountCombines()
    {
        DocumentItem line;
        line.setItemId(1);
        line.setQuantity(10);
        // Item 1 has no default discount, so both rows come from these two calls. On 10 x 3.00
        // they give 10 % = 3.00 and fixed 2.00, together 5.00.
        line.applyDiscount(catalogueDiscount(5));
        line.applyDiscount(catalogueDiscount(6));
        QCOMPARE(line.discountModel()->rowCount(), 2);
        QCOMPARE(line.discount(), 5.0);
        const Record *fixed = line.discountModel()->at(1);
        QCOMPARE(fixed->value(QStringLiteral("percent")).toDouble(), 0.0);
        QVERIFY(!fixed->value(QStringLiteral("percent")).isNull());
        QCOMPARE(fixed->value(QStringLiteral("reference")).toString(), QStringLiteral("V-7"));
        // Apply 0 replaces both.
        line.applyDiscount(catalogueDiscount(7));
        QCOMPARE(line.discountModel()->rowCount(), 1);
        QCOMPARE(line.discountModel()->at(0)->value(QStringLiteral("discount_id")).toInt(), 7);
        // Only discount 7 is left, at 5 % of 30.00. Had the earlier rows stayed, the sum would be
        // higher.
        QCOMPARE(line.discount(), 1.5);
        // A null discount removes every row and brings the line back to its full 30.00.
        line.applyDiscount(nullptr);
        QCOMPARE(line.discountModel()->rowCount(), 0);
        QCOMPARE(line.discount(), 0.0);
        QCOMPARE(line.total(), 30.0);
    }

    void json()
    {
        DocumentItem line;
        line.setItemId(1);
        line.setQuantity(2);
        QJsonObject object = line.toJsonObject();
        // Checked separately because toArray() also returns an empty array for a missing key. The
        // key must be there even when the line has no discounts.
        QVERIFY(object.value(QStringLiteral("documentItemDiscount")).isArray());
        QCOMPARE(object.value(QStringLiteral("documentItemDiscount")).toArray(), QJsonArray());
        QCOMPARE(object.value(QStringLiteral("price")).toDouble(), 3.0);
        line.applyDiscount(catalogueDiscount(5));
        line.applyDiscount(catalogueDiscount(6));
        // The object is a copy made at the time of the call, so it has to be built again to
        // contain the new discounts.
        object = line.toJsonObject();
        const QJsonArray rows = object.value(QStringLiteral("documentItemDiscount")).toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value(QStringLiteral("discount_id")).toInt(), 5);
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("amount")).toDouble(), 2.0);
    }

    void debugForms()
    {
        DocumentItem line;
        line.setDescription(QStringLiteral("Kafa"));
        line.setPrice(1.5);
        line.setQuantity(2);
        // The doubled spaces and the one at the end belong to the expected text: QDebug puts a
        // space after each item it writes, on top of those inside the literals. The 0 after the
        // prefix is the id of an unsaved line.
        QCOMPARE(debugText(line), QStringLiteral("StavkaDokumenta:  0 \"Kafa\" 2  *  1.5  -  0 "));
        DocumentItemDiscount row;
        QCOMPARE(debugText(row), QStringLiteral("Popust za artikal:  0 "));
    }

    void savesTheLineWithItsDiscounts_data() { TestDatabase::driverRows(); }
    void savesTheLineWithItsDiscounts()
    {
        // A skip or failed check inside a helper leaves only the helper, so the test body has to
        // return by itself when it gets no database.
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        installLineCatalogue();
        QVERIFY(storeLineCatalogue());
        std::unique_ptr<DocumentItem> line(lineWithTwoDiscounts());
        QVERIFY(line->isModified());
        QVERIFY(line->dbSave());
        const int id = line->id();
        QVERIFY(id > 0);
        // The rows are looked up by the id the line received in this same save, so they must have
        // been written with that new id.
        QCOMPARE(storedDiscounts(id), QStringList({ "5:2", "6:2" }));
        QCOMPARE(count(QStringLiteral("document_item")), 1);
        QVERIFY(!line->isModified());
        // The rows get their ids from the insert, so the model's id map has to be updated during
        // the save for a lookup by id to find the same objects.
        for (int r = 0; r < 2; ++r)
            QCOMPARE(line->discountModel()->idMap.value(line->discountModel()->at(r)->id()),
                     line->discountModel()->at(r));

        const auto loaded = reloaded(id);
        QCOMPARE(loaded->id(), id);
        QCOMPARE(loaded->discountModel()->rowCount(), 2);
        // Loading recalculates nothing that differs from the stored values, so a line just read
        // must not ask to be saved.
        QVERIFY(!loaded->isModified());
        QCOMPARE(loaded->total(), 16.0);
        // Changes only a discount row, not the line's own fields; the line must report it all the
        // same, or the change would be left out of a save.
        loaded->discountModel()->at(1)->insert(QStringLiteral("reference"), QStringLiteral("V-8"));
        QVERIFY(loaded->isModified());

        // Apply 0 deletes the stored rows at once, before any save.
        loaded->applyDiscount(catalogueDiscount(7));
        QCOMPARE(storedDiscounts(id), QStringList());
        QVERIFY(loaded->dbSave());
        // Discount 7 is 5 % of 20.00, which is 1.00. The tax below follows from the new total: 19
        // - 19 / 1.21 = 3.30.
        QCOMPARE(storedDiscounts(id), QStringList({ "7:1" }));
        // No WHERE is needed, since the table holds a single line, as counted above.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT discount FROM document_item")).toDouble(), 1.0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT tax_amount FROM document_item")).toDouble(), 3.30);
    }

    // The discount rows cannot be written: the save says so, and the next one writes everything once.
    void failedDiscountSaveIsRepeated_data() { TestDatabase::driverRows(); }
    void failedDiscountSaveIsRepeated()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        installLineCatalogue();
        QVERIFY(storeLineCatalogue());
        // Reads the tables' columns before the table is gone.
        std::unique_ptr<DocumentItem> first(lineWithTwoDiscounts());
        QVERIFY(first->dbSave());
        std::unique_ptr<DocumentItem> line(lineWithTwoDiscounts());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item_discount RENAME TO did_away")));
        // The table of the line itself is intact and only the one for discounts is missing, yet
        // the save as a whole must report failure and leave the line modified.
        QVERIFY(!line->dbSave());
        QVERIFY(line->isModified());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE did_away RENAME TO document_item_discount")));
        QVERIFY(line->dbSave());
        // One row for the first line and one for this one: the repeated save must not insert the
        // line a second time.
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(storedDiscounts(line->id()), QStringList({ "5:2", "6:2" }));
        // Two discount rows for each of the two lines; a higher number would mean that the retry
        // wrote some twice.
        QCOMPARE(count(QStringLiteral("document_item_discount")), 4);
    }

    // The server connection is gone (the file database refuses writes) when the line is saved: nothing is written,
    // and the next save writes it once.
    void droppedConnectionAtSave_data() { TestDatabase::driverRows(); }
    void droppedConnectionAtSave()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        installLineCatalogue();
        QVERIFY(storeLineCatalogue());
        std::unique_ptr<DocumentItem> first(lineWithTwoDiscounts());
        QVERIFY(first->dbSave());
        std::unique_ptr<DocumentItem> line(lineWithTwoDiscounts());
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // CONNECTION_ID() names the connection that runs the query, so it is read over the one
            // about to be cut. The kill goes through a separate root connection.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            // Makes SQLite refuse every write while reads go on working, as a file database has no
            // server connection to cut.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        QVERIFY(!line->dbSave());
        // No id and no database state may be left from the failed attempt, otherwise the next save
        // would try to update a row that does not exist.
        QCOMPARE(line->id(), 0);
        QCOMPARE(line->dbState(), Record::NotInDatabase);
        // Only the file database is switched back by hand. On the server nothing is restored here,
        // so the reconnection has to come from the code under test.
        if (!server)
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        QVERIFY(line->dbSave());
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(storedDiscounts(line->id()), QStringList({ "5:2", "6:2" }));
        QCOMPARE(count(QStringLiteral("document_item_discount")), 4);
    }

    // A stored discount that cannot be deleted when it is replaced is deleted by the line's next save.
    void failedDeleteIsDoneAtSave_data() { TestDatabase::driverRows(); }
    void failedDeleteIsDoneAtSave()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        installLineCatalogue();
        QVERIFY(storeLineCatalogue());
        std::unique_ptr<DocumentItem> line(lineWithTwoDiscounts());
        QVERIFY(line->dbSave());
        const int id = line->id();
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item_discount RENAME TO did_away")));
        LogCapture log;
        line->applyDiscount(catalogueDiscount(7));
        // One message for each of the two stored rows. The replacement still takes effect in
        // memory, with 5 % of 20.00 as the only discount.
        QCOMPARE(log.count(QStringLiteral("Popust nije obrisan iz baze, brise se pri cuvanju"), QtCriticalMsg), 2);
        QCOMPARE(line->discountModel()->rowCount(), 1);
        QCOMPARE(line->discount(), 1.0);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE did_away RENAME TO document_item_discount")));
        // Bringing the table back does not delete anything by itself; the old rows stay until the
        // line is saved.
        QCOMPARE(storedDiscounts(id), QStringList({ "5:2", "6:2" }));
        QVERIFY(line->dbSave());
        QCOMPARE(storedDiscounts(id), QStringList({ "7:1" }));
        // The queue must be empty after a successful save, so that later saves do not try to
        // delete the same rows again.
        QVERIFY(line->discountModel()->deleteQueue.isEmpty());
    }

    // A detached line saved again is a new line with discount rows of its own; the first keeps its rows.
    void detachedLineSavesNewRows_data() { TestDatabase::driverRows(); }
    void detachedLineSavesNewRows()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        installLineCatalogue();
        QVERIFY(storeLineCatalogue());
        std::unique_ptr<DocumentItem> line(lineWithTwoDiscounts());
        QVERIFY(line->dbSave());
        // Kept aside now, because the save after detaching gives the same object a new id.
        const int first = line->id();
        line->dbDetach();
        QCOMPARE(line->dbState(), Record::NotInDatabase);
        QVERIFY(line->dbSave());
        QVERIFY(line->id() != first);
        // The discount rows have to be detached along with the line. If they kept their old ids,
        // the save would write to the rows of the first line and not add new ones.
        QCOMPARE(storedDiscounts(first), QStringList({ "5:2", "6:2" }));
        QCOMPARE(storedDiscounts(line->id()), QStringList({ "5:2", "6:2" }));
    }
};

// Generates main() and runs the private slots in the order they are declared, pairing each test
// with the slot of the same name that ends in _data.
QTEST_MAIN(TestDocumentItem)
#include "tst_documentitem.moc"
