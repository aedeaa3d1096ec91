/*
 * Checks how a single receipt line computes its figures and how it is loaded, against a catalogue
 * installed before each test. A line gets its price and quantity from setters, from a catalogue
 * item id or from an SQL record; total(), discount() and the tax figures follow from those and
 * from the discount, which is either a plain percentage or a list of discount rows. Reductions are
 * negative on the line but positive inside the rows, and calculateDiscount() carries the rows' sum
 * over to discountAmount. loadStock opens a database, once per driver row, and fills it itself.
 */
#include "documents/documentitemdiscountmodel.h"
#include "logcapture.h"
#include "receiptlines.h"
#include "sale/receiptitem.h"

#include <QSqlField>
#include <QTest>

namespace {

// Each field takes its type from its value. QVariantMap iterates in key order, so the fields come
// out alphabetically and have to be found by name, not by position. A key left out of the map is a
// field missing from the record, which is how loadRow tells a catalogue row from a stored line.
QSqlRecord itemRow(const QVariantMap &values)
{
    QSqlRecord row;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QSqlField field(it.key(), it.value().type());
        field.setValue(it.value());
        row.append(field);
    }
    return row;
}

} // namespace

class TestReceiptItem : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so no case depends on the one
    // before it having installed the catalogue.
    void init() { installReceiptCatalogue(); }

    void newLine()
    {
        ReceiptItem line;
        QCOMPARE(line.quantity(), 1.0);
        QCOMPARE(line.price(), 0.0);
        // The placeholder serves both names: the fiscal name follows the name until one is set.
        QCOMPARE(line.name(), QStringLiteral("?"));
        QCOMPARE(line.fiscalName(), QStringLiteral("?"));
        QCOMPARE(line.total(), 0.0);
        QCOMPARE(line.discount(), 0.0);
        // The list is null here, not empty, so callers of discountList() have to expect null.
        QVERIFY(!line.discountList());
        line.setFiscalName(QStringLiteral("KAFA"));
        QCOMPARE(line.fiscalName(), QStringLiteral("KAFA"));
    }

    // Halves go towards positive infinity, as floor(value + 0.5) gives: 2.5 becomes 3, -2.5
    // becomes -2, and -2.6 becomes floor(-2.1) = -3.
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("2.5") << 2.5 << 3.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("-2.6") << -2.6 << -3.0;
        QTest::newRow("-0.4") << -0.4 << 0.0;
        QTest::newRow("0.49") << 0.49 << 0.0;
        // The value does not fit a 32-bit int, so rounding must not pass through one.
        QTest::newRow("beyond an int") << 5e9 + 0.5 << 5e9 + 1;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(ReceiptItem::round(value), rounded);
    }

    // The totals agree with adding 0.001 before rounding to cents, the formula stackedRows spells
    // out. 2.155 gives 215.6 cents and rounds to 216; -2.005 gives -200.4 and rounds to -200.
    void figures_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("total");
        QTest::newRow("1 x 2.155") << 1.0 << 2.155 << 0.0 << 0.0 << 2.16;
        QTest::newRow("-1 x 2.005") << -1.0 << 2.005 << 0.0 << 0.0 << -2.00;
        // The added 0.001 lifts 1.0045 to 100.55 cents, so the total is 1.01 where plain rounding
        // would give 1.00.
        QTest::newRow("1 x 1.0045") << 1.0 << 1.0045 << 0.0 << 0.0 << 1.01;
        QTest::newRow("1 x 1.004") << 1.0 << 1.004 << 0.0 << 0.0 << 1.00;
        QTest::newRow("1 x 0.125") << 1.0 << 0.125 << 0.0 << 0.0 << 0.13;
        QTest::newRow("-2 x 1.60") << -2.0 << 1.60 << 0.0 << 0.0 << -3.20;
        QTest::newRow("1 x -1.005") << 1.0 << -1.005 << 0.0 << 0.0 << -1.00;
        QTest::newRow("quarter off 8.40") << 1.0 << 8.40 << -25.0 << -2.10 << 6.30;
        QTest::newRow("10 % off 12.34") << 1.0 << 12.34 << -10.0 << -1.23 << 11.11;
    }
    void figures()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, percent);
        QFETCH(double, discount);
        QFETCH(double, total);
        ReceiptItem line;
        line.setPrice(price);
        line.setQuantity(quantity);
        line.discountPercent = percent;
        // The undiscounted total is the raw product and is not rounded to cents: 1 x 2.155 stays
        // 2.155.
        QCOMPARE(line.totalNoDiscount(), quantity * price);
        QCOMPARE(line.discount(), discount);
        QCOMPARE(line.total(), total);
    }

    // Tax is contained in the price: at 20 % a price of 12.00 splits into a base of 12 / 1.2 =
    // 10.00 and a tax of 2.00.
    void tax()
    {
        ReceiptItem line;
        line.loadTax(3);
        QCOMPARE(int(line.taxPercent), 20);
        QCOMPARE(int(line.taxId), 3);
        QCOMPARE(int(line.taxGroup), 2);
        QVERIFY(line.tax);
        line.setPrice(12.0);
        line.taxPercent = 20;
        QCOMPARE(line.taxBase(), 10.0);
        QCOMPARE(line.taxValue(), 2.0);
        QCOMPARE(line.priceNoTax(), 10.0);
        // An unknown id has to wipe all four tax members, or the line would go on calculating with
        // the former rate.
        line.loadTax(99);
        QVERIFY(!line.tax);
        QCOMPARE(int(line.taxId), 0);
        QCOMPARE(int(line.taxPercent), 0);
        QCOMPARE(int(line.taxGroup), 0);
    }

    // Rows as (percent, amount, apply), the first row of the list first.
    void stackedRows_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<double>("discountAmount");
        // With apply 1 both percentages are taken from the full 20.00; the second does not work on
        // the 18.00 left by the first.
        QTest::newRow("two 10 % on the base")
            << 20.0 << QVariantList { QVariantList { 10, 0, 1 }, QVariantList { 10, 0, 1 } }
            << QList<double> { 2.0, 2.0 } << -4.0;
        // The explicit QVariant keeps the row as one nested element. A lone QVariantList in braces
        // could be taken as a copy of the inner list, leaving three numbers instead of one row.
        QTest::newRow("fixed 5.00") << 10.0 << QVariantList { QVariant(QVariantList { 0, 5.0, 1 }) }
                                    << QList<double> { 5.0 } << -5.0;
        // The expected amounts come out when the list is worked from its last row to its first:
        // the fixed 2.00 leaves 18.00, and 10 % of that is 1.80.
        QTest::newRow("apply 2 after a fixed row")
            << 20.0 << QVariantList { QVariantList { 10, 0, 2 }, QVariantList { 0, 2.0, 1 } }
            << QList<double> { 1.8, 2.0 } << -3.8;
        // From the last row up: 4.00 off leaves 16.00, the apply 2 row takes half of it and makes
        // 16.00 the base, so the apply 1 row takes 10 % of 16.00 and not of 20.00. The sum is 4 +
        // 8 + 1.6 = 13.6.
        QTest::newRow("apply 2 base holds for the rows after it")
            << 20.0 << QVariantList { QVariantList { 10, 0, 1 }, QVariantList { 50, 0, 2 }, QVariantList { 0, 4.0, 1 } }
            << QList<double> { 1.6, 8.0, 4.0 } << -13.6;
    }
    void stackedRows()
    {
        QFETCH(double, price);
        QFETCH(QVariantList, rows);
        QFETCH(QList<double>, amounts);
        QFETCH(double, discountAmount);
        ReceiptItem line;
        line.setPrice(price);
        for (const QVariant &row : qAsConst(rows)) {
            const QVariantList values = row.toList();
            addRow(line, values.at(0).toDouble(), values.at(1).toDouble(), values.at(2).toInt());
        }
        // A leftover percentage must not count on top of the rows; the recalculation resets it to
        // 0.
        line.discountPercent = -5;
        // Repeating the calculation shows that it starts from the price each time. If it built on
        // its own earlier result, the amounts would drift.
        for (int round = 0; round < 3; ++round) {
            line.calculateDiscount();
            QCOMPARE(rowAmounts(line), amounts);
            QCOMPARE(line.discountAmount, discountAmount);
            QCOMPARE(line.discountPercent, 0.0);
        }
        QCOMPARE(line.total(), ReceiptItem::round((price + discountAmount + 0.001) * 100) / 100);
    }

    // The line id is set after the row was added, so the row can only have received it from
    // calculateDiscount().
    void rowsTakeTheLineId()
    {
        ReceiptItem line;
        line.setPrice(10);
        addRow(line, 10, 0, 1);
        line.lineId = 44;
        line.calculateDiscount();
        QCOMPARE(line.discounts()->rows.first()->value(QStringLiteral("document_item_id")).toInt(), 44);
    }

    // The setters skip the recalculation while price or quantity is 0. The -1 is a marker that a
    // recalculation without rows would replace with 0, so finding it again shows that none ran.
    void recalculationNeedsPriceAndQuantity()
    {
        ReceiptItem line;
        line.discountAmount = -1;
        line.setQuantity(3);
        QCOMPARE(line.discountAmount, -1.0);
        line.setPrice(2.0);
        // Without rows the recalculation leaves the empty sum.
        QCOMPARE(line.discountAmount, 0.0);
        line.discountAmount = -1;
        line.setQuantity(0);
        QCOMPARE(line.discountAmount, -1.0);
    }

    // Discounts stack: 10 % of 20.00 is 2.00 and the fixed one takes 6.00, together -8.00.
    // Discount 7 replaces the rows before it instead of joining them, and null empties the list.
    void applyDiscount()
    {
        ReceiptItem line;
        line.setPrice(20);
        line.applyDiscount(receiptDiscount(5));
        line.applyDiscount(receiptDiscount(6));
        QCOMPARE(line.discounts()->rows.size(), 2);
        const Record *fixed = line.discounts()->rows.last();
        QCOMPARE(fixed->value(QStringLiteral("name")).toString(), QStringLiteral("Vaucer"));
        QCOMPARE(fixed->value(QStringLiteral("discount_id")).toInt(), 6);
        QCOMPARE(fixed->value(QStringLiteral("percent")).toDouble(), 0.0);
        QCOMPARE(line.discountAmount, -8.0);
        QCOMPARE(line.total(), 12.0);
        line.applyDiscount(receiptDiscount(7));
        QCOMPARE(line.discounts()->rows.size(), 1);
        QCOMPARE(line.discountAmount, -1.0);
        line.applyDiscount(nullptr);
        QCOMPARE(line.discounts()->rows.size(), 0);
        QCOMPARE(line.discount(), 0.0);
        QCOMPARE(line.total(), 20.0);
    }

    // Copying and assigning share one row list, so a discount applied to the copy shows up in the
    // original's rows. clear() lets go of the list for its own line only. Copying a line is
    // therefore no way to get independent discounts.
    void copiesShareTheDiscounts()
    {
        ReceiptItem line;
        line.setPrice(20);
        line.applyDiscount(receiptDiscount(5));
        ReceiptItem copy(line);
        ReceiptItem assigned;
        assigned = line;
        QCOMPARE(copy.discountList(), line.discountList());
        QCOMPARE(assigned.discountList(), line.discountList());
        copy.applyDiscount(receiptDiscount(6));
        QCOMPARE(line.discounts()->rows.size(), 2);
        copy.clear();
        QVERIFY(!copy.discountList());
        QCOMPARE(copy.name(), QStringLiteral("?"));
        QCOMPARE(line.discounts()->rows.size(), 2);
        {
            // The list lives while any copy holds it.
            ReceiptItem last(line);
            line.clear();
            assigned.clear();
            QCOMPARE(last.discounts()->rows.size(), 2);
        }
    }

    // The quantity is solved from the wanted total: 16 / (10 x 0.8) = 2. When the discounted price
    // is 0 there is nothing to divide by, and the quantity stays at 1.
    void setTotal_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("quantity");
        QTest::newRow("plain") << 2.0 << 0.0 << 6.0 << 3.0;
        QTest::newRow("with a percentage") << 10.0 << -20.0 << 16.0 << 2.0;
        QTest::newRow("price 0 keeps the quantity") << 0.0 << 0.0 << 6.0 << 1.0;
        QTest::newRow("whole price off keeps the quantity") << 10.0 << -100.0 << 6.0 << 1.0;
    }
    void setTotal()
    {
        QFETCH(double, price);
        QFETCH(double, percent);
        QFETCH(double, wanted);
        QFETCH(double, quantity);
        ReceiptItem line;
        line.setPrice(price);
        line.discountPercent = percent;
        line.setTotal(wanted);
        QCOMPARE(line.quantity(), quantity);
    }

    // Loading by id keeps a quantity entered beforehand. Two pieces at 20.00 with the item's own
    // 10 % come to 40 - 4 = 36.
    void loadItem()
    {
        ReceiptItem line;
        line.setQuantity(2);
        line.loadItem(10);
        QCOMPARE(line.itemId, 10u);
        QVERIFY(line.item);
        QCOMPARE(line.name(), QStringLiteral("Torta"));
        QCOMPARE(line.price(), 20.0);
        QCOMPARE(line.quantity(), 2.0);
        QCOMPARE(int(line.taxPercent), 7);
        QCOMPARE(int(line.taxGroup), 0);
        QCOMPARE(line.discounts()->rows.size(), 1);
        QCOMPARE(line.total(), 36.0);
        QCOMPARE(line.fiscalName(), QStringLiteral("Torta"));

        ReceiptItem coffee;
        coffee.loadItem(9);
        QCOMPARE(coffee.fiscalName(), QStringLiteral("KAFA"));
        QVERIFY(!coffee.discountList());
    }

    void loadItemFailures_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown item") << 404 << "Artikal nije pronadjen";
        QTest::newRow("unknown tax") << 11 << "Porez nije pronadjen";
    }
    // The line starts out filled to show that both failures clear it, so an itemId of 0 tells the
    // caller that nothing was loaded.
    void loadItemFailures()
    {
        QFETCH(int, id);
        QFETCH(QString, message);
        ReceiptItem line = plainLine(7, 3.0, 2.0, QStringLiteral("Staro"));
        LogCapture log;
        line.loadItem(id);
        QVERIFY(log.contains(message, QtWarningMsg));
        QCOMPARE(line.itemId, 0u);
        QCOMPARE(line.name(), QStringLiteral("?"));
        QCOMPARE(line.price(), 0.0);
    }

    void loadRow_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("total");
        const QVariantMap base { { "id", 9 },           { "remote_id", 709 }, { "name", "Kafa" },
                                 { "fiscal_name", "" }, { "price", 4.0 },     { "tax_id", 1 } };
        QVariantMap stored = base;
        stored.insert("quantity", 3);
        stored.insert("discount", -1.5);
        // 3 x 4.00 - 1.50 = 10.50: the stored discount is an amount for the whole line, not per
        // piece.
        QTest::newRow("stored line") << stored << 3.0 << 10.5;
        // Without a quantity field the line counts as one piece.
        QTest::newRow("catalogue row") << base << 1.0 << 4.0;
    }
    void loadRow()
    {
        QFETCH(QVariantMap, row);
        QFETCH(double, quantity);
        QFETCH(double, total);
        ReceiptItem line;
        LogCapture log;
        line.load(itemRow(row));
        QCOMPARE(line.itemId, 9u);
        QCOMPARE(line.remoteId, 709.0);
        QCOMPARE(line.quantity(), quantity);
        QCOMPARE(line.total(), total);
        QCOMPARE(line.fiscalName(), QStringLiteral("Kafa"));
        // load() takes its figures from the record and attaches no catalogue item, unlike
        // loadItem().
        QVERIFY(!line.item);
        // A row names no store: no stock statement runs (none could, there is no database here).
        QCOMPARE(line.stock, 0.0);
        QVERIFY(!log.contains(QStringLiteral("greska ucitavanja kolicine")));
    }

    // The two failures end differently: an unknown tax leaves the former line untouched, whereas
    // an empty record clears it. loadItem() clears the line in the unknown tax case too.
    void loadRowFailures()
    {
        ReceiptItem line = plainLine(7, 3.0, 2.0, QStringLiteral("Staro"));
        {
            LogCapture log;
            line.load(itemRow({ { "id", 9 }, { "name", "Kafa" }, { "price", 4.0 }, { "tax_id", 99 } }));
            QVERIFY(log.contains(QStringLiteral("nije pronadjen odgovarajuci porez"), QtCriticalMsg));
            QVERIFY(log.contains(QStringLiteral(" za artikal  \"9\"")));
        }
        QCOMPARE(line.itemId, 7u);
        QCOMPARE(line.name(), QStringLiteral("Staro"));
        LogCapture log;
        line.load(QSqlRecord());
        QVERIFY(log.contains(QStringLiteral("zapis artikla je prazan"), QtWarningMsg));
        QCOMPARE(line.itemId, 0u);
    }

    void debugText()
    {
        ReceiptItem line = plainLine(9, 2.5, 2, QStringLiteral("Kafa"));
        line.discountAmount = -0.5;
        // The leading :: is needed because this member function hides the free function of the
        // same name. The 2.5 is the unit price, not the total of 4.50.
        QCOMPARE(::debugText(line), QStringLiteral("\"Kafa\" 9 2.5 -0.5 "));
    }

    void loadStock_data() { TestDatabase::driverRows(); }
    // Stock is what a subject received as customer minus what it supplied, over documents with
    // status 'ok'. For subject 5 that is 10 - 3 = 7, without the open document's 100; for subject
    // 6 it is 3 + 50 - 10 = 43, including the document that has no supplier.
    void loadStock()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installReceiptCatalogue();
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, address) VALUES (5, 'Magacin', ''), "
                                                  "(6, 'Drugi', '')")));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO document (id, issue_date, status, customer_id, supplier_id) VALUES "
                           "(1, '2026-01-05 10:00:00', 'ok', 5, 6), (2, '2026-01-06 10:00:00', 'ok', 6, 5), "
                           "(3, '2026-01-07 10:00:00', 'open', 5, 6), (4, '2026-01-08 10:00:00', 'ok', 6, NULL)")));
        // Item 8 shares the first document, so a sum that ignored the item would give 17 - 3 = 14
        // instead of 7.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO document_item (document_id, item_id, quantity, price) VALUES "
                           "(1, 9, 10, 2.2), (1, 8, 7, 3), (2, 9, 3, 2.2), (3, 9, 100, 2.2), (4, 9, 50, 2.2)")));
        ReceiptItem line;
        line.loadItem(9);
        line.loadStock(5);
        QCOMPARE(line.stock, 7.0);
        line.loadStock(6);
        QCOMPARE(line.stock, 43.0);
        line.loadStock(77);
        QCOMPARE(line.stock, 0.0);
        ReceiptItem unsold;
        unsold.loadItem(10);
        // The 4 shows that an item without movements writes 0 instead of leaving the old figure.
        unsold.stock = 4;
        unsold.loadStock(5);
        QCOMPARE(unsold.stock, 0.0);

        line.loadStock(5);
        // Renaming the table makes the query fail. The stock was loaded as 7 just before, so
        // finding 7 afterwards shows that an error keeps the last figure.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item RENAME TO document_item_gone")));
        LogCapture log;
        line.loadStock(5);
        QVERIFY(log.contains(QStringLiteral("greska ucitavanja kolicine za artikal"), QtCriticalMsg));
        QCOMPARE(line.stock, 7.0);
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included here;
// without it the meta-object members would be undefined at link time.
QTEST_MAIN(TestReceiptItem)
#include "tst_receiptitem.moc"
