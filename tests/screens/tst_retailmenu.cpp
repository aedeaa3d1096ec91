/*
 * Triggers the actions of a RetailMenu and counts the top-level windows that result. action()
 * finds an entry by its text and windows() collects the open windows of one type, so the tests
 * need no access to the menu's inner parts. windowsOpened() is one long sequence: each count
 * builds on the windows left open by the steps before it, so its steps cannot be reordered freely.
 */
#include "backoffice.h"
#include "gui/storestockform.h"
#include "sale/itemstockform.h"
#include "sale/poscore.h"
#include "screens/documentform.h"
#include "screens/documentsearchform.h"
#include "screens/itemhistoryform.h"
#include "screens/retailmenu.h"
#include "screens/salesforshiftform.h"

#include <QAction>
#include <QPointer>
#include <QSignalSpy>

namespace {

// A widget carries WA_WState_Hidden until it is first shown and again after it is closed, so both
// kinds are left out. The order of topLevelWidgets() is not fixed, so first() names a certain
// window only while there is just one.
template<class T> QList<T *> windows()
{
    QList<T *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget); window && !window->testAttribute(Qt::WA_WState_Hidden))
            found.append(window);
    }
    return found;
}

// The match is exact, and no match gives nullptr. Callers use the result at once, so the text they
// pass must be one of those listed in contents().
QAction *action(RetailMenu &menu, const QString &text)
{
    for (QAction *candidate : menu.actions()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace

// The back-office menu of the sales module and the windows it opens.
class TestRetailMenu : public QObject
{
    Q_OBJECT

private:
    BackOfficeFixture fixture;

private slots:
    // The menu is local to its test function and is gone by now, while windows it opened can still
    // exist.
    void cleanup() { fixture.cleanup(); }

    // The actions in order; "Izlaz robe" exists and is never shown.
    void contents()
    {
        RetailMenu menu;
        QCOMPARE(menu.objectName(), QStringLiteral("menuProdaja"));
        QStringList texts;
        for (QAction *item : menu.actions())
            texts.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        QCOMPARE(texts,
                 (QStringList { "Izlaz robe", "-", "Pregled prodaje", "Pretraga dokumenata", "-", "Stanje magacina",
                                "Stanje artikla", "Kartica artikla" }));
        // Checked before and after show(), so that showing the menu cannot bring the action back.
        QVERIFY(!action(menu, QStringLiteral("Izlaz robe"))->isVisible());
        menu.show();
        QVERIFY(!action(menu, QStringLiteral("Izlaz robe"))->isVisible());
        // As children of the menu the actions are destroyed with it.
        for (QAction *item : menu.actions())
            QCOMPARE(item->parent(), &menu);
    }

    void retailId()
    {
        RetailMenu menu;
        QCOMPARE(menu.getRetailId(), 0);
        QSignalSpy changed(&menu, &RetailMenu::retailIdChanged);
        // 0 is already the value, so setting it again must emit nothing.
        menu.setRetailId(0);
        QCOMPARE(changed.count(), 0);
        // setProperty() returns true only for a property declared with Q_PROPERTY, so this also
        // proves that retailId can be set by name.
        QVERIFY(menu.setProperty("retailId", 3));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 3);
    }

    // One sales overview per menu: raised again while open, a new one once it is gone; the store-bound windows
    // take retailId, the others open anew on every trigger.
    void windowsOpened_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("SQLite") << "QSQLITE";
    }
    void windowsOpened()
    {
        if (!fixture.open())
            return;
        RetailMenu menu;
        // The store is set before the first trigger, as the windows opened below are expected to
        // have homeId 1.
        menu.setRetailId(1);
        action(menu, QStringLiteral("Pregled prodaje"))->trigger();
        QCOMPARE(windows<SalesForShiftForm>().size(), 1);
        // QPointer turns null when the window is deleted, which is how the test sees that closing
        // it also destroys it.
        QPointer<SalesForShiftForm> first = windows<SalesForShiftForm>().first();
        QCOMPARE(first->homeId(), 1);
        QCOMPARE(menu.salesView(), first.data());
        action(menu, QStringLiteral("Pregled prodaje"))->trigger();
        QCOMPARE(windows<SalesForShiftForm>().size(), 1);
        first->close();
        // No event loop runs between these steps, so the pending deletion has to be delivered by
        // hand. Without this the window would still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(!menu.salesView());
        action(menu, QStringLiteral("Pregled prodaje"))->trigger();
        QCOMPARE(windows<SalesForShiftForm>().size(), 1);

        action(menu, QStringLiteral("Kartica artikla"))->trigger();
        action(menu, QStringLiteral("Kartica artikla"))->trigger();
        QCOMPARE(windows<ItemHistoryForm>().size(), 2);
        // Either of the two may come first; both were opened while the store was 1.
        QCOMPARE(windows<ItemHistoryForm>().first()->homeId(), 1);
        action(menu, QStringLiteral("Pretraga dokumenata"))->trigger();
        action(menu, QStringLiteral("Pretraga dokumenata"))->trigger();
        QCOMPARE(windows<DocumentSearchForm>().size(), 2);
        action(menu, QStringLiteral("Stanje magacina"))->trigger();
        QCOMPARE(windows<StoreStockForm>().size(), 1);
        action(menu, QStringLiteral("Stanje artikla"))->trigger();
        QCOMPARE(windows<ItemStockForm>().size(), 1);
        // Hiding an action does not stop trigger(), so the entry that is never shown still opens
        // its window here.
        action(menu, QStringLiteral("Izlaz robe"))->trigger();
        QCOMPARE(windows<DocumentForm>().size(), 1);
        // Each visible window other than the menu must have no parent widget, since a parent would
        // destroy it along with itself.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(window == &menu || !window->isVisible() || !window->parentWidget());

        // A later store is for later windows; the menu's end leaves the overview open.
        menu.setRetailId(2);
        // The store is now 2, but the overview already open keeps the 1 it was opened with.
        QCOMPARE(menu.salesView()->homeId(), 1);
        QPointer<SalesForShiftForm> kept = menu.salesView();
        {
            // A second menu opens an overview of its own beside the first, making 2. The count
            // must still be 2 after the block, when that menu has been destroyed.
            RetailMenu other;
            other.showSalesView();
            QCOMPARE(windows<SalesForShiftForm>().size(), 2);
        }
        QCOMPARE(windows<SalesForShiftForm>().size(), 2);
        QVERIFY(kept);
    }
};

QTEST_MAIN(TestRetailMenu)
#include "tst_retailmenu.moc"
