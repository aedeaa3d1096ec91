#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "database/savesnapshot.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "enginedatabase.h"
#include "logcapture.h"
#include "sale/stockbook.h"

#include <QTest>

namespace {

// Item 1 with stock row 1 of 10 pieces of size M in store 5; document type 1 with the given stock effect.
bool storeStock(int stockEffect)
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    if (!db.record(QStringLiteral("document_item")).contains(QStringLiteral("item_stock_id"))
        && !TestDatabase::exec(QStringLiteral("ALTER TABLE document_item ADD item_stock_id INT NULL")))
        return false;
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES (1, 'A1', 'Majica', 3, 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES (5, 'Centar', 'store')"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO item_stock (id, item_id, subject_id, quantity, size) VALUES (1, 1, 5, 10, 'M')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES (1, 'Racun', 'invoice', 0, %2, 1, "
                                             "0, 0, 0, 0, 1)")
                                  .arg(customerColumn())
                                  .arg(stockEffect));
}

// A document of type 1 with one line of item 1 on the stock row (0: none).
std::unique_ptr<Document> sale(double quantity, int stockRow)
{
    auto document = std::make_unique<Document>();
    document->setTypeId(1);
    auto *line = new DocumentItem();
    line->setItemId(1);
    line->setQuantity(quantity);
    line->setPrice(3);
    line->setDescription(QStringLiteral("Majica"));
    line->setItemStockId(stockRow);
    document->items->add(line);
    return document;
}

// The stock of store 5 with its book, as the engine keeps them.
struct Store
{
    explicit Store(const QObject *owner)
        : book(&model, owner)
    {
        model.load(5);
    }
    ItemStockModel model;
    StockBook book;
};

double stockOf(int rowId)
{
    return TestDatabase::value(QStringLiteral("SELECT quantity FROM item_stock WHERE id = %1").arg(rowId)).toDouble();
}

} // namespace

class TestStockBook : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    // Stands for the engine: the book's log lines start with its name.
    QObject owner;

    bool openStock(int stockEffect)
    {
        return enginedatabase::open(database, [stockEffect] { return storeStock(stockEffect); });
    }

private slots:
    void initTestCase() { owner.setObjectName(QStringLiteral("blagajna")); }
    void cleanup()
    {
        enginedatabase::resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // What a close moved comes back; a stock count, which sets quantities, stays.
    void takeBack_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("effect");
        QTest::addColumn<double>("closed");
        QTest::addColumn<double>("takenBack");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "goods out") << driver.second << -1 << 7.0 << 10.0;
            QTest::newRow(driver.first + "goods in") << driver.second << 1 << 13.0 << 10.0;
            QTest::newRow(driver.first + "stock count") << driver.second << 2 << 3.0 << 3.0;
            QTest::newRow(driver.first + "no effect") << driver.second << 0 << 10.0 << 10.0;
        }
    }
    void takeBack()
    {
        QFETCH(int, effect);
        QFETCH(double, closed);
        QFETCH(double, takenBack);
        if (!openStock(effect))
            return;
        Store store(&owner);
        auto document = sale(3, 1);
        store.book.update(document.get());
        QCOMPARE(stockOf(1), closed);
        store.book.takeBack(document.get());
        QCOMPARE(stockOf(1), takenBack);
        QCOMPARE(static_cast<ItemStock *>(store.model.idMap.value(1))->quantity(), takenBack);
    }

    // A line without stock row goes back into the store's row the close made for it; without one, nothing moves.
    void takeBackWithoutStockRow_data() { TestDatabase::driverRows(); }
    void takeBackWithoutStockRow()
    {
        if (!openStock(-1))
            return;
        Store store(&owner);
        auto document = sale(2, 0);
        LogCapture log;
        store.book.takeBack(document.get());
        QVERIFY(log.contains(QStringLiteral("\"blagajna\" Nije pronadjen zapis zaliha za artikal  1"), QtWarningMsg));
        QCOMPARE(store.model.rows.size(), 1);

        store.book.update(document.get());
        QCOMPARE(store.model.rows.size(), 2);
        auto *made = static_cast<ItemStock *>(store.model.rows.last());
        QCOMPARE(made->quantity(), -2.0);
        QCOMPARE(made->subjectId(), 5);
        store.book.takeBack(document.get());
        QCOMPARE(made->quantity(), 0.0);
        QCOMPARE(stockOf(made->id()), 0.0);
        QCOMPARE(stockOf(1), 10.0);
    }

    // Inside a close the rows the update made are remembered until the close drops or forgets them.
    void newRowsOfAClose_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("drop");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "commit failed") << driver.second << true;
            QTest::newRow(driver.first + "committed") << driver.second << false;
        }
    }
    void newRowsOfAClose()
    {
        QFETCH(bool, drop);
        if (!openStock(-1))
            return;
        Store store(&owner);
        auto document = sale(4, 0);
        SaveSnapshot snapshot;
        store.book.update(document.get(), &snapshot);
        QCOMPARE(store.model.rows.size(), 2);
        if (drop)
            store.book.dropNewRows();
        else
            store.book.forgetNewRows();
        QCOMPARE(store.model.rows.size(), drop ? 1 : 2);
        // Forgotten rows are not the next close's to drop.
        store.book.dropNewRows();
        QCOMPARE(store.model.rows.size(), drop ? 1 : 2);
    }
};

QTEST_MAIN(TestStockBook)
#include "tst_stockbook.moc"
