/*
 * Checks the stock list of a store against documents written straight into the database. The
 * helpers insert a small catalogue and turn short text lines into documents with their items; the
 * form is built afterwards for store 10, and its table and total label are read back as text. A
 * document with the store as customer adds to the stock, one with the store as supplier takes from
 * it, and documents that are not finished count for nothing. Further tests compare the SQL for the
 * driver in use and look at the form when its statement fails.
 */
#include "gui/storestockform.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Store 10 and partner 20; item 1 at 4.00 and item 3 at 1.00 in group "Majice", item 2 at 2.50 without a group.
bool storeCatalogue()
{
    // The chain stops at the first insert that fails and returns false. The collection goes in
    // before the items that refer to it.
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (10, 'Magacin'), (20, 'Partner')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES (1, 'Majice')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, collection_id) VALUES "
                                             "(1, 'A1', 'Majica', 4.00, 1), (2, 'B2', 'Kapa', 2.50, NULL), "
                                             "(3, 'C3', 'Šal', 1.00, 1)"));
}

// Documents as "status customer supplier item*quantity ...", "-" for no partner.
bool storeDocuments(const QStringList &documents)
{
    // Line ids run on across the documents, since a count restarted for each document would repeat
    // ids in document_item.
    int lineId = 0;
    for (int number = 0; number < documents.size(); ++number) {
        // "ok 10 20 1*2 1*3" gives five parts: the status, customer 10, supplier 20, and two lines
        // for item 1 with quantities 2 and 3.
        const QStringList parts = documents.at(number).split(QLatin1Char(' '));
        // The result is put into the SQL without quotes, so "-" becomes a real NULL and an id
        // stays a number.
        const auto partner = [](const QString &id) { return id == QLatin1String("-") ? QStringLiteral("NULL") : id; };
        const int documentId = number + 1;
        // The first arg() fills %1 with the document id; the call with three arguments then fills
        // %2 to %4 in one pass.
        if (!TestDatabase::exec(QStringLiteral("INSERT INTO document (id, status, customer_id, supplier_id, "
                                               "issue_date) VALUES (%1, '%2', %3, %4, '2026-01-05 10:00:00')")
                                    .arg(documentId)
                                    .arg(parts.at(0), partner(parts.at(1)), partner(parts.at(2)))))
            return false;
        for (const QString &line : parts.mid(3)) {
            const QStringList itemQuantity = line.split(QLatin1Char('*'));
            // The line price is 0 on purpose for the figures: a value such as 12.00 can then come
            // only from the price in item.
            if (!TestDatabase::exec(QStringLiteral("INSERT INTO document_item (id, document_id, item_id, quantity, "
                                                   "price) VALUES (%1, %2, %3, %4, 0)")
                                        .arg(++lineId)
                                        .arg(documentId)
                                        .arg(itemQuantity.at(0), itemQuantity.at(1))))
                return false;
        }
    }
    return true;
}

// The rows as the view draws them: "group|name|price|quantity|value".
QStringList shownRows(QTableView *table)
{
    QStringList rows;
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QVariant value = model->index(row, column).data();
            // A column with a styled delegate is drawn through it, which gives the fixed decimals;
            // for other columns the cast is null and the plain value is taken.
            auto *numbers = qobject_cast<QStyledItemDelegate *>(table->itemDelegateForColumn(column));
            cells.append(numbers ? numbers->displayText(value, QLocale()) : value.toString());
        }
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace

// The stock of a store worked out from its finished documents.
class TestStoreStockForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row too, also when a check failed, so the next row starts without
    // connections left from this one.
    void cleanup() { TestDatabase::closeAll(); }

    void figures_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");
        for (const auto &driver : TestDatabase::drivers()) {
            // The joined name is a temporary that lives until newRow returns; that is enough
            // because newRow keeps its own copy.
            const auto row = [&driver](const char *name) -> QTestData & {
                return QTest::newRow((driver.first + name).constData());
            };
            // Received 2 + 3, delivered 2, leaves 3 pieces; 3 * 4.00 = 12.00.
            row("received and delivered") << driver.second << QStringList { "ok 10 20 1*2 1*3", "ok 20 10 1*2" }
                                          << QStringList { "Majice|Majica|4.00|3.00|12.00" } << "12.00  ";
            // Only the two "ok" documents count: 5 - 2 = 3. The open and storno quantities would
            // change the result visibly if they slipped in.
            row("only finished documents count") << driver.second
                                                 << QStringList { "ok 10 20 1*5", "open 10 20 1*100",
                                                                  "storno 10 20 1*7", "ok 20 10 1*2", "open 20 10 1*1" }
                                                 << QStringList { "Majice|Majica|4.00|3.00|12.00" } << "12.00  ";
            // The store received neither item, so both are left out instead of showing as -5 and
            // -1, and the total is 0.00 with no rows to add.
            row("supplier only") << driver.second << QStringList { "ok 20 10 1*5", "ok - 10 2*1" } << QStringList()
                                 << "0.00  ";
            // Item 3 was received and fully delivered, 2 - 2 = 0, and still has a row because it
            // came in once. Item 2 has 6 + 4 - 4 = 6 pieces, 6 * 2.50 = 15.00; without a
            // collection its group is empty. The rows are compared in order, so the named group
            // must come before the empty one.
            row("several items, group first")
                << driver.second << QStringList { "ok 10 20 2*6 3*2", "ok 10 - 2*4", "ok 20 10 2*4 3*2" }
                << QStringList { "Majice|Šal|1.00|0.00|0.00", "|Kapa|2.50|6.00|15.00" } << "15.00  ";
            row("no documents") << driver.second << QStringList() << QStringList() << "0.00  ";
        }
    }
    void figures()
    {
        QFETCH(QString, driver);
        QFETCH(QStringList, documents);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        // The driver is checked before a database is made for it, so a machine without that driver
        // skips the row instead of failing it.
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(storeCatalogue());
        QVERIFY(storeDocuments(documents));

        // The form must come after the inserts, as nothing here asks it to read again.
        StoreStockForm form(10);
        QCOMPARE(form.windowTitle(), QStringLiteral("Stanje artikala"));
        auto *table = form.findChild<QTableView *>(QStringLiteral("tableView"));
        QVERIFY(table->isSortingEnabled());
        QStringList headers;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            headers.append(table->model()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList { "vrsta", "naziv", "cijena", "kolicina", "ukupno" }));
        QCOMPARE(shownRows(table), rows);
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("ukupno"))->text(), total);
        // The group and the name must keep a delegate that is not a styled one, or shownRows would
        // pass their text through displayText as well.
        for (int column : { 0, 1 })
            QVERIFY(!qobject_cast<QStyledItemDelegate *>(table->itemDelegateForColumn(column)));
    }

    // MySQL gets the statements with if() exactly; SQLite the same with CASE.
    void statementsByDriver_data() { TestDatabase::driverRows(); }
    void statementsByDriver()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        StoreStockForm form(10);
        // lastQuery returns the text with the :pHome placeholder still in it, so the comparison
        // doesn't depend on the store number.
        const QString sent = form.model()->query().lastQuery();
        if (driver == QLatin1String("QMYSQL")) {
            // The whole text is compared, so even a changed space fails, such as the two after
            // "ON".
            QCOMPARE(sent,
                     QStringLiteral(
                         "SELECT ig.name as vrsta, i.name as naziv, i.price as cijena, sum(if(customer_id = :pHome, "
                         "quantity, 0) - if(supplier_id = :pHome, quantity, 0)) as kolicina, sum(i.price * "
                         "(if(customer_id = :pHome, quantity, 0) - if(supplier_id = :pHome, quantity, 0))) as ukupno "
                         "FROM `document` d INNER JOIN `document_item` di ON  d.id = di.document_id INNER JOIN item i "
                         "ON i.id = di.item_id LEFT JOIN collection ig ON ig.id = i.collection_id WHERE d.status = "
                         "'ok' GROUP BY ig.name, i.id, i.name, i.price HAVING sum(if(customer_id = :pHome, 1, 0)) > "
                         "0"));
            // The total sums the grouped statement from outside, so the HAVING rule that drops
            // items never received applies to it as well.
            QCOMPARE(StoreStockForm::totalStatement(driver),
                     QStringLiteral(
                         " SELECT SUM(ukupno) as ukupno from ( SELECT sum(i.price * (if(customer_id = :pHome, "
                         "quantity, 0) - if(supplier_id = :pHome, quantity, 0))) as ukupno FROM `document` d INNER "
                         "JOIN `document_item` di ON  d.id = di.document_id INNER JOIN item i ON i.id = di.item_id "
                         "LEFT JOIN collection ig ON ig.id = i.collection_id WHERE d.status = 'ok' GROUP BY ig.name, "
                         "i.id, i.name, i.price HAVING sum(if(customer_id = :pHome, 1, 0)) > 0) t"));
        } else {
            QVERIFY(!sent.contains(QStringLiteral("if(")));
            QVERIFY(sent.contains(QStringLiteral("sum(CASE WHEN customer_id = :pHome THEN quantity ELSE 0 END - "
                                                 "CASE WHEN supplier_id = :pHome THEN quantity ELSE 0 END)")));
            QVERIFY(sent.contains(QStringLiteral("HAVING sum(CASE WHEN customer_id = :pHome THEN 1 ELSE 0 END) > 0")));
            QVERIFY(!StoreStockForm::totalStatement(driver).contains(QStringLiteral("if(")));
        }
    }

    void failedStatementLeavesEmptyView_data() { TestDatabase::driverRows(); }
    void failedStatementLeavesEmptyView()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(storeCatalogue());
        QVERIFY(storeDocuments({ "ok 10 20 1*5" }));
        // The statement joins collection, so renaming the table makes it fail. This has to follow
        // storeCatalogue(), which still writes to the old name.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE collection RENAME TO collection_gone")));
        // The form reads the stock while it is being built, so the capture must already be in
        // place.
        LogCapture log;
        StoreStockForm form(10);
        QVERIFY(log.contains(QStringLiteral("StoreStockForm Greska citanja stanja magacina 10"), QtWarningMsg));
        QCOMPARE(form.findChild<QTableView *>(QStringLiteral("tableView"))->model()->rowCount(), 0);
        // The document alone would give 5 * 4.00 = 20.00, so 0.00 shows that the failure was
        // handled and not merely that the store was empty.
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("ukupno"))->text(), QStringLiteral("0.00  "));
    }
};

QTEST_MAIN(TestStoreStockForm)
#include "tst_storestockform.moc"
