#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "logcapture.h"
#include "retailcatalogue.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "screens/retaillineediting.h"
#include "testdatabase.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using retailshop::child;

} // namespace

// The sales screen's line editing where no keypad or dialog opens: what a click on each cell does with price and
// total locked, and the commands that need exactly one selected line.
class TestRetailLineEditing : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

    // The screen's sale with three lines of 1, 2 and 3 x 2.50.
    Document *threeLines(Retail &screen)
    {
        Document *sale = screen.document();
        for (int quantity = 1; quantity <= 3; ++quantity)
            sale->items->add(retailshop::line(quantity, quantity, 2.5));
        screen.saveDocument();
        return sale;
    }

private slots:
    void cleanup()
    {
        retailcatalogue::closeBarcodeForms();
        shop.close();
    }

    // Price and total only save the document while they are locked; the name and tax columns do nothing.
    void cellClicked_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("saves");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "name") << driver.second << 0 << false;
            QTest::newRow(driver.first + "price") << driver.second << 2 << true;
            QTest::newRow(driver.first + "tax") << driver.second << 4 << false;
            QTest::newRow(driver.first + "total") << driver.second << 5 << true;
        }
    }
    void cellClicked()
    {
        QFETCH(int, column);
        QFETCH(bool, saves);
        if (!shop.open())
            return;
        Retail screen;
        screen.setPriceEditable(false);
        screen.setTotalEditable(false);
        Document *sale = threeLines(screen);
        auto *table = child<QTableView>(screen, "itemsTable");
        // Changed, not saved yet.
        sale->setDescription(QStringLiteral("Za stolom 4"));
        screen.findChild<RetailLineEditing *>()->cellClicked(table->model()->index(1, column));
        QCOMPARE(retailshop::documentValue(sale->id(), QStringLiteral("description")).toString()
                     == QStringLiteral("Za stolom 4"),
                 saves);
        // Nothing of the lines changes.
        QCOMPARE(sale->items->rowCount(), 3);
        QCOMPARE(sale->items->at(1)->quantity(), 2.0);
        QCOMPARE(sale->items->at(1)->price(), 2.5);
    }

    // Size and colour and the barcode need exactly one line, however many of its cells are selected.
    void oneLine_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("refused");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "none") << driver.second << QList<int>() << true;
            QTest::newRow(driver.first + "two lines") << driver.second << QList<int> { 0, 2 } << true;
            QTest::newRow(driver.first + "one line, all its cells") << driver.second << QList<int> { 1 } << false;
        }
    }
    void oneLine()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, refused);
        if (!shop.open())
            return;
        Retail screen;
        threeLines(screen);
        auto *table = child<QTableView>(screen, "itemsTable");
        table->clearSelection();
        for (int row : rows) {
            for (int column = 0; column <= 5; ++column)
                table->selectionModel()->select(table->model()->index(row, column), QItemSelectionModel::Select);
        }
        LogCapture log;
        screen.findChild<RetailLineEditing *>()->editBarcode();
        QCOMPARE(log.contains(QStringLiteral("Potrebno je odabrati tacno 1 zapis"), QtCriticalMsg), refused);
        // The accepted case opens the barcode form for the line's item, a window of its own.
        QCOMPARE(retailcatalogue::barcodeForms().size(), refused ? 0 : 1);
        retailcatalogue::closeBarcodeForms();
    }
};

QTEST_MAIN(TestRetailLineEditing)
#include "tst_retaillineediting.moc"
