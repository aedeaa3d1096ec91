/*
 * Checks the stock dialog by driving its buttons and reading its labels, message and table. An
 * engine stub only counts refresh requests, so the tests themselves emit the loading, success and
 * error signals and fill the model that the dialog shares with the engine. Given no engine, the
 * dialog reads the local stock table instead. Each test starts with a new SQLite database holding
 * two items and a new stub. A static hook answers in place of the item search, and it is cleared
 * afterwards together with the static layout flag.
 */
#include "../catalogue/catalogue.h"
#include "../documents/documentlists.h"
#include "catalogue/itemsearch.h"
#include "catalogue/itemstock.h"
#include "catalogue/remotestockmodel.h"
#include "database/subject.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "enginedatabase.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "logcapture.h"
#include "sale/itemstockform.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

namespace {

using enginedatabase::resetTables;

// An engine that counts the refreshes asked of it instead of pulling.
class StubEngine : public PosCore
{
public:
    // Does not call the base method, so a refresh neither fills the model nor changes its state.
    void refreshStock() override { ++refreshes; }
    // Runs on from the engine's creation in init, so the expected values within one test are
    // totals: 1, 2, 3 and so on.
    int refreshes = 0;
};

// A row of a pull response for store and quantity.
ItemStock *remoteRow(const QString &store, double quantity)
{
    // Rows made here share id, item and price, and differ only in store and quantity. The store
    // name is not part of the JSON but sits in a separate Subject attached to the row.
    auto *row = fromJson<ItemStock>({ { "id", 1 }, { "item_id", 1 }, { "quantity", quantity }, { "price", 3 } });
    row->attachedStore = new Subject();
    row->attachedStore->setName(store);
    return row;
}

template<typename T> T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// Joins id, code and name with bars, so a dialog showing no item gives "||" and one check covers
// all three labels.
QString labels(QWidget *form)
{
    return child<QLabel>(form, "id")->text() + QLatin1Char('|') + child<QLabel>(form, "code")->text() + QLatin1Char('|')
        + child<QLabel>(form, "name")->text();
}

// Walks the header from left to right, so the result is in ascending order and can be compared
// with a fixed list.
QList<int> hiddenColumns(QTableView *table)
{
    QList<int> hidden;
    for (int column = 0; column < table->horizontalHeader()->count(); ++column)
        if (table->isColumnHidden(column))
            hidden.append(column);
    return hidden;
}

} // namespace

// The remote stock dialog: its states, the item it shows, refreshes through the engine, the compact layout.
class TestItemStockForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<StubEngine> engine;

private slots:
    void init()
    {
        // Clears shared tables and connections first, so that the new database does not start with
        // state from an earlier test. The items are stored before the engine is built.
        resetTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(QStringLiteral("QSQLITE"));
        QVERIFY(database->open());
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price) VALUES "
                                                  "(1, 'A1', 'Majica', 3), (2, 'B2', 'Kapa', 20)")));
        engine = std::make_unique<StubEngine>();
    }

    void cleanup()
    {
        // The hook's lambdas capture test locals by reference, so it must be cleared before
        // another test could call it.
        ItemSearch::hook = nullptr;
        // The flag is static: left at true, it would give the next test the compact layout.
        ResponsiveWidget::isResponsive = false;
        // Dialogs left by a failed check may still be tied to the engine's model, so they go
        // before the engine.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<ItemStockForm *>(window))
                delete window;
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // Opened from the sales menu there is no engine to ask a server: the shop's own table gives the item's stock.
    void withoutEngineShowsTheLocalStock()
    {
        // Item 2 has stock 40 and 5 in two stores. The 7 belongs to item 1 and must not show up
        // when item 2 is chosen.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, quantity) VALUES "
                                                  "(1, 2, 2, 40), (2, 3, 2, 5), (3, 2, 1, 7)")));
        ItemStockForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Zalihe Artikala"));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(form.testAttribute(Qt::WA_DeleteOnClose));
        // The stub engine exists but is not handed over, so its counter must still be 0 at the
        // end.
        form.setPos(nullptr);
        int asked = 0;
        ItemSearch::hook = [&asked](QWidget *, ItemSearch::Price) {
            ++asked;
            return ItemSearch::Result { true, 2 };
        };
        child<QToolButton>(&form, "select")->click();
        QCOMPARE(asked, 1);
        QCOMPARE(labels(&form), QStringLiteral("2|B2|Kapa"));
        QAbstractItemModel *shown = child<QTableView>(&form, "tableView")->model();
        QVERIFY(shown);
        QStringList quantities;
        for (int row = 0; row < shown->rowCount(); ++row)
            quantities.append(shown->index(row, 6).data().toString());
        // Sorted as text to make the check independent of row order: "40.00" comes before "5.00"
        // because 4 sorts before 5.
        quantities.sort();
        QCOMPARE(quantities, QStringList({ "40.00", "5.00" }));
        // The dialog was never shown, so isVisible would be false in any case. isHidden tells
        // whether the label itself was hidden.
        QVERIFY(child<QLabel>(&form, "message")->isHidden());
        QVERIFY(child<QToolButton>(&form, "refresh")->isEnabled());
        QCOMPARE(engine->refreshes, 0);
    }

    // A refresh that cannot show the stock says why in the dialog, not only in the log.
    void withoutEngineShowsWhatFailed_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("tableGone");
        QTest::addColumn<QString>("message");
        // In the first case the search is cancelled, so there is no item to look up. In the second
        // item 1 is chosen and the read of the renamed table fails.
        QTest::newRow("no item chosen") << false << false << "Artikal nije odabran";
        QTest::newRow("stock table unreadable") << true << true << "Greška učitavanja stanja artikla iz baze";
    }
    void withoutEngineShowsWhatFailed()
    {
        QFETCH(bool, chosen);
        QFETCH(bool, tableGone);
        QFETCH(QString, message);
        if (tableGone)
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_stock RENAME TO item_stock_gone")));
        ItemStockForm form;
        // One flag sets both fields of the answer: true gives accepted with id 1, false gives
        // rejected with id 0.
        ItemSearch::hook = [chosen](QWidget *, ItemSearch::Price) {
            return ItemSearch::Result { chosen, chosen ? 1 : 0 };
        };
        // The window has to be shown here, since isVisible on the message is true only if its
        // parents are visible too.
        form.show();
        child<QToolButton>(&form, "select")->click();
        auto *shown = child<QLabel>(&form, "message");
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->text(), message);
        // The button stays usable after a failure, so the refresh can be tried again.
        QVERIFY(child<QToolButton>(&form, "refresh")->isEnabled());
        if (tableGone)
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE item_stock_gone RENAME TO item_stock")));
    }

    void followsTheModelStates()
    {
        ItemStockForm form;
        form.setPos(engine.get());
        // The dialog works on the engine's own model, not a copy, which is why signals emitted on
        // that model below reach it.
        QCOMPARE(form.model(), engine->remoteStockModel());
        auto *select = child<QToolButton>(&form, "select");
        auto *refresh = child<QToolButton>(&form, "refresh");
        // Key of the idle icon, compared below to see that loading swaps in another one.
        const qint64 plain = refresh->icon().cacheKey();

        engine->remoteStockModel()->emitLoading();
        QVERIFY(!select->isEnabled());
        QVERIFY(!refresh->isEnabled());
        QVERIFY(refresh->icon().cacheKey() != plain);
        // Disabled buttons take no click and no key.
        refresh->click();
        QCOMPARE(engine->refreshes, 0);
        engine->remoteStockModel()->emitSuccess();
        QVERIFY(select->isEnabled());
        QVERIFY(refresh->isEnabled());
        // Loading comes first so that the buttons are disabled when the error arrives. Otherwise
        // the next two checks would hold without the error doing anything.
        engine->remoteStockModel()->emitLoading();
        engine->remoteStockModel()->emitError();
        QVERIFY(select->isEnabled());
        QVERIFY(refresh->isEnabled());
        // A failed pull is said in the dialog until the next one starts.
        auto *message = child<QLabel>(&form, "message");
        QVERIFY(!message->isHidden());
        QVERIFY(!message->text().isEmpty());
        engine->remoteStockModel()->emitLoading();
        QVERIFY(message->isHidden());
        // Ends the loading state so that the buttons are enabled again. Without it the wait for a
        // disabled button after the worker thread would pass at once.
        engine->remoteStockModel()->emitError();

        // The pull job signals from its worker thread: the dialog takes it on its own.
        QThread *job = QThread::create([this] { engine->remoteStockModel()->emitLoading(); });
        job->start();
        QVERIFY(job->wait(10000));
        delete job;
        QTRY_VERIFY_WITH_TIMEOUT(!select->isEnabled(), 60000);
        engine->remoteStockModel()->emitSuccess();
        refresh->click();
        // The click made while the button was disabled was not counted, so this is the first
        // refresh.
        QCOMPARE(engine->refreshes, 1);
    }

    void showsTheChosenItem()
    {
        ItemStockForm form;
        // With id 0 the labels are empty, yet the refresh is still passed on to the engine and
        // counted.
        engine->remoteStockModel()->setItemId(0);
        form.setPos(engine.get());
        form.refresh();
        QCOMPARE(labels(&form), QStringLiteral("||"));
        QCOMPARE(engine->refreshes, 1);

        engine->remoteStockModel()->setItemId(1);
        form.refresh();
        QCOMPARE(labels(&form), QStringLiteral("1|A1|Majica"));
        QVERIFY(child<QLabel>(&form, "code")->font().bold());
        QCOMPARE(engine->refreshes, 2);
        // An item the catalogue does not hold empties the labels.
        engine->remoteStockModel()->setItemId(99);
        // Repaints the labels only. The counter is 2 before this call and 3 after the next
        // selection, so no refresh was asked for here.
        form.paintSelectedItems();
        QCOMPARE(labels(&form), QStringLiteral("||"));

        engine->remoteStockModel()->setItemId(1);
        // The cancelled answer carries id 1, an existing item other than the current 2. If the
        // dialog ignored the accepted flag, the item would change.
        QList<ItemSearch::Result> answers { { true, 2 }, { false, 1 }, { true, 0 } };
        ItemSearch::hook = [&](QWidget *window, ItemSearch::Price) {
            // On failure QCOMPARE executes a plain return, which does not compile in a lambda that
            // returns a result. The inner void lambda takes that return.
            [&] { QCOMPARE(window, &form); }();
            return answers.takeFirst();
        };
        LogCapture log;
        child<QToolButton>(&form, "select")->click();
        QCOMPARE(engine->remoteStockModel()->itemId(), 2);
        QCOMPARE(labels(&form), QStringLiteral("2|B2|Kapa"));
        QCOMPARE(engine->refreshes, 3);
        QVERIFY(!log.contains(QStringLiteral("Artikal nije odabran")));
        // Cancelled, or accepted without an item: the item stays and is refreshed all the same.
        for (int refreshes : { 4, 5 }) {
            child<QToolButton>(&form, "select")->click();
            QCOMPARE(engine->remoteStockModel()->itemId(), 2);
            QCOMPARE(labels(&form), QStringLiteral("2|B2|Kapa"));
            QCOMPARE(engine->refreshes, refreshes);
        }
        // Two warnings, one for the cancelled search and one for the accepted answer with id 0.
        // The successful selection logged none.
        QCOMPARE(log.count(QStringLiteral("ItemStockForm Artikal nije odabran"), QtWarningMsg), 2);
    }

    void compactLayoutAfterEveryReset_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QList<int>>("hidden");
        // Columns 2, 5 and 6, those which the tests in this class read or expect the sorting on,
        // stay visible in both layouts.
        QTest::newRow("compact") << true << QList<int> { 0, 1, 3, 4 };
        QTest::newRow("full") << false << QList<int>();
    }
    void compactLayoutAfterEveryReset()
    {
        QFETCH(bool, compact);
        QFETCH(QList<int>, hidden);
        // Set before the dialog is constructed, so that it is built in the layout under test.
        ResponsiveWidget::isResponsive = compact;
        ItemStockForm form;
        form.setPos(engine.get());
        auto *table = child<QTableView>(&form, "tableView");
        QCOMPARE(child<QLabel>(&form, "idLabel")->isHidden(), compact);
        QCOMPARE(child<QLabel>(&form, "id")->isHidden(), compact);
        QCOMPARE(child<QLabel>(&form, "code")->isHidden(), false);
        QCOMPARE(child<QToolButton>(&form, "select")->toolButtonStyle(),
                 compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
        // The second round repeats the model reset after column 0 has been shown by hand.
        for (int pull = 0; pull < 2; ++pull) {
            engine->remoteStockModel()->setStockList({ remoteRow("Bar", 2 + pull), remoteRow("Kotor", 1) });
            QCOMPARE(table->model()->rowCount(), 2);
            QCOMPARE(hiddenColumns(table), hidden);
            // Sorted by price in the header's order.
            QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 5);
            // Undoes part of the compact layout. The next round passes only if the dialog hides
            // the column again after the reset; in the full layout this changes nothing.
            table->showColumn(0);
        }
    }

    // The plain engine's refresh fills the model with its demonstration row, which the view shows.
    void plainEngineRefresh()
    {
        // The stub goes first, so the plain engine is the only one alive. It is declared before
        // the form and therefore outlives it.
        engine.reset();
        PosCore plain;
        ItemStockForm form;
        form.setPos(&plain);
        form.refresh();
        auto *table = child<QTableView>(&form, "tableView");
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("Test magacin"));
        QCOMPARE(table->model()->index(0, 6).data().toString(), QStringLiteral("10.00"));
    }

    void escapeClosesAndDeletes()
    {
        // Allocated on the heap because the dialog deletes itself on close. The guarded pointer
        // shows when that has happened.
        QPointer<ItemStockForm> form = new ItemStockForm();
        form->setPos(engine.get());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::keyClick(form, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 60000);
        // The engine's model outlives the dialog.
        engine->remoteStockModel()->emitLoading();
        engine->remoteStockModel()->setStockList({ remoteRow("Bar", 1) });
    }
};

QTEST_MAIN(TestItemStockForm)
#include "tst_itemstockform.moc"
