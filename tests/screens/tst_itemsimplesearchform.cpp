/*
 * Drives the item entry panel through its fields and methods and checks the lines it builds from a
 * small stored shop. A lookup by code, barcode, configured column or time ticket fills the panel's
 * current line; with automatic adding the line is emitted at once, with radioButton_2 checked it
 * stays until itemAdd is clicked. Several tests collect emitted lines in a Receiver, while the
 * last three wire the panel to a Retail screen and look at its document and the stored rows.
 * Database tests call openShop() first, and cleanup() undoes the keypad handler, clock, engine and
 * database.
 */
#include "../catalogue/catalogue.h"
#include "../documents/documentlists.h"
#include "catalogue/item.h"
#include "core/clock.h"
#include "database/sequence.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "gui/lineedit.h"
#include "gui/numpadform.h"
#include "gui/numpadlineedit.h"
#include "logcapture.h"
#include "retailshop.h"
#include "sale/poscore.h"
#include "sale/receiptitem.h"
#include "screens/itemsimplesearchform.h"
#include "screens/retail.h"
#include "testdatabase.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using retailshop::child;
using retailshop::resetTables;

// Company 1, store 2, a tax, items (7 with a barcode, 10 with a part number, 20 and 21 with tariffs), a
// document type and a payment type.
bool storeShop()
{
    // The columns have to come first, because the item insert below already names part_number. The
    // chain stops at the first statement that fails, so a false result can leave the shop half
    // filled.
    return retailshop::addMigratedColumns({ { "document_item", "item_stock_id", "INT" },
                                            { "document", "fiscal_closure_id", "BIGINT" },
                                            { "item", "part_number", "VARCHAR(50)" },
                                            { "document_item", "size", "VARCHAR(20)" },
                                            { "document_item", "color", "VARCHAR(50)" } })
        && TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code) VALUES "
                                             "(1, 'Preduzece', 'company', NULL), (2, 'Prodavnica', 'store', '01')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO item (id, code, name, price, tax_id, part_number) VALUES (7, '507', 'Majica', 2, 1, NULL), "
            "(10, 'P10', 'Filter', 4, 1, 'PN-1'), (11, '511', 'Poklon', 0, 1, NULL), "
            "(20, '520', 'Parking', 1, 1, NULL), (21, '521', 'Bazen', 3, 1, NULL)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity) VALUES "
                                             "(1, 7, '3800000000010', 1)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO item_property (id, item_id, name, value) VALUES "
                                             "(1, 20, 'multi-interval', '3600:1800'), "
                                             "(2, 20, 'multi-price', '=1.00:+0.50')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference) "
                                             "VALUES (1, 'Gotovina', 0, 0, 0)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES "
                                             "(1, 'Fiskalni račun', 'invoice', 0, -1, 1, 0, 1, 1, 1, 1)")
                                  .arg(customerColumn()));
}

// The ticket text as the ticket printer writes it: "T", item, entry minute, check character.
QString ticket(int itemId, const QDateTime &entry)
{
    // The minute takes ten digits, so whatever stands before the last ten is the item id. Seconds
    // are dropped: an entry at 11:13:20 is written as 11:13.
    const QString body = QString::number(itemId) + entry.toString(QStringLiteral("yyMMddhhmm"));
    int check = 0;
    for (const QChar c : body)
        check ^= c.unicode() & 0x0F;
    // The XOR of four-bit values stays within 0 to 15, which gives a letter from A to P.
    return QStringLiteral("T") + body + QChar('A' + check);
}

// Every line handed over, copied; the lines are deleted as their receiver must.
struct Receiver
{
    // The signal is overloaded for Item and ReceiptItem, hence qOverload. The lambda writes
    // through this, so the Receiver must be alive whenever the panel emits; it works on copies
    // because the tests read the values after the line is deleted.
    explicit Receiver(ItemSimpleSearchForm *panel)
    {
        QObject::connect(panel, qOverload<ReceiptItem *>(&ItemSimpleSearchForm::itemSelected), panel,
                         [this](ReceiptItem *line) {
                             lines.append(*line);
                             delete line;
                         });
    }
    QList<ReceiptItem> lines;
};

// Adds up all rows of the item and gives 0 when there is none. One row of 2 and two rows of 1 look
// the same here, which is why some tests compare rowCount() as well.
double quantityOf(Document *sale, int itemId)
{
    double sum = 0;
    for (int row = 0; row < sale->items->rowCount(); ++row) {
        if (sale->items->at(row)->itemId() == itemId)
            sum += sale->items->at(row)->quantity();
    }
    return sum;
}

} // namespace

// The item entry panel, its time tickets and the sales screen's hand-over.
class TestItemSimpleSearchForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;
    // Declared after the database, so that plain member destruction also takes the engine first,
    // the same order cleanup() follows.
    std::unique_ptr<PosCore> engine;

    // Fills both members and runs storeShop() on the new database. Tests return at once on false,
    // before they build a panel.
    bool openShop() { return retailshop::open(database, engine, storeShop); }

private slots:
    void cleanup()
    {
        // The handler set in codeAndQuantity() refers to a local counter, so it must not outlive
        // that test.
        NumpadForm::setExecHandler({});
        // The ticket tests freeze the clock; without the reset the tests after them would run at
        // the frozen time.
        Clock::reset();
        engine.reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // Runs without a shop: the panel's layout, defaults and check character need no database.
    void form()
    {
        ItemSimpleSearchForm panel;
        QCOMPARE(panel.objectName(), QStringLiteral("ItemSimpleSearchForm"));
        QCOMPARE(panel.size(), QSize(438, 566));
        auto *rows = child<QFormLayout>(panel, "formLayout");
        QCOMPARE(rows->rowCount(), 8);
        QCOMPARE(qobject_cast<QLabel *>(rows->itemAt(0, QFormLayout::LabelRole)->widget())->text(),
                 QStringLiteral("barkod"));
        QCOMPARE(qobject_cast<QLabel *>(rows->itemAt(1, QFormLayout::LabelRole)->widget())->text(),
                 QStringLiteral("šifra"));
        // Automatic adding is the starting mode, so tests that want the line to stay in the panel
        // have to switch it off themselves.
        QVERIFY(child<QRadioButton>(panel, "itemAddDefault")->isChecked());
        QVERIFY(child<QLineEdit>(panel, "cijenaLineEdit")->isReadOnly());
        QSignalSpy editable(&panel, &ItemSimpleSearchForm::priceEditableChanged);
        panel.setPriceEditable(true);
        // The second call changes nothing and must stay silent, so the spy counts one signal for
        // two calls.
        panel.setPriceEditable(true);
        QCOMPARE(editable.count(), 1);
        QVERIFY(!child<QLineEdit>(panel, "cijenaLineEdit")->isReadOnly());
        QCOMPARE(child<QPushButton>(panel, "itemAdd")->text(), QStringLiteral("Dodaj\nartikal"));
        // The low four bits of the digits are XORed: 4^2^2^4^0^6^1^5^1^2^3^0 = 2, and 'A' + 2 is
        // 'C'. It must agree with ticket() above, or the generated tickets would be refused.
        QCOMPARE(ItemSimpleSearchForm::ticketCheck(QStringLiteral("422406151230")), QChar('C'));
    }

    void searchRows_data() { TestDatabase::driverRows(); }
    void searchRows()
    {
        if (!openShop())
            return;
        ItemSimpleSearchForm panel;
        Receiver receiver(&panel);
        QSignalSpy changed(&panel, &ItemSimpleSearchForm::searchFieldsChanged);
        // Fields are separated by commas, each a column with an optional label after a colon. The
        // second column has no label and shows its own name.
        panel.setSearchFields(QStringLiteral("part_number:Kataloški broj,name"));
        panel.setSearchFields(QStringLiteral("part_number:Kataloški broj,name"));
        QCOMPARE(changed.count(), 1);
        auto *rows = child<QFormLayout>(panel, "formLayout");
        // The two configured rows join the eight fixed ones and stand above "barkod".
        QCOMPARE(rows->rowCount(), 10);
        QStringList labels;
        for (int row = 0; row < 3; ++row)
            labels.append(qobject_cast<QLabel *>(rows->itemAt(row, QFormLayout::LabelRole)->widget())->text());
        QCOMPARE(labels, (QStringList { "Kataloški broj", "name", "barkod" }));

        auto *partNumber = qobject_cast<QLineEdit *>(rows->itemAt(0, QFormLayout::FieldRole)->widget());
        partNumber->setText(QStringLiteral("PN-1"));
        // Return in a configured row looks the value up in that row's column; automatic adding
        // then emits the line without a click.
        QTest::keyClick(partNumber, Qt::Key_Return);
        QCOMPARE(receiver.lines.size(), 1);
        QCOMPARE(receiver.lines.at(0).itemId, 10u);
        // The click's reset() selects the first configured row.
        panel.show();
        // A widget gets the keyboard focus only in an active window, so the focus check below
        // depends on this activation.
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel, 10000));
        QTest::mouseClick(child<QPushButton>(panel, "itemAdd"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(partNumber->hasFocus(), 60000);
        // The searched text is kept but selected, so the next typed character replaces it.
        QCOMPARE(partNumber->selectedText(), QStringLiteral("PN-1"));
        // Drops whatever the click handed over, so that the count below belongs to the name lookup
        // alone.
        receiver.lines.clear();

        auto *name = qobject_cast<QLineEdit *>(rows->itemAt(1, QFormLayout::FieldRole)->widget());
        name->setText(QStringLiteral("Majica"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(receiver.lines.size(), 1);
        QCOMPARE(receiver.lines.at(0).itemId, 7u);
    }

    // Column names the configuration may give: only a real column of item is looked up.
    void refusedColumns_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("value");
        for (const auto &driver : TestDatabase::drivers()) {
            // A trailing comma gives a second field with an empty column name, and the row looks
            // up an empty value in it.
            QTest::newRow((driver.first + " trailing comma").constData()) << driver.second << "name,"
                                                                          << "";
            QTest::newRow((driver.first + " statement").constData()) << driver.second << "name; drop"
                                                                     << "Majica";
            // The value is the name of a stored item, so only the column can make this lookup
            // fail.
            QTest::newRow((driver.first + " not a column").constData()) << driver.second << "naziv"
                                                                        << "Majica";
        }
    }
    void refusedColumns()
    {
        if (!openShop())
            return;
        QFETCH(QString, fields);
        QFETCH(QString, value);
        ItemSimpleSearchForm panel;
        Receiver receiver(&panel);
        // With automatic adding a failed lookup hands over an empty line, as handOver() shows, and
        // the check for no lines at the end would fail.
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        panel.setSearchFields(fields);
        // The refused column is the last row above "barkod".
        auto *rows = child<QFormLayout>(panel, "formLayout");
        // "name," splits into two parts, so last is 1, the row under "name"; "naziv" is one part
        // and gives 0. This relies on configured rows starting at the top of the layout.
        const int last = fields.split(QLatin1Char(',')).size() - 1;
        auto *edit = qobject_cast<QLineEdit *>(rows->itemAt(last, QFormLayout::FieldRole)->widget());
        edit->setText(value);
        const QString column = fields.split(QLatin1Char(',')).last();
        LogCapture log;
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(log.contains(QStringLiteral("nije pronadjen artikal ") + column + " = " + value, QtWarningMsg));
        QCOMPARE(panel.item()->itemId, 0u);
        QVERIFY(receiver.lines.isEmpty());
        // The five items of storeShop() are still there, so the text after the semicolon had no
        // effect on the table.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM item")).toInt(), 5);
    }

    void codeAndQuantity_data() { TestDatabase::driverRows(); }
    void codeAndQuantity()
    {
        if (!openShop())
            return;
        ItemSimpleSearchForm panel;
        Receiver receiver(&panel);
        auto *code = child<LineEdit>(panel, "code");
        // A number followed by '*' is taken as the quantity: the 2 moves to the quantity field and
        // the code field is emptied for the code that follows.
        QTest::keyClicks(code, QStringLiteral("2*"));
        QCOMPARE(child<QLineEdit>(panel, "kolicinaLineEdit")->text(), QStringLiteral("2"));
        QCOMPARE(code->text(), QString());
        QTest::keyClicks(code, QStringLiteral("507"));
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(receiver.lines.size(), 1);
        QCOMPARE(receiver.lines.at(0).itemId, 7u);
        QCOMPARE(receiver.lines.at(0).quantity(), 2.0);
        // price() is the price of one piece and stays 2 with a quantity of 2; it is not the total
        // of 4.
        QCOMPARE(receiver.lines.at(0).price(), 2.0);
        // A fresh line, fields cleared.
        QCOMPARE(panel.item()->itemId, 0u);
        QCOMPARE(child<QLineEdit>(panel, "kolicinaLineEdit")->text(), QString());
        QCOMPARE(child<QLineEdit>(panel, "artikalLineEdit")->text(), QString());

        // '*' in an empty code field asks the keypad.
        int keypads = 0;
        // Stands in for running the keypad dialog, which would otherwise wait for a user. Rejected
        // means no number was entered, so the code field has to stay empty.
        NumpadForm::setExecHandler([&](NumpadForm *) {
            ++keypads;
            return int(QDialog::Rejected);
        });
        // The field must be empty here, since a '*' after digits is the quantity shortcut tested
        // above.
        code->clear();
        QTest::keyClick(code, '*');
        QCOMPARE(keypads, 1);
        QCOMPARE(code->text(), QString());
    }

    void barcodes_data() { TestDatabase::driverRows(); }
    void barcodes()
    {
        if (!openShop())
            return;
        ItemSimpleSearchForm panel;
        Receiver receiver(&panel);
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        auto *barcode = child<LineEdit>(panel, "barcode");
        barcode->setText(QStringLiteral("3800000000010"));
        QTest::keyClick(barcode, Qt::Key_Return);
        QCOMPARE(panel.item()->itemId, 7u);
        QCOMPARE(child<QLineEdit>(panel, "artikalLineEdit")->text(), QStringLiteral("Majica"));
        // One piece at the stored price of 2 makes the total.
        QCOMPARE(child<QLineEdit>(panel, "ukupnoLineEdit")->text(), QStringLiteral("2.00"));
        LogCapture log;
        // An unknown barcode must not disturb the line already in the panel. The text goes into
        // the barcode field and is selected, so the next input overwrites it.
        panel.barcodeInput(QStringLiteral("999"));
        QVERIFY(log.contains(QStringLiteral("nije pronadjen barcode 999"), QtWarningMsg));
        QCOMPARE(panel.item()->itemId, 7u);
        QCOMPARE(barcode->text(), QStringLiteral("999"));
        QCOMPARE(barcode->selectedText(), QStringLiteral("999"));
        QVERIFY(receiver.lines.isEmpty());
    }

    void edits_data() { TestDatabase::driverRows(); }
    void edits()
    {
        if (!openShop())
            return;
        ItemSimpleSearchForm panel;
        Receiver receiver(&panel);
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        // Calls the lookup directly, without a key press; the line stays in the panel for the
        // edits that follow.
        panel.searchByField(QStringLiteral("code"), QStringLiteral("507"));
        auto *discount = child<QLineEdit>(panel, "popustLineEdit");
        discount->setText(QStringLiteral("150"));
        // The field takes the discount as a positive percentage, while the line stores it negated
        // and limited to 99: 150 becomes -99, -5 becomes 0 and 12 becomes -12.
        QCOMPARE(panel.item()->discountPercent, -99.0);
        discount->setText(QStringLiteral("-5"));
        QCOMPARE(panel.item()->discountPercent, 0.0);
        discount->setText(QStringLiteral("12"));
        QCOMPARE(panel.item()->discountPercent, -12.0);
        child<QLineEdit>(panel, "kolicinaLineEdit")->setText(QStringLiteral("-3"));
        // A negative quantity counts as 0.
        QCOMPARE(panel.item()->quantity(), 0.0);

        LogCapture log;
        // setText() works on a read-only field too, because read-only stops just the user's
        // typing. This test can therefore change the price without calling setPriceEditable().
        child<QLineEdit>(panel, "cijenaLineEdit")->setText(QStringLiteral("x"));
        QTest::mouseClick(child<QPushButton>(panel, "itemAdd"), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("Unesite ispravnu cijenu"), QtWarningMsg));
        child<QLineEdit>(panel, "cijenaLineEdit")->setText(QStringLiteral("3.5"));
        // The price is valid again by now, so this click can be stopped only by the quantity,
        // which has its own message.
        child<QLineEdit>(panel, "kolicinaLineEdit")->setText(QStringLiteral("dva"));
        QTest::mouseClick(child<QPushButton>(panel, "itemAdd"), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("Unesite ispravnu količinu"), QtWarningMsg));
        // Both refused clicks keep the line in the panel, so correcting the quantity and clicking
        // again is enough to hand it over.
        QVERIFY(receiver.lines.isEmpty());
        child<QLineEdit>(panel, "kolicinaLineEdit")->setText(QStringLiteral("4"));
        QTest::mouseClick(child<QPushButton>(panel, "itemAdd"), Qt::LeftButton);
        QCOMPARE(receiver.lines.size(), 1);
        QCOMPARE(receiver.lines.at(0).quantity(), 4.0);
        QCOMPARE(receiver.lines.at(0).price(), 3.5);

        // The discount dialog needs an item; the line is fresh now.
        panel.selectDiscount();
        QVERIFY(log.contains(QStringLiteral("ItemSimpleSearchForm Potrebno je prvo odabrati artikal"), QtWarningMsg));
    }

    // A repaint leaves the price being typed alone; without the focus it writes the line's price.
    void priceFocus_data() { TestDatabase::driverRows(); }
    void priceFocus()
    {
        if (!openShop())
            return;
        ItemSimpleSearchForm panel;
        panel.setPriceEditable(true);
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        panel.show();
        QApplication::setActiveWindow(&panel);
        QVERIFY(QTest::qWaitForWindowActive(&panel, 10000));
        panel.searchByField(QStringLiteral("code"), QStringLiteral("507"));
        auto *price = child<QLineEdit>(panel, "cijenaLineEdit");
        price->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(price->hasFocus(), 60000);
        // A half-typed price. Formatting it now would turn "1." into "1.00" under the cursor.
        price->setText(QStringLiteral("1."));
        // Changing the quantity is what triggers the repaint.
        child<QLineEdit>(panel, "kolicinaLineEdit")->setText(QStringLiteral("2"));
        QCOMPARE(price->text(), QStringLiteral("1."));
        // The total already uses the unfinished price: 2 × 1 is 2.00, where the stored price of 2
        // would have given 4.00.
        QCOMPARE(child<QLineEdit>(panel, "ukupnoLineEdit")->text(), QStringLiteral("2.00"));
        child<QLineEdit>(panel, "code")->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!price->hasFocus(), 60000);
        // The focus has left the field, so this repaint may write the line's price in its full
        // form.
        panel.itemChanged();
        QCOMPARE(price->text(), QStringLiteral("1.00"));
    }

    // Tickets read on a frozen clock, with automatic adding off: the line waits in the panel.
    void tickets_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("properties");
        QTest::addColumn<int>("item");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("quantityField");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        // Must be the same moment as in tickets(), because the age of the oldest ticket is worked
        // out from it here and subtracted from it there.
        const QDateTime now(QDate(2026, 3, 10), QTime(14, 0));
        for (const auto &driver : TestDatabase::drivers()) {
            const QString d = driver.second;
            // The return type is spelled out because a lambda would otherwise return by value, and
            // QTestData cannot be copied.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow((driver.first + " " + name).constData());
            };
            // The first hour and every started half hour after it.
            row("stepped") << d << "" << 20 << qint64(7800) << "" << 1.0 << 2.5;
            // Without properties the ticket is one step at the item's stored price of 3.
            row("no properties") << d << "" << 21 << qint64(60) << "" << 1.0 << 3.0;
            // An entry ten minutes ahead of the clock has no started step, so quantity and price
            // are 0. In the next row the typed quantity of 2 is kept and only the price is 0.
            row("future entry") << d << "" << 21 << qint64(-600) << "" << 0.0 << 0.0;
            row("future entry, typed quantity") << d << "" << 21 << qint64(-600) << "2" << 2.0 << 0.0;
            // An interval of 0 gives only the first step, so the price stays at 3 however old the
            // ticket is. An endless count of zero-length steps would never finish.
            row("interval 0") << d << "multi-interval=0;multi-price==3:+1" << 21 << qint64(10000) << "" << 1.0 << 3.0;
            // An interval written "=60" also ends after one step; real 60-second steps would add 1
            // more than a hundred times. The lone "+1" starts from 0, not from the item's price of
            // 3.
            row("interval with =") << d << "multi-interval==60;multi-price=+1" << 21 << qint64(10000) << "" << 1.0
                                   << 1.0;
            // "15" is expected to give 5, the value without its first character, which is where an
            // operator such as '=' or '+' stands.
            row("no operator") << d << "multi-price=15" << 21 << qint64(60) << "" << 1.0 << 5.0;
            // 240 seconds make four steps of 60. The quantity goes 1, 2, 4, 6, because the last
            // entry "+2" repeats once the list has run out; the price list has the single entry
            // "=1", so the price stays 1.
            row("lists of different lengths") << d << "multi-interval=60;multi-quantity==1:+1:+2;multi-price==1" << 21
                                              << qint64(240) << "" << 6.0 << 1.0;
            // An old ticket with a one-second step ends at once: 1 + 0.01 a second after the first.
            const qint64 old = QDateTime(QDate(2001, 1, 1), QTime(0, 0)).secsTo(now);
            // About 795 million steps bring the price to roughly 7.9 million. The case checks both
            // that the panel doesn't take them one at a time and that the two-digit year 01 is
            // read as 2001.
            row("years old, one-second steps") << d << "multi-interval=1;multi-price==1:+0.01" << 21 << old << "" << 1.0
                                               << 1.0 + 0.01 * double(old - 1);
            // The item is not found, so the line keeps item 0 and price 0 with a quantity of 1.
            row("unknown item") << d << "" << 999 << qint64(60) << "" << 1.0 << 0.0;
        }
    }
    void tickets()
    {
        if (!openShop())
            return;
        QFETCH(QString, properties);
        QFETCH(int, item);
        QFETCH(qint64, age);
        QFETCH(QString, quantityField);
        QFETCH(double, quantity);
        QFETCH(double, price);
        // storeShop() already uses property ids 1 and 2, so these start well above them.
        int id = 10;
        for (const QString &property : properties.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Only the first '=' separates name and value: "multi-price==3:+1" is stored as
            // multi-price with the value "=3:+1", whose own '=' is the operator.
            const int equals = property.indexOf(QLatin1Char('='));
            QVERIFY(TestDatabase::exec(
                QStringLiteral("INSERT INTO item_property (id, item_id, name, value) VALUES (%1, %2, '%3', '%4')")
                    .arg(id++)
                    .arg(item)
                    .arg(property.left(equals), property.mid(equals + 1))));
        }
        const QDateTime now(QDate(2026, 3, 10), QTime(14, 0));
        // The clock has to stand still before the lookup, since the number of started steps
        // depends on the time between entry and now.
        Clock::setNow(now);
        ItemSimpleSearchForm panel;
        Receiver receiver(&panel);
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        // Filled before the ticket is read, so that the panel finds a typed quantity already
        // there; most rows leave it empty.
        child<QLineEdit>(panel, "kolicinaLineEdit")->setText(quantityField);
        // A negative age gives an entry in the future. The ticket drops seconds, so an age of
        // 10000 is read as 10020, which changes nothing in its rows because they count a single
        // step.
        panel.searchByField(QStringLiteral("code"), ticket(item, now.addSecs(-age)));
        QCOMPARE(panel.item()->itemId, item == 999 ? 0u : quint32(item));
        QCOMPARE(panel.item()->quantity(), quantity);
        // The expected price is computed in floating point, so it is compared with a tolerance.
        QVERIFY(qAbs(panel.item()->price() - price) < 1e-6);
        QVERIFY(receiver.lines.isEmpty());
    }

    void badTickets_data() { TestDatabase::driverRows(); }
    void badTickets()
    {
        if (!openShop())
            return;
        const QDateTime now(QDate(2026, 3, 10), QTime(14, 0));
        Clock::setNow(now);
        ItemSimpleSearchForm panel;
        Receiver receiver(&panel);
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        // Puts a known line in the panel, so that the checks below can show a refused ticket
        // leaves it alone.
        panel.searchByField(QStringLiteral("code"), QStringLiteral("507"));
        QString wrong = ticket(20, now.addSecs(-60));
        // Changes only the check character to its neighbour; after 'P', the last possible one, it
        // wraps to 'A'. The rest of the ticket stays valid, so the check alone must refuse it.
        wrong.back() = QChar(wrong.back().unicode() == 'P' ? 'A' : wrong.back().unicode() + 1);
        // One capture at a time: captures do not nest.
        LogCapture log;
        // Besides the wrong check character there are two texts too short to hold an item and an
        // entry time.
        for (const QString &text : { wrong, QStringLiteral("T"), QStringLiteral("T7") }) {
            // Cleared each round, so that every text has to cause its own message.
            log.clear();
            panel.searchByField(QStringLiteral("code"), text);
            QVERIFY2(log.contains(QStringLiteral("Barkod je neispravan"), QtCriticalMsg), qPrintable(text));
            QCOMPARE(panel.item()->itemId, 7u);
        }
        // A lower-case t is a plain code.
        log.clear();
        const QString lower = ticket(20, now.addSecs(-60)).replace(0, 1, QLatin1Char('t'));
        panel.searchByField(QStringLiteral("code"), lower);
        QVERIFY(log.contains(QStringLiteral("nije pronadjen artikal code = ") + lower, QtWarningMsg));
        QVERIFY(!log.contains(QStringLiteral("Barkod je neispravan")));
        QVERIFY(receiver.lines.isEmpty());

        // A failed property statement keeps the defaults: one step at the item's price.
        QVERIFY(TestDatabase::exec(QStringLiteral("DROP TABLE item_property")));
        log.clear();
        panel.searchByField(QStringLiteral("code"), ticket(21, now.addSecs(-60)));
        // Three warnings, as many as there are property names in the ticket rows: multi-interval,
        // multi-price and multi-quantity.
        QCOMPARE(log.count(QStringLiteral("ItemSimpleSearchForm"), QtWarningMsg), 3);
        QCOMPARE(panel.item()->price(), 3.0);
        QCOMPARE(panel.item()->quantity(), 1.0);
    }

    // The sales screen takes the panel's lines: item, quantity and price, or refuses them.
    void handOver_data() { TestDatabase::driverRows(); }
    void handOver()
    {
        if (!openShop())
            return;
        Retail screen;
        ItemSimpleSearchForm panel;
        // Connections written with SIGNAL and SLOT are matched by text at run time, so a wrong
        // signature is noticed only through the result checked here.
        QVERIFY(QObject::connect(&panel, SIGNAL(itemSelected(ReceiptItem *)), &screen,
                                 SLOT(addReceiptItem(ReceiptItem *))));
        Document *sale = screen.document();
        QVERIFY(sale);
        panel.setPriceEditable(true);
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        panel.searchByField(QStringLiteral("code"), QStringLiteral("507"));
        child<QLineEdit>(panel, "kolicinaLineEdit")->setText(QStringLiteral("3"));
        child<QLineEdit>(panel, "cijenaLineEdit")->setText(QStringLiteral("1.75"));
        QTest::mouseClick(child<QPushButton>(panel, "itemAdd"), Qt::LeftButton);
        QCOMPARE(sale->items->rowCount(), 1);
        QCOMPARE(quantityOf(sale, 7), 3.0);
        QCOMPARE(sale->items->at(0)->price(), 1.75);
        // The line is already stored after the click, without a call to saveDocument().
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item")).toInt(), 1);

        LogCapture log;
        // A failed lookup with automatic adding hands over an empty line.
        child<QRadioButton>(panel, "itemAddDefault")->setChecked(true);
        panel.searchByField(QStringLiteral("code"), QStringLiteral("nema"));
        QVERIFY(log.contains(QStringLiteral("Stavka bez artikla nije dodata"), QtWarningMsg));
        // A free item is refused unless printFreeItem is set.
        panel.searchByField(QStringLiteral("code"), QStringLiteral("511"));
        QVERIFY(log.contains(QStringLiteral("Nije dozvoljena bespatan artikal - "), QtCriticalMsg));
        // Neither the empty line nor the refused free item was added; only the first sale's row is
        // there.
        QCOMPARE(sale->items->rowCount(), 1);
        screen.setPrintFreeItem(true);
        panel.searchByField(QStringLiteral("code"), QStringLiteral("511"));
        QCOMPARE(quantityOf(sale, 11), 1.0);
        // A read-only document refuses an item that was accepted before, so the quantity of item 7
        // has to stay 3.
        screen.setReadOnly(true);
        panel.searchByField(QStringLiteral("code"), QStringLiteral("507"));
        QVERIFY(log.contains(QStringLiteral("Dokument je zaključen i ne može se mijenjati"), QtCriticalMsg));
        QCOMPARE(quantityOf(sale, 7), 3.0);
        // A null line must be ignored; the test passes by returning from the call.
        screen.addReceiptItem(nullptr);
    }

    // The line handed over while the database refuses the save stays in the sale and is stored by the next save.
    void handOverOnALostLink_data() { TestDatabase::driverRows(); }
    void handOverOnALostLink()
    {
        if (!openShop())
            return;
        Retail screen;
        ItemSimpleSearchForm panel;
        QVERIFY(QObject::connect(&panel, SIGNAL(itemSelected(ReceiptItem *)), &screen,
                                 SLOT(addReceiptItem(ReceiptItem *))));
        Document *sale = screen.document();
        child<QRadioButton>(panel, "radioButton_2")->setChecked(true);
        panel.searchByField(QStringLiteral("code"), QStringLiteral("507"));
        child<QLineEdit>(panel, "kolicinaLineEdit")->setText(QStringLiteral("2"));
        // The two databases need different ways to make a save fail.
        const bool server = database->driver() == QLatin1String("QMYSQL");
        if (server) {
            // The id has to be read over the shop's own connection while it still works; the kill
            // is then sent through rootExec().
            const QString connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            QVERIFY(TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId)));
        } else {
            // With query_only SQLite refuses writes but still answers reads, so the save fails
            // while lookups go on working.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON")));
        }
        QTest::mouseClick(child<QPushButton>(panel, "itemAdd"), Qt::LeftButton);
        if (!server) {
            // SQLite refuses writes until the setting is turned off again, so this must come
            // before the next save. The count of 0 proves that the click really stored nothing.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item")).toInt(), 0);
        }
        QCOMPARE(quantityOf(sale, 7), 2.0);
        screen.saveDocument();
        // Exactly one row: the later save stores the kept line once and does not repeat it for the
        // failed attempt.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item")).toInt(), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity FROM document_item")).toDouble(), 2.0);
    }

    // After the migration the rows wire the catalogue item to addItem(Item*): the sale gets it once and the
    // panel's line, which nobody takes, goes with the panel's own cleanup.
    void migratedWiring_data() { TestDatabase::driverRows(); }
    void migratedWiring()
    {
        if (!openShop())
            return;
        Retail screen;
        ItemSimpleSearchForm panel;
        // Only the Item overload is connected, so the ReceiptItem the panel also builds has no
        // receiver here.
        QVERIFY(QObject::connect(&panel, SIGNAL(itemSelected(Item *)), &screen, SLOT(addItem(Item *))));
        Document *sale = screen.document();
        // Automatic adding is still on, so the barcode alone puts one Majica in the sale.
        panel.barcodeInput(QStringLiteral("3800000000010"));
        QCOMPARE(quantityOf(sale, 7), 1.0);
        QCOMPARE(sale->items->rowCount(), 1);
        // Nothing is emitted for a line without an item.
        panel.searchByField(QStringLiteral("code"), QStringLiteral("nema"));
        QCOMPARE(sale->items->rowCount(), 1);
    }
};

// The .moc include has to follow, because the class with Q_OBJECT is defined in this .cpp and its
// meta-object code needs the full definition.
QTEST_MAIN(TestItemSimpleSearchForm)
#include "tst_itemsimplesearchform.moc"
