/*
 * Checks that the item browser accepts the row found by typing when Enter or Return is pressed in
 * the name field or in the list. Each data row opens a catalogue database, stores two items,
 * searches by name, sends one key to the widget named in the row and waits for the dialog's
 * result. cleanup() then drops the form's handler, the catalogue and the database, so that the
 * next row starts from nothing.
 */
#include "../catalogue/catalogue.h"
#include "catalogue/item.h"
#include "screens/itemsearchform.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

bool storeItems()
{
    const QSqlDatabase db = Baza::instance()->threadConnection();
    // The column is added only where the item table lacks it, because ALTER TABLE fails on a
    // column that already exists.
    if (!db.record(QStringLiteral("item")).contains(QStringLiteral("part_number"))
        && !TestDatabase::exec(QStringLiteral("ALTER TABLE item ADD part_number VARCHAR(50) NULL")))
        return false;
    return TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES "
                                             "(1, 'AB1', 'Abeceda', 5, 1), (2, 'x2', 'Kutija', 10, 1)"));
}

} // namespace

// The keys that confirm the item browser's choice.
class TestItemSearchKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

private slots:
    void cleanup()
    {
        ItemSearchForm::setExecHandler({});
        resetCatalogue();
        database.reset();
        TestDatabase::closeAll();
    }

    // Both Enter keys confirm the current row, wherever the focus is.
    void enterConfirms_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "keypad Enter in the name") << driver.second << int(Qt::Key_Enter) << "name";
            QTest::newRow(driver.first + "Return in the name") << driver.second << int(Qt::Key_Return) << "name";
            QTest::newRow(driver.first + "keypad Enter in the list")
                << driver.second << int(Qt::Key_Enter) << "tableView";
            QTest::newRow(driver.first + "Return in the list") << driver.second << int(Qt::Key_Return) << "tableView";
        }
    }
    void enterConfirms()
    {
        QFETCH(int, key);
        QFETCH(QString, focus);
        database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeItems());
        ItemSearchForm form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *name = form.findChild<QLineEdit *>(QStringLiteral("name"));
        // Setting the text runs the search at once, since the item is read right after it with no
        // wait. "kut" has to find Kutija, item 2; a form that simply took the first stored item
        // would give 1 and fail.
        name->setText(QStringLiteral("kut"));
        QVERIFY(form.item);
        QCOMPARE(form.item->id(), 2);
        QWidget *target = form.findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // The keypad's Enter comes with the keypad modifier.
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // A button's own key clicks it a moment later.
        QTRY_COMPARE_WITH_TIMEOUT(form.result(), int(QDialog::Accepted), 60000);
        QVERIFY(!form.isVisible());
        // Accepting hides the dialog but must leave the choice readable and unchanged.
        QCOMPARE(form.item->id(), 2);
    }
};

QTEST_MAIN(TestItemSearchKeys)
#include "tst_itemsearchkeys.moc"
