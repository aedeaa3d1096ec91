#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "screens/retaillayout.h"
#include "testdatabase.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

using retailshop::child;

} // namespace

// The sales screen's layout: the two line lists and what they show of the lines, and the compact layout.
class TestRetailLayout : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

private slots:
    void cleanup() { shop.close(); }

    void lines_data() { TestDatabase::driverRows(); }
    void lines()
    {
        if (!shop.open())
            return;
        Retail screen;
        Document *sale = screen.document();
        sale->items->add(retailshop::line(1, 4, 2.5));
        sale->items->add(retailshop::line(2, 1, 2.5));
        auto *layout = screen.findChild<RetailLayout *>();
        auto *items = child<QTableView>(screen, "itemsTable");
        auto *delivery = child<QTableView>(screen, "deliveryItems");
        layout->showLines(sale->items);
        QCOMPARE(items->model(), sale->items);
        QCOMPARE(delivery->model(), sale->items);
        // The delivery quantity only in the delivery list, which shows no prices.
        QVERIFY(items->isColumnHidden(6));
        for (int column = 0; column <= 5; ++column)
            QVERIFY(!items->isColumnHidden(column));
        QCOMPARE(items->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        for (int column = 2; column <= 5; ++column)
            QVERIFY(delivery->isColumnHidden(column));
        QVERIFY(!delivery->isColumnHidden(1));
        // Shown again, the same model: no second binding leaves a selection model behind.
        QItemSelectionModel *selection = items->selectionModel();
        layout->showLines(sale->items);
        QCOMPARE(items->selectionModel(), selection);
        layout->releaseLines();
        QVERIFY(!items->model());
        QVERIFY(!delivery->model());
    }

    void compact()
    {
        Retail screen;
        auto *tabs = child<QTabWidget>(screen, "documentTab");
        QCOMPARE(tabs->count(), 6);
        screen.findChild<RetailLayout *>()->compact();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->widget(0), child<QWidget>(screen, "basket"));
        QCOMPARE(tabs->widget(1), child<QWidget>(screen, "note"));
        for (const char *name : { "setCash", "setDebit", "setVirman", "barcodeSelect" })
            QVERIFY2(child<QWidget>(screen, name)->isHidden(), name);
        for (const char *name : { "clear", "insert", "tab0to1", "printDocument", "tab2to0", "selectDocument" })
            QCOMPARE(child<QToolButton>(screen, name)->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // The confirmations are the screen's own part of the compact layout.
        QVERIFY(!screen.userConfirm());
    }
};

QTEST_MAIN(TestRetailLayout)
#include "tst_retaillayout.moc"
