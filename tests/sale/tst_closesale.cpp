/*
 * Closes sales through PosCore::completeCurrentDocument and checks in the database and in the
 * engine what was stored, numbered and taken from stock. A test first calls openShop, which reads
 * the driver column of its data row, clears the shared lists and fills a new database; then it
 * makes a PosCore, gives it store 5 and puts lines into the current document with newSale. When
 * openShop gives false the test has to return at once, since the skip or failure is already
 * recorded. The failure tests break a table, a trigger or the link, check that the sale is still
 * open, and mostly close it again to see that stock moves once. The lists are static and outlive a
 * test, so cleanup clears them together with the connections.
 */
#include "../documents/documentlists.h"
#include "../documents/reportfixture.h"
#include "catalogue/itemstockmodel.h"
#include "commitdropproxy.h"
#include "core/serviceowner.h"
#include "database/sequence.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/opendocumentmodel.h"
#include "enginedatabase.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "logcapture.h"
#include "previewcloser.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Items 1 and 2, store 5 with stock row 1 of item 1, customer 8; document type 1 with the given flags.
bool storeShop(double stock, int stockEffect, int report, int fiscal, int code)
{
    // The server schema gets the lines' stock row and the closure id from migrations.
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // The column is added only where it is missing, because a second ADD of the same column would
    // be an SQL error and stop the setup.
    if (!db.record(QStringLiteral("document_item")).contains(QStringLiteral("item_stock_id"))
        && !TestDatabase::exec(QStringLiteral("ALTER TABLE document_item ADD item_stock_id INT NULL")))
        return false;
    if (!enginedatabase::addClosureColumn())
        return false;
    // The chain stops at the first insert that fails. In the last statement arg fills the lowest
    // marker first, so the order is customer column, stock effect, code, report, fiscal, which
    // differs from the order of the parameters; %1 is a column name and not a value.
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES "
                                             "(1, 'A1', 'Majica', 3, 1), (2, 'B2', 'Kapa', 20, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code) VALUES "
                                             "(5, 'Centar', 'store', '07'), (8, 'Kupac', 'partner', 'K')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, item_id, subject_id, quantity) VALUES "
                                             "(1, 1, 5, %1)")
                                  .arg(stock))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES (1, 'Racun', 'invoice', 0, %2, 1, "
                                             "%3, %4, %5, 0, 1)")
                                  .arg(customerColumn())
                                  .arg(stockEffect)
                                  .arg(code)
                                  .arg(report)
                                  .arg(fiscal));
}

// These lists and the sequence map are shared by the whole process, so counters from one database
// would otherwise be used with the next. qDeleteAll frees the sequences but leaves their pointers
// in the map, hence the clear after it.
void resetTables()
{
    resetCatalogue();
    resetDocumentLists();
    ServiceOwner::resetTables();
    qDeleteAll(Sequence::map);
    Sequence::map.clear();
}

// A stockRow of 0 means that the line names no stock row. The price is 3 unless the caller changes
// it, so 2 pieces make 6. The item has no owner until newSale adds it to a document.
DocumentItem *line(int itemId, double quantity, int stockRow)
{
    auto *item = new DocumentItem();
    item->setItemId(itemId);
    item->setQuantity(quantity);
    item->setPrice(3);
    item->setDescription(QStringLiteral("Stavka"));
    item->setItemStockId(stockRow);
    return item;
}

// The engine's current (new) sale, of type 1 with the lines.
Document *newSale(PosCore &engine, const QList<DocumentItem *> &lines)
{
    // The document is the one the engine holds at this moment. After a successful close that is a
    // new open sale, so a second call fills the next sale and not the closed one.
    Document *sale = engine.document();
    sale->setTypeId(1);
    for (DocumentItem *item : lines)
        sale->items->add(item);
    return sale;
}

// Reads the table and not the engine's model, so a quantity changed only in memory does not pass
// for a stored one.
double stockOf(int rowId)
{
    return TestDatabase::value(QStringLiteral("SELECT quantity FROM item_stock WHERE id = %1").arg(rowId)).toDouble();
}

// Counts rows of any status. The table name goes into the statement as text, because SQL cannot
// bind a name as a parameter.
int count(const QString &table)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Declares only the column; the calling data function adds the rows. The name driver must stay,
// since openShop fetches it by that name.
void addDriverRows()
{
    QTest::addColumn<QString>("driver");
}

} // namespace

class TestCloseSale : public QObject
{
    Q_OBJECT

private:
    // Kept as a member so that the database outlives the engine, which is local to the test
    // function and is gone before cleanup runs.
    std::unique_ptr<TestDatabase> database;

    // The defaults give 10 pieces in stock row 1, a type that takes stock out, no automatic print,
    // no fiscal receipt and numbering switched on. A test names only what it needs to differ, but
    // has to pass the arguments before it as well.
    bool openShop(double stock = 10, int stockEffect = -1, int report = 0, int fiscal = 0, int code = 1)
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            // The QSKIP and QFAIL macros contain a return without a value and do not fit a
            // function returning bool. The functions behind them only record the result, so false
            // has to tell the caller to stop.
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        // Lists are emptied and connections closed before the new database is made, so nothing
        // loaded from the previous one is left for the engine. The assignment builds the new
        // object before it would destroy an old one; cleanup has already emptied the pointer, so
        // the two do not overlap.
        resetTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        if (!database->open() || !storeShop(stock, stockEffect, report, fiscal, code)) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    // QSignalSpy keeps signal arguments as QVariant, so the pointer type must be known to the
    // meta-type system before documentChanged is recorded.
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void cleanup()
    {
        // Runs after every data row, also after a failed check, since a failing QVERIFY leaves
        // only the test function.
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void closes_data() { TestDatabase::driverRows(); }
    void closes()
    {
        if (!openShop())
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        // Two pieces from stock row 1, which holds 10, so 8 must be left.
        Document *sale = newSale(engine, { line(1, 2, 1) });
        QSignalSpy changed(&engine, &PosCore::documentChanged);
        QVERIFY(engine.completeCurrentDocument());
        const int id = TestDatabase::value(QStringLiteral("SELECT MAX(id) FROM document")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document WHERE id = %1").arg(id)).toString(),
                 QStringLiteral("ok"));
        // The code is made of the year, the store's code 07 set in storeShop, and the number 1,
        // the first in a new database.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT code FROM document WHERE id = %1").arg(id)).toString(),
                 QStringLiteral("%1.07-1").arg(QDate::currentDate().year()));
        QCOMPARE(count(QStringLiteral("document_item")), 1);
        QCOMPARE(stockOf(1), 8.0);
        // A new open sale is current; the closed one is neither listed nor kept.
        QCOMPARE(changed.count(), 1);
        Document *next = changed.first().first().value<Document *>();
        QCOMPARE(next, engine.document());
        // From here on sale serves only as an address to compare; its contents are not read after
        // the close.
        QVERIFY(next != sale);
        QCOMPARE(next->status(), QStringLiteral("open"));
        QVERIFY(!engine.openDocumentModel()->idMap.contains(id));
        QVERIFY(engine.openDocumentModel()->keptDocuments.isEmpty());

        // A closed document is not closed twice.
        engine.document()->setStatus(QStringLiteral("ok"));
        LogCapture log;
        // Closing a document whose status is already ok counts as success, so the call gives true.
        // That it stored nothing shows in the log text and in the document count, which stays 1.
        QVERIFY(engine.completeCurrentDocument());
        QVERIFY(log.text().contains(QStringLiteral("Dokument je vec zakljucen")));
        QCOMPARE(count(QStringLiteral("document")), 1);
    }

    void stockCheck_data()
    {
        addDriverRows();
        QTest::addColumn<bool>("requireStock");
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<double>("left");
        // The sale has two lines on the same stock row, 2 and 5 pieces, so the check has to add
        // them up: each line alone would fit into 6, but 7 do not. With 7 in stock the sale closes
        // and leaves 0. Without the check 6 - 7 gives -1.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "short") << driver.second << true << 6.0 << false << 6.0;
            QTest::newRow(driver.first + "exact") << driver.second << true << 7.0 << true << 0.0;
            QTest::newRow(driver.first + "not required") << driver.second << false << 6.0 << true << -1.0;
        }
    }
    void stockCheck()
    {
        QFETCH(bool, requireStock);
        QFETCH(double, stock);
        QFETCH(bool, closed);
        QFETCH(double, left);
        if (!openShop(stock))
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        engine.setRequireStock(requireStock);
        // A line without stock row neither blocks nor counts.
        Document *sale = newSale(engine, { line(1, 2, 1), line(1, 5, 1), line(2, 1, 0) });
        LogCapture log;
        QCOMPARE(engine.completeCurrentDocument(), closed);
        QCOMPARE(stockOf(1), left);
        // A refused sale must leave no trace: the same document is still current and open, and the
        // table has no row. Stock was compared above for both outcomes.
        if (!closed) {
            QVERIFY(log.text().contains(QStringLiteral("Nemate dovoljno zaliha za ovu prodaju...")));
            QCOMPARE(engine.document(), sale);
            QCOMPARE(sale->status(), QStringLiteral("open"));
            QCOMPARE(count(QStringLiteral("document")), 0);
        } else {
            // The line without stock row made one of its own in the engine's store.
            QCOMPARE(TestDatabase::value(
                         QStringLiteral("SELECT quantity FROM item_stock WHERE item_id = 2 AND subject_id = 5"))
                         .toDouble(),
                     -1.0);
        }
    }

    void stockEffects_data()
    {
        addDriverRows();
        QTest::addColumn<int>("effect");
        QTest::addColumn<double>("left");
        // One line of 4 pieces meets a stock of 10. Effect 0 leaves 10, 1 adds to 14, -1 takes
        // down to 6. Effects 2 and -2 do not add but replace the quantity, with 4 and -4. An
        // effect outside these, here 5, leaves the stock alone.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "none") << driver.second << 0 << 10.0;
            QTest::newRow(driver.first + "in") << driver.second << 1 << 14.0;
            QTest::newRow(driver.first + "out") << driver.second << -1 << 6.0;
            QTest::newRow(driver.first + "count") << driver.second << 2 << 4.0;
            QTest::newRow(driver.first + "negative count") << driver.second << -2 << -4.0;
            QTest::newRow(driver.first + "unknown") << driver.second << 5 << 10.0;
        }
    }
    void stockEffects()
    {
        QFETCH(int, effect);
        QFETCH(double, left);
        if (!openShop(10, effect))
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        newSale(engine, { line(1, 4, 1) });
        QVERIFY(engine.completeCurrentDocument());
        QCOMPARE(stockOf(1), left);
        // The engine's own list must agree with the table. The cast has no check, so stock row 1
        // has to be in the list by now.
        QCOMPARE(static_cast<ItemStock *>(engine.itemStockModel()->idMap.value(1))->quantity(), left);
    }

    void autoPrint_data()
    {
        addDriverRows();
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("customer");
        QTest::addColumn<bool>("printed");
        // Report 0 does not print even with a customer, 1 prints only when the sale has one, and
        // both 2 and 3 print without. Customer 0 stands for a sale with no customer.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "never") << driver.second << 0 << 8 << false;
            QTest::newRow(driver.first + "no customer") << driver.second << 1 << 0 << false;
            QTest::newRow(driver.first + "customer") << driver.second << 1 << 8 << true;
            QTest::newRow(driver.first + "always") << driver.second << 2 << 0 << true;
            QTest::newRow(driver.first + "always 3") << driver.second << 3 << 0 << true;
        }
    }
    void autoPrint()
    {
        QFETCH(int, report);
        QFETCH(int, customer);
        QFETCH(bool, printed);
        if (!openShop(10, -1, report))
            return;
        // The invoice template reads the contact table of the migrated schema.
        QVERIFY(migrateContacts());
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        Document *sale = newSale(engine, { line(1, 1, 1) });
        sale->setCustomerId(customer);
        // The automatic print is a preview.
        PreviewCloser previews;
        LogCapture log;
        QVERIFY(engine.completeCurrentDocument());
        // The log line and the number of previews are both checked, so a print that is announced
        // but not shown, or shown without being announced, fails the test.
        QCOMPARE(log.text().contains(QStringLiteral("Automatska stampa nakon zaključenja - dokument: ")), printed);
        QCOMPARE(previews.count, printed ? 1 : 0);
    }

    void fiscal_data() { TestDatabase::driverRows(); }
    void fiscal()
    {
        if (!openShop(10, -1, 0, 1))
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        newSale(engine, { line(1, 1, 1) });
        {
            // The inner block ends this capture before the second close, so the check further down
            // that the skipped receipt is not mentioned looks only at the second sale's messages.
            LogCapture log;
            QVERIFY(engine.completeCurrentDocument());
            // No printer configured: the hand-off says so.
            QVERIFY(log.contains(QStringLiteral("Preskocen fiskalni racun (0), stampac nije podesen"), QtCriticalMsg));
        }
        const int closure = engine.fiscalClosureModel()->currentId();
        QVERIFY(closure > 0);
        // The query needs no WHERE, as this is the only document stored so far. It shows that the
        // sale was tied to the closure the engine has current.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT fiscal_closure_id FROM document")).toInt(), closure);

        // Fiscalised before: not sent again.
        Document *again = newSale(engine, { line(1, 1, 1) });
        // The close sees the sale as fiscalised by this value in the document. The sale is a new
        // one, since the first close replaced the current document.
        again->insert(QStringLiteral("fiscal_id"), 77);
        LogCapture log;
        QVERIFY(engine.completeCurrentDocument());
        QVERIFY(log.text().contains(QStringLiteral("Fiskalizacija ranije zavrsena, fiskalni id  77")));
        QVERIFY(!log.text().contains(QStringLiteral("Preskocen fiskalni racun (0)")));
    }

    // What the fiscal printer cannot print is refused before anything is stored: the sale stays open, the
    // stock as it was, and the cashier reads why.
    void beyondPrinterLimits_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("error");
        // Each row goes over one limit and names the message for it. In the line amount row the
        // product is what is refused, 50000 * 500 = 25000000.00, and not the quantity or the
        // price. In the last row -2 * 3 gives the total of -6.00.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "quantity 1e9")
                << driver.second << 1e9 << 3.0
                << QStringLiteral("Kolicina 1000000000.000 artikla Stavka je van granica");
            QTest::newRow(driver.first + "price")
                << driver.second << 1.0 << 1e8 << QStringLiteral("Cijena 100000000.00 artikla Stavka je van granica");
            QTest::newRow(driver.first + "line amount")
                << driver.second << 50000.0 << 500.0
                << QStringLiteral("Iznos 25000000.00 artikla Stavka je van granica");
            QTest::newRow(driver.first + "negative total")
                << driver.second << -2.0 << 3.0 << QStringLiteral("Fiskalni racun ne moze imati negativan iznos -6.00");
        }
    }
    void beyondPrinterLimits()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, error);
        if (!openShop(10, -1, 0, 1))
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        DocumentItem *item = line(1, quantity, 1);
        item->setPrice(price);
        Document *sale = newSale(engine, { item });
        LogCapture log;
        QVERIFY(!engine.completeCurrentDocument());
        // Only the beginning is compared, so the message may go on after it. The next check wants
        // the whole of it in the log as a critical message.
        QVERIFY2(engine.lastError().startsWith(error), qPrintable(engine.lastError()));
        QVERIFY(log.contains(engine.lastError(), QtCriticalMsg));
        QCOMPARE(engine.document(), sale);
        QCOMPARE(sale->status(), QStringLiteral("open"));
        QCOMPARE(count(QStringLiteral("document")), 0);
        QCOMPARE(stockOf(1), 10.0);
    }

    // A fiscal sale whose configured printer is not there is not closed without its receipt.
    void configuredPrinterMissing_data() { TestDatabase::driverRows(); }
    void configuredPrinterMissing()
    {
        if (!openShop(10, -1, 0, 1))
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        // An id is set here, unlike in fiscal(), where the engine has no printer id and the sale
        // closes with a logged skip. A printer that is configured but cannot be found refuses the
        // close instead.
        engine.setFiscalPrinterId(QStringLiteral("/nema-fp"));
        Document *sale = newSale(engine, { line(1, 1, 1) });
        QVERIFY(!engine.completeCurrentDocument());
        QCOMPARE(engine.lastError(),
                 QStringLiteral("Fiskalni stampac /nema-fp nije dostupan, dokument nije zakljucen"));
        QCOMPARE(sale->status(), QStringLiteral("open"));
        QCOMPARE(count(QStringLiteral("document")), 0);
        QCOMPARE(stockOf(1), 10.0);
    }

    void failedSave_data() { TestDatabase::driverRows(); }
    void failedSave()
    {
        if (!openShop(10, -1, 0, 1))
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        Document *sale = newSale(engine, { line(1, 3, 1) });
        QSignalSpy changed(&engine, &PosCore::documentChanged);
        // With the table renamed the lines cannot be stored, while document and item_stock are
        // still there to be written. Their unchanged contents afterwards show that the failed
        // close left no part behind.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item RENAME TO document_item_gone")));
        LogCapture log;
        QVERIFY(!engine.completeCurrentDocument());
        QVERIFY(log.text().contains(QStringLiteral("Greska cuvanja dokumenta ")));
        // The name is put back before the counts, since count reads document_item too.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item_gone RENAME TO document_item")));
        QCOMPARE(count(QStringLiteral("document")), 0);
        QCOMPARE(count(QStringLiteral("document_item")), 0);
        QCOMPARE(stockOf(1), 10.0);
        QCOMPARE(engine.document(), sale);
        QCOMPARE(sale->status(), QStringLiteral("open"));
        // The sale in memory must be as it was before the attempt as well: a closure id from the
        // failed close must not stay in it.
        QCOMPARE(sale->value(QStringLiteral("fiscal_closure_id")), QVariant());
        QCOMPARE(changed.count(), 0);

        // The next close stores it.
        QVERIFY(engine.completeCurrentDocument());
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document")).toString(), QStringLiteral("ok"));
        // 10 - 3 = 7, so of the two attempts only the second one moved stock.
        QCOMPARE(stockOf(1), 7.0);
        QCOMPARE(changed.count(), 1);
    }

    // A step after the save that fails keeps what the steps before it stored; the close goes on.
    void laterStepFails_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("failing");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "stock row") << driver.second << QStringLiteral("stock");
            QTest::newRow(driver.first + "numbering") << driver.second << QStringLiteral("number");
        }
    }
    void laterStepFails()
    {
        if (!openShop())
            return;
        QFETCH(QString, failing);
        const bool server = database->driver() == QLatin1String("QMYSQL");
        // Gives item 2 a stock row of its own, so that the second line has a row to move and the
        // trigger has one to refuse.
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO item_stock (id, item_id, subject_id, quantity) VALUES (2, 2, 5, 10)")));
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        Document *sale = newSale(engine, { line(1, 2, 1), line(2, 4, 2) });
        // The trigger refuses only row 2, the row of the second line, so the first line's movement
        // can succeed before it. In SQLite, ABORT undoes just the failing statement and leaves the
        // transaction open, which lets the close go on. The two databases write the same refusal
        // in different syntax.
        if (failing == QLatin1String("stock"))
            QVERIFY(TestDatabase::exec(
                server ? QStringLiteral("CREATE TRIGGER stock_refused BEFORE UPDATE ON item_stock FOR EACH ROW BEGIN "
                                        "IF NEW.id = 2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
                                        "END IF; END")
                       : QStringLiteral("CREATE TRIGGER stock_refused BEFORE UPDATE ON item_stock WHEN NEW.id = 2 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE sequence RENAME TO sequence_gone")));
        LogCapture log;
        QVERIFY(engine.completeCurrentDocument());
        QVERIFY(engine.document() != sale);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document")).toString(), QStringLiteral("ok"));
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        // Both failures leave the first line's movement in place: 10 - 2 = 8.
        QCOMPARE(stockOf(1), 8.0);
        const QString code = TestDatabase::value(QStringLiteral("SELECT code FROM document")).toString();
        if (failing == QLatin1String("stock")) {
            // The rows before the failed one are moved, the rest not; the number is given all the same.
            QCOMPARE(stockOf(2), 10.0);
            QCOMPARE(code, QStringLiteral("%1.07-1").arg(QDate::currentDate().year()));
        } else {
            // Closed without a number.
            QCOMPARE(stockOf(2), 6.0);
            QCOMPARE(code, QString());
            // COALESCE turns a NULL number into 0, so a number left empty and one stored as 0 both
            // pass as not given.
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COALESCE(number, 0) FROM document")).toInt(), 0);
            QVERIFY(log.text().contains(QStringLiteral("Sekvenca nije dala broj ")));
        }
    }

    // A transaction undone whole in the middle of the close, as after a deadlock or a lost link: nothing of the
    // sale is stored or moved, it stays open, and the next close stores it once.
    void transactionUndone_data() { TestDatabase::driverRows(); }
    void transactionUndone()
    {
        if (!openShop())
            return;
        // RAISE(ROLLBACK) used below is SQLite's own; the test is skipped on the server and not
        // counted as failed.
        if (database->driver() == QLatin1String("QMYSQL"))
            QSKIP("a server trigger cannot undo the whole transaction");
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        // The second line has no stock row: the close makes one.
        Document *sale = newSale(engine, { line(1, 3, 1), line(2, 1, 0) });
        QSignalSpy changed(&engine, &PosCore::documentChanged);
        // Numbering creates its counter: the database undoes everything the close wrote before.
        QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TRIGGER sequence_undone BEFORE INSERT ON sequence BEGIN "
                                                  "SELECT RAISE(ROLLBACK, 'undone'); END")));
        LogCapture log;
        QVERIFY(!engine.completeCurrentDocument());
        QVERIFY(log.text().contains(QStringLiteral("Greska cuvanja dokumenta ")));
        QCOMPARE(count(QStringLiteral("document")), 0);
        QCOMPARE(count(QStringLiteral("document_item")), 0);
        // Only the row from storeShop is left. The row the close made for the second line went
        // with the transaction.
        QCOMPARE(count(QStringLiteral("item_stock")), 1);
        QCOMPARE(stockOf(1), 10.0);
        // The database undoes its tables but not the engine's memory, so the model must have
        // dropped the new row and returned to 10 as well.
        QCOMPARE(engine.itemStockModel()->rows.size(), 1);
        QCOMPARE(engine.itemStockModel()->at(0)->quantity(), 10.0);
        QCOMPARE(engine.document(), sale);
        QCOMPARE(sale->status(), QStringLiteral("open"));
        // Id 0 marks a sale and a line that are not stored. An id kept from the undone insert
        // would point to a row that does not exist when the sale is saved again.
        QCOMPARE(sale->id(), 0);
        QCOMPARE(sale->items->at(0)->id(), 0);
        QCOMPARE(changed.count(), 0);

        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TRIGGER sequence_undone")));
        QVERIFY(engine.completeCurrentDocument());
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document")).toString(), QStringLiteral("ok"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT code FROM document")).toString(),
                 QStringLiteral("%1.07-1").arg(QDate::currentDate().year()));
        // 10 - 3 = 7: the movement undone in the first attempt is made once in the second.
        QCOMPARE(stockOf(1), 7.0);
        // The counter is the sale's own, though its first making was undone.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT value FROM sequence WHERE name = 'invoice.'")).toInt(), 1);
        QCOMPARE(count(QStringLiteral("sequence")), 1);
        // One row from storeShop and one made for the line of item 2, which had none. That row
        // starts from nothing, so selling 1 piece leaves -1.
        QCOMPARE(count(QStringLiteral("item_stock")), 2);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity FROM item_stock WHERE item_id = 2")).toDouble(),
                 -1.0);
        QCOMPARE(engine.itemStockModel()->rows.size(), 2);
        QCOMPARE(changed.count(), 1);
    }

    // A link lost at the save: a sale reported closed is stored; one not stored stays open and moved nothing.
    void droppedConnection_data() { TestDatabase::driverRows(); }
    void droppedConnection()
    {
        if (!openShop())
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        Document *sale = newSale(engine, { line(1, 3, 1) });
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // The id is asked over the engine's own connection and the kill is sent over another
            // one, so the engine meets a dead link only when it next uses it.
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            // SQLite has no link to lose. With query_only on, reading works and every write fails,
            // which gives a close that cannot save.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        // The result is kept and not checked at once, because on the server both outcomes are
        // allowed: the close may have found a new link and stored the sale, or given up. The
        // checks after it follow the answer. On SQLite only false is right.
        const bool closed = engine.completeCurrentDocument();
        if (!server)
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        if (!server)
            QVERIFY(!closed);
        if (closed) {
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document")).toString(),
                     QStringLiteral("ok"));
            QCOMPARE(count(QStringLiteral("document_item")), 1);
            return;
        }
        QCOMPARE(count(QStringLiteral("document")), 0);
        QCOMPARE(count(QStringLiteral("document_item")), 0);
        QCOMPARE(stockOf(1), 10.0);
        QCOMPARE(engine.document(), sale);
        QCOMPARE(sale->status(), QStringLiteral("open"));

        QVERIFY(engine.completeCurrentDocument());
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 1);
        QCOMPARE(stockOf(1), 7.0);
    }

    // Closes whose commit is cut (MariaDB): each sale is stored once, with its lines, and moves stock once.
    void cutCommits_data() { CommitDropProxy::cutRows(); }
    void cutCommits()
    {
        QFETCH(int, cut);
        // Twenty sales of one piece each take the 30 down to 10, so the stock does not run out on
        // the way.
        if (!openShop(30))
            return;
        CommitDropProxy proxy(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
        QVERIFY(proxy.isListening());
        Baza *baza = Baza::instance();
        QSqlDatabase db = baza->threadConnection();
        // Routing changes where the connection goes when it is next opened; the link already open
        // does not pass the proxy. A made-up connection error therefore marks it as lost, and
        // reopenIfLost opens it anew. The one link counted by the proxy proves that the path is in
        // use.
        CommitDropProxy::route(db, proxy.path());
        QVERIFY(
            baza->noteError(db, QSqlError(QString(), QString(), QSqlError::ConnectionError, QStringLiteral("2006"))));
        QVERIFY(baza->reopenIfLost(db));
        QCOMPARE(proxy.links(), 1);

        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        // Only a cut after the server's answer lets the first close report success. With the other
        // cuts it must give false and leave the sale open, and the loop closes it a second time.
        const bool committed = cut == CommitDropProxy::AfterAnswer;
        for (int sale = 1; sale <= 20; ++sale) {
            Document *open = newSale(engine, { line(1, 1, 1), line(2, 2, 0) });
            // Armed once for each sale, just before its first close, so the repeated close is not
            // cut.
            proxy.cutNextCommit();
            QCOMPARE(engine.completeCurrentDocument(), committed);
            if (!committed) {
                QCOMPARE(engine.document(), open);
                QCOMPARE(open->status(), QStringLiteral("open"));
                QVERIFY(engine.completeCurrentDocument());
            }
            QVERIFY(engine.document() != open);
            // The counts are compared after each sale, so a sale stored twice by the repeated
            // close shows at once and not only in the totals. After sale 3 there are 3 documents,
            // 6 lines and 27 pieces in row 1.
            QCOMPARE(count(QStringLiteral("document")), sale);
            QCOMPARE(count(QStringLiteral("document_item")), 2 * sale);
            QCOMPARE(stockOf(1), 30.0 - sale);
            // The line without a stock row makes a row of the store at each close.
            QCOMPARE(count(QStringLiteral("item_stock")), 1 + sale);
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT SUM(quantity) FROM item_stock WHERE item_id = 2"))
                         .toDouble(),
                     -2.0 * sale);
        }
        // One cut for each sale: none was left unused and none hit a repeated close.
        QCOMPARE(proxy.cuts(), 20);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document WHERE status = 'ok'")).toInt(), 20);
        // Twenty different codes mean that no number was given to two sales, also where a close
        // had to be repeated.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(DISTINCT code) FROM document")).toInt(), 20);
        // A depth above 0 would mean that a cut commit left the connection inside a transaction,
        // and later writes would wait for a commit that does not come.
        QCOMPARE(baza->transactionDepth(db), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc file has to be included here,
// after the class.
QTEST_MAIN(TestCloseSale)
#include "tst_closesale.moc"
