/*
 * Exercises PointOfSale as the meeting point of a receipt, a fiscal printer and a menu of forms.
 * Printers are found by path in the shared ObjectModel, so a test registers its fake there before
 * it sets the id. Forms are made by factories registered statically on the class, and a menu entry
 * calls the factory with the home store. Failures are watched through the captured log and through
 * signals that must not fire.
 */
#include "fakefiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "receiptlines.h"
#include "registry/objectmodel.h"
#include "sale/pointofsale.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// Each test builds its own PointOfSale, but the object registry and the form factories outlive it,
// so whatever a test puts there has to be taken out again.
class TestPointOfSale : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        installReceiptCatalogue();
        installPaymentLists();
    }
    // The registered printers are locals of the tests, so their paths are dropped before a later
    // test could look up a destroyed object.
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void homeIdChangesOnce()
    {
        PointOfSale pos;
        QSignalSpy changed(&pos, &PointOfSale::homeIdChanged);
        pos.setHomeId(3);
        // Setting the same id again must stay silent, or listeners would react to a change that
        // did not happen.
        pos.setHomeId(3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(pos.getHomeId(), 3);
        QSignalSpy user(&pos, &PointOfSale::userIdChanged);
        pos.setUserId(7);
        pos.setUserId(7);
        QCOMPARE(user.count(), 1);
    }

    void fiscalPrinterIsLookedUp()
    {
        FakeFiscalPrinter printer;
        QObject plain;
        plain.setObjectName(QStringLiteral("Vaga"));
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);
        ObjectModel::instance()->registerObject(QStringLiteral("/scale"), &plain);
        PointOfSale pos;
        QSignalSpy changed(&pos, &PointOfSale::fiscalPrinterIdChanged);
        pos.setFiscalPrinterId(QStringLiteral("/fp"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(pos.fiscalPrinter(), &printer);

        // Neither an object of another class nor an unknown path may replace a working printer:
        // both are logged as critical, while the printer, its id and the signal count stay as they
        // were.
        LogCapture log;
        pos.setFiscalPrinterId(QStringLiteral("/scale"));
        QVERIFY(log.contains(QStringLiteral("nije fiskalni stampac"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Vaga"), QtCriticalMsg));
        pos.setFiscalPrinterId(QStringLiteral("/nowhere"));
        QVERIFY(log.contains(QStringLiteral("Nije pronadjen uredjaj id = "), QtCriticalMsg));
        QCOMPARE(pos.fiscalPrinter(), &printer);
        QCOMPARE(pos.getFiscalPrinterId(), QStringLiteral("/fp"));
        QCOMPARE(changed.count(), 1);
    }

    void loadingAMissingDocumentStillAnnounces()
    {
        PointOfSale pos;
        pos.receipt()->append(plainLine(8, 3.00, 1));
        QSignalSpy changed(&pos, &PointOfSale::documentChanged);
        LogCapture log;
        // No document has this id. The load still empties the receipt of the line added above and
        // announces the change, so views do not go on showing the old sale.
        pos.loadDocument(404);
        QCOMPARE(changed.count(), 1);
        QVERIFY(log.contains(QStringLiteral("Greska ucitavanja racuna id = "), QtCriticalMsg));
        QVERIFY(pos.receipt()->isEmpty());
    }

    void menuEntries()
    {
        PointOfSale pos;
        pos.setObjectName(QStringLiteral("Prodaja"));
        QMenu *menu = pos.getMenu();
        // A second call returns the same menu, so callers share one object. Its name and title are
        // built from the object name, which is set before the first call.
        QCOMPARE(pos.getMenu(), menu);
        QCOMPARE(menu->objectName(), QStringLiteral("menuProdaja"));
        QCOMPARE(menu->title(), QStringLiteral("Prodaja"));
        QVERIFY(!menu->parent());
        QStringList entries;
        for (QAction *action : menu->actions())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->objectName() + "|" + action->text());
        QCOMPARE(entries,
                 QStringList({ "-", "actionSalesView|Pregled prodaje", "actionDocumentSearch|Pretraga dokumenata", "-",
                               "actionItemsStock|Stanje artikala", "actionItemHistory|Kartica artikla" }));
        // Positions count the separators too: 1 is the sales view, 2 the document search and 4 the
        // stock entry.
        QVERIFY(!menu->actions().at(1)->icon().isNull());
        QVERIFY(menu->actions().at(2)->icon().isNull());
        QVERIFY(!menu->actions().at(4)->icon().isNull());
        // The menu has no parent, so nothing else would delete it.
        delete menu;
    }

    // An entry opens a new window of its form for the home store; a form nobody registered is named in the log.
    void menuOpensForms()
    {
        PointOfSale pos;
        pos.setHomeId(3);
        QMenu *menu = pos.getMenu();
        QList<int> stores;
        // The lambda holds a reference to the local list while the factory is stored statically.
        // It is therefore replaced with nullptr before the test ends.
        PointOfSale::setFormFactory(QStringLiteral("StoreStockForm"), [&](int store) {
            stores.append(store);
            return new QWidget();
        });
        menu->findChild<QAction *>(QStringLiteral("actionItemsStock"))->trigger();
        menu->findChild<QAction *>(QStringLiteral("actionItemsStock"))->trigger();
        QCOMPARE(stores, QList<int>({ 3, 3 }));
        // Counts visible top-level widgets apart from the menu. Two triggers must give two
        // windows, not one that is reused.
        int windows = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            windows += widget->isVisible() && widget != menu ? 1 : 0;
        QCOMPARE(windows, 2);
        LogCapture log;
        menu->findChild<QAction *>(QStringLiteral("actionItemHistory"))->trigger();
        QVERIFY(log.contains(QStringLiteral("ItemHistoryForm"), QtCriticalMsg));
        PointOfSale::setFormFactory(QStringLiteral("StoreStockForm"), nullptr);
        QApplication::closeAllWindows();
        delete menu;
    }

    void printFiscalReceiptQueuesOnce()
    {
        FakeFiscalPrinter printer;
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), &printer);
        PointOfSale pos;
        // Without a printer this call must not mark the receipt as sent, otherwise the later call
        // could not queue it.
        pos.printFiscalReceipt();
        pos.setFiscalPrinterId(QStringLiteral("/fp"));
        Receipt *receipt = pos.receipt();
        receipt->append(plainLine(8, 3.00, 2, QStringLiteral("Sok")));
        Payment paid;
        paid.paymentType = seededType(1);
        // The payment covers the line exactly: 2 x 3.00 = 6.00.
        paid.setAmount(6.00);
        receipt->appendPayment(paid);
        pos.printFiscalReceipt();
        QCOMPARE(printer.receiptQueue, QList<FPReceipt *> { receipt->fpReceipt() });
        QCOMPARE(receipt->fpReceipt()->sales.size(), 1);

        // A line added after queueing does not reach the fiscal receipt, which keeps its one sale.
        // Printing again only warns, so the same receipt is never in the queue twice.
        receipt->append(plainLine(9, 2.20, 1, QStringLiteral("Kafa")));
        LogCapture log;
        pos.printFiscalReceipt();
        QCOMPARE(printer.receiptQueue.size(), 1);
        QCOMPARE(receipt->fpReceipt()->sales.size(), 1);
        QVERIFY(log.contains(QStringLiteral("Racun je vec poslat na stampu"), QtWarningMsg));
    }
};

QTEST_MAIN(TestPointOfSale)
#include "tst_pointofsale.moc"
