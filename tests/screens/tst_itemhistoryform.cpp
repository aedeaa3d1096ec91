/*
 * Drives the item card form the way a user does: the tests fill in the two date fields, click a
 * button, and read the result back through the table's model. Each test opens the fixture's
 * database before it builds a form, and the number given to the constructor is the store, with 0
 * for all stores. Column 0 of the table holds the document id, so a document with two matching
 * lines shows up twice in the expected lists. The item browser never really opens here; a static
 * handler answers in its place and is removed after each test.
 */
#include "backoffice.h"
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "screens/itemhistoryform.h"
#include "screens/itemsearchform.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>

namespace {

// The document ids of the rows as the table shows them.
QList<int> shownIds(ItemHistoryForm *form)
{
    // The model is asked for again on each call, so the list is right even if a reload puts
    // another model into the view.
    const QAbstractItemModel *model = child<QTableView>(form, "tableView")->model();
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->data(model->index(row, 0)).toInt());
    return ids;
}

// Takes the list by value, so the caller's list keeps its order. It serves the tests that fix
// which lines appear, repeats included, but not in what order.
QList<int> sorted(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Only fills in the fields. The caller still has to click showHistory or itemSearch before reading
// rows for the new range.
void setRange(ItemHistoryForm *form, const QDateTime &start, const QDateTime &end)
{
    child<QDateTimeEdit>(form, "dtStart")->setDateTime(start);
    child<QDateTimeEdit>(form, "dtEnd")->setDateTime(end);
}

// A moment in March 2026: at(10, 7) is 10 March, 07:00. Without an hour it is midnight, so at(10)
// to at(11) spans the whole of the 10th.
QDateTime at(int day, int hour = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

} // namespace

// The item card: the lines of one item or all items that a store took part in.
class TestItemHistoryForm : public QObject
{
    Q_OBJECT

private:
    BackOfficeFixture fixture;

private slots:
    void cleanup()
    {
        // The handler is static and pickItem's lambda captures local variables by reference, so it
        // must be gone before another test could run the dialog.
        ItemSearchForm::setExecHandler({});
        fixture.cleanup();
    }

    // Empty until asked; then today's lines of all items; the columns and the amount with the discount added.
    void firstLoad_data() { TestDatabase::driverRows(); }
    void firstLoad()
    {
        if (!fixture.open())
            return;
        // Dated today at 10:00, the document lies inside the form's default range, today 00:00 to
        // tomorrow 00:00, whatever the hour of the run.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, type_id, issue_date, status, "
                                                  "supplier_id, description) VALUES "
                                                  "(90, 'invoice', 1, '%1 10:00:00', 'ok', 1, 'danas')")
                                       .arg(today)));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, "
                                                  "quantity, price, discount) VALUES (91, 90, 1, 'Majica', 1, 5, 0)")));
        // QPointer turns null when the form is destroyed, which the last check of this test relies
        // on.
        QPointer<ItemHistoryForm> form(new ItemHistoryForm(0));
        QCOMPARE(form->windowTitle(), QStringLiteral("Kartica artikla"));
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(child<QLabel>(form, "item")->text(), QStringLiteral("Svi artikli"));
        QCOMPARE(child<QDateTimeEdit>(form, "dtStart")->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(child<QDateTimeEdit>(form, "dtEnd")->dateTime(),
                 QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        // The stored document already fits the default range, so 0 rows here means that building
        // the form runs no query.
        QCOMPARE(child<QTableView>(form, "tableView")->model()->rowCount(), 0);

        child<QToolButton>(form, "showHistory")->click();
        QCOMPARE(shownIds(form), QList<int> { 90 });

        setRange(form, at(10), at(11));
        child<QToolButton>(form, "showHistory")->click();
        QStringList headers;
        for (int i = 0; i < form->historyModel->columnCount(); ++i)
            headers.append(form->historyModel->headerData(i, Qt::Horizontal).toString());
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        QCOMPARE(headers,
                 (QStringList { "id", "datum dokumenta", "sifra", "artikal", "opis dokumenta", "kolicina", "iznos" }));
        for (int row = 0; row < form->historyModel->rowCount(); ++row) {
            // Document 11 has two lines, so the id alone does not pick one; the item name does.
            if (form->historyModel->index(row, 3).data().toString() == QLatin1String("Majica")
                && form->historyModel->index(row, 0).data().toInt() == 11) {
                QCOMPARE(form->historyModel->index(row, 5).data().toDouble(), 2.0);
                QCOMPARE(form->historyModel->index(row, 6).data().toDouble(), 11.0);
            }
        }
        form->close();
        // Closing only posts the deletion. No event loop runs here to carry it out, so the
        // deferred deletes are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
    }

    // Which lines a card lists: state 'ok' of any type, never a quantity of 0, the store on either side.
    void lines_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("home");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QList<int>>("ids");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "store 1, any type, not deleted")
                << driver.second << 1 << at(10) << at(11) << QList<int> { 11, 11, 12, 14 };
            // Store 0 lifts the store limit and brings in document 13, which the card of store 1
            // leaves out.
            QTest::newRow(driver.first + "all stores")
                << driver.second << 0 << at(10) << at(11) << QList<int> { 11, 11, 12, 13, 14 };
            // Narrowing the day to 07:00 to 09:00 drops documents 12 and 14 and keeps both lines
            // of 11.
            QTest::newRow(driver.first + "start in, end out")
                << driver.second << 1 << at(10, 7) << at(10, 9) << QList<int> { 11, 11 };
            QTest::newRow(driver.first + "transfer to store 1, no line of 0")
                << driver.second << 1 << at(12) << at(13) << QList<int> { 21, 22 };
            // Document 22 is also on the card of store 1 above, since a transfer counts for both
            // of its stores; 21 is not on the card of store 2.
            QTest::newRow(driver.first + "transfer from store 2")
                << driver.second << 2 << at(12) << at(13) << QList<int> { 22 };
        }
    }
    void lines()
    {
        QFETCH(int, home);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QList<int>, ids);
        if (!fixture.open())
            return;
        auto *form = new ItemHistoryForm(home);
        setRange(form, start, end);
        child<QToolButton>(form, "showHistory")->click();
        QCOMPARE(sorted(shownIds(form)), ids);
    }

    // The browser's item narrows the card; cancelled, or closed without confirming, it is all items again.
    void pickItem_data() { TestDatabase::driverRows(); }
    void pickItem()
    {
        if (!fixture.open())
            return;
        auto *form = new ItemHistoryForm(0);
        setRange(form, at(10), at(11));
        // A missing id gives a null pointer, which the cast keeps, so the next check catches it.
        Item *kapa = static_cast<Item *>(ItemModel::instance()->idMap.value(2));
        QVERIFY(kapa);
        int result = QDialog::Accepted;
        bool modal = false;
        // The lambda reads result when it is called, so changing the variable later changes the
        // answer of the same handler. It sets the item even when it rejects, which shows that the
        // form goes by the result and not by the item.
        ItemSearchForm::setExecHandler([&](ItemSearchForm *dialog) {
            modal = dialog->isModal() && !dialog->parent() && dialog->homeId() == 0;
            dialog->item = kapa;
            return result;
        });
        child<QToolButton>(form, "itemSearch")->click();
        QVERIFY(modal);
        QCOMPARE(child<QLabel>(form, "item")->text(), QStringLiteral("Kapa"));
        // No click on showHistory came before this: choosing an item reloads the card by itself.
        QCOMPARE(sorted(shownIds(form)), (QList<int> { 11, 13 }));

        result = QDialog::Rejected;
        child<QToolButton>(form, "itemSearch")->click();
        QCOMPARE(child<QLabel>(form, "item")->text(), QStringLiteral("Svi artikli"));
        QVERIFY(!form->selectedItem);
        QCOMPARE(sorted(shownIds(form)), (QList<int> { 11, 11, 12, 13, 14 }));
    }

    // The order the user chose by a column header stays through a reload.
    void sortingSurvivesReload_data() { TestDatabase::driverRows(); }
    void sortingSurvivesReload()
    {
        if (!fixture.open())
            return;
        auto *form = new ItemHistoryForm(0);
        setRange(form, at(10), at(11));
        child<QToolButton>(form, "showHistory")->click();
        auto *table = child<QTableView>(form, "tableView");
        table->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(shownIds(form), (QList<int> { 14, 13, 12, 11, 11 }));
        child<QToolButton>(form, "showHistory")->click();
        QCOMPARE(shownIds(form), (QList<int> { 14, 13, 12, 11, 11 }));
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // A failing statement is logged and leaves the table empty; the form stays usable.
    void failure_data() { TestDatabase::driverRows(); }
    void failure()
    {
        if (!fixture.open())
            return;
        auto *form = new ItemHistoryForm(0);
        setRange(form, at(10), at(11));
        child<QToolButton>(form, "showHistory")->click();
        // Five rows first, so that the empty table at the end comes from the failure and not from
        // the range.
        QCOMPARE(shownIds(form).size(), 5);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item RENAME TO document_item_gone")));
        LogCapture log;
        child<QToolButton>(form, "showHistory")->click();
        QVERIFY(log.contains(QStringLiteral("Greska ucitavanja kartice artikla"), QtWarningMsg));
        QCOMPARE(shownIds(form).size(), 0);
    }
};

QTEST_MAIN(TestItemHistoryForm)
#include "tst_itemhistoryform.moc"
