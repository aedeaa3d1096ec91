/*
 * Tests the menu that Retail builds and the windows its show calls open. The menu test needs
 * neither database nor engine, while the windows test opens the fixture, creates a PosCore with a
 * store id and lets the screen open its forms as independent top-level windows. Those windows are
 * found again through Qt's list of top-level widgets, because they have no parent to search under.
 * The cleanup after a test closes them first and drops the engine and the fixture afterwards.
 */
#include "backoffice.h"
#include "gui/storestockform.h"
#include "sale/poscore.h"
#include "screens/documentform.h"
#include "screens/documentsearchform.h"
#include "screens/itemhistoryform.h"
#include "screens/retail.h"
#include "screens/salesforshiftform.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {

// Collects the visible top-level windows of one form class. A closed window whose deletion is
// still pending stays in Qt's list, so the visibility check keeps it out of the counts.
template<class T> QList<T *> windows()
{
    QList<T *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget); window && window->isVisible())
            found.append(window);
    }
    return found;
}

} // namespace

// The sales screen's shortcuts to the back-office windows.
class TestRetailBackOffice : public QObject
{
    Q_OBJECT

private:
    BackOfficeFixture fixture;
    std::unique_ptr<PosCore> engine;

private slots:
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        // Closing a window with WA_DeleteOnClose merely posts its deletion. Sending those events
        // here destroys the forms while the engine and the fixture still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.reset();
        fixture.cleanup();
    }

    // The menu of the shortcuts; "Izaz robe" is made and never added.
    void menu()
    {
        Retail screen;
        screen.setObjectName(QStringLiteral("prodaja"));
        std::unique_ptr<QMenu> menu(screen.newMenu());
        QCOMPARE(menu->title(), QStringLiteral("prodaja"));
        QCOMPARE(menu->objectName(), QStringLiteral("menuProdaja"));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->objectName());
        QCOMPARE(
            texts,
            (QStringList { "actionSalesView", "actionDocumentSearch", "-", "actionItemsStock", "actionItemHistory" }));
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Pregled prodaje"));
        // The action is a child of the menu but not in its action list, so findChild reaches it
        // where actions() does not.
        auto *hidden = menu->findChild<QAction *>(QStringLiteral("actionSalesDocument"));
        QVERIFY(hidden);
        QCOMPARE(hidden->text(), QStringLiteral("Izaz robe"));
        QVERIFY(!hidden->isVisible());
        QVERIFY(!menu->actions().contains(hidden));
    }

    // The engine's store read as a number for the sales view; item card and stock always of all stores; every
    // call another window without parent.
    void windowsOpened_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<int>("home");
        QTest::newRow("number") << "QSQLITE"
                                << "2" << 2;
        // The store id is text, and one that is not a number reaches the form as 0: "2" gives 2,
        // "centar" gives 0.
        QTest::newRow("not a number") << "QSQLITE"
                                      << "centar" << 0;
        QTest::newRow("empty") << "QSQLITE" << QString() << 0;
    }
    void windowsOpened()
    {
        QFETCH(QString, storeId);
        QFETCH(int, home);
        if (!fixture.open())
            return;
        engine = std::make_unique<PosCore>();
        engine->setStoreId(storeId);
        {
            // The inner block destroys the screen before the last check, which still has to find
            // both search windows.
            Retail screen;
            screen.showSalesView();
            QCOMPARE(windows<SalesForShiftForm>().size(), 1);
            QCOMPARE(windows<SalesForShiftForm>().first()->homeId(), home);
            screen.showItemHistory();
            QCOMPARE(windows<ItemHistoryForm>().first()->homeId(), 0);
            screen.showItemsStock();
            QCOMPARE(windows<StoreStockForm>().size(), 1);
            screen.showDocumentSearch();
            screen.showDocumentSearch();
            QCOMPARE(windows<DocumentSearchForm>().size(), 2);
            screen.showSalesDocument();
            QCOMPARE(windows<DocumentForm>().size(), 1);
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window != &screen && window->isVisible()) {
                    QVERIFY(!window->parentWidget());
                    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
                }
            }
        }
        // The windows outlive the screen.
        QCOMPARE(windows<DocumentSearchForm>().size(), 2);
    }
};

QTEST_MAIN(TestRetailBackOffice)
#include "tst_retailbackoffice.moc"
