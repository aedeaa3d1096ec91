/*
 * Feeds typed entries to the sales screen's searchItem and checks what each leaves behind.
 * entries_data lists the cases once per database driver; entries opens the shop, alters two
 * catalogue items, sets the screen up from the row, then compares the message, the sale's lines,
 * the log and the open barcode windows. An expected itemId of 0 stands for a refused entry and
 * picks the other branch of checks. The shop must be open before the catalogue is touched or a
 * Retail is built.
 */
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "gui/actionlineedit.h"
#include "keptdatabase.h"
#include "logcapture.h"
#include "retailcatalogue.h"
#include "retailshop.h"
#include "sale/itembarcodeform.h"
#include "sale/poscore.h"
#include "screens/retail.h"
#include "testdatabase.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace {

using retailcatalogue::barcodeForms;
using retailcatalogue::closeBarcodeForms;
using retailcatalogue::quantityOf;
using retailshop::child;
using retailshop::resetTables;
using retailshop::ShopFixture;

} // namespace

// What the sales screen makes of what is typed into its search field.
class TestRetailEntries : public QObject, public ShopFixture<PosCore>
{
    Q_OBJECT

private:
    // When this returns false, entries() leaves before it builds a screen.
    bool openShop() { return retailshop::open(databases, database, engine, retailcatalogue::storeShop); }

private slots:
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void cleanupTestCase() { databases.clear(); }
    // Runs after each data row, also when a failed QCOMPARE has left entries() early, so windows
    // still open then don't add to the next row's count.
    void cleanup()
    {
        closeBarcodeForms();
        releaseShop();
    }

    // The entry grammar against the catalogue and barcodes of the database.
    void entries_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("searchType");
        QTest::addColumn<bool>("printFreeItem");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("itemId");
        // Compared only when itemId is not 0; in the refused rows the 0 is a filler.
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("message");
        for (const auto &driver : TestDatabase::drivers()) {
            const auto row = [&](const char *name, const char *type, bool free, const char *field, const char *entry,
                                 int itemId, double quantity, const char *message) {
                // The values must be streamed in the order of the addColumn calls, since QTest
                // checks each one's type against its column.
                QTest::newRow(driver.first + ' ' + name) << driver.second << type << free << field << entry << itemId
                                                         << quantity << QString::fromUtf8(message);
            };
            row("quantity", "110", false, "", "3*507", 7, 3, "");
            row("part quantity", "110", false, "", "0.5*507", 7, 0.5, "");
            row("comma is no point", "110", false, "", "1,5*507", 0, 0, "Nepravilan unos kolicine 1,5");
            row("tail dropped", "110", false, "", "507;x", 7, 1, "");
            row("empty tail", "110", false, "", "507;;abc", 7, 1, "");
            // The message ends in a space because the quantity it quotes is empty.
            row("no quantity", "110", false, "", "*507", 0, 0, "Nepravilan unos kolicine ");
            row("zero quantity", "110", false, "", "0*507", 0, 0, "Nepravilan unos kolicine 0");
            row("two stars", "110", false, "", "2*3*507", 0, 0,
                "Nepravilan unos 2*3*507 znak '*' se koristi za kolicinu");
            // Unlike 0, a negative number gets past the quantity check of the entry and is refused
            // with another message, which shows two decimals.
            row("negative quantity", "110", false, "", "-2*507", 0, 0, "Neispravna kolicina -2.00");
            row("empty", "110", false, "", "", 0, 0, "Niste unijeli sifru/barkod");
            row("plus alone", "110", false, "", "+", 0, 0, "Niste unijeli sifru/barkod");
            row("barcode", "110", false, "", "3800000000010", 7, 1, "");
            // The pack's barcode counts for 6, so 2 of them make 12, whether the "2*" stands in
            // the field or in the entry.
            row("pack after the field's quantity", "110", false, "2*", "3800000000065", 7, 12, "");
            row("pack with its quantity", "110", false, "", "2*3800000000065", 7, 12, "");
            row("zero in the field", "110", false, "0*", "3800000000010", 0, 0,
                "0*3800000000010; Nepravilan unos kolicine");
            // This message does not end in "Artikal nije pronadjen", so no barcode window is
            // expected.
            row("barcode of an unknown item", "110", false, "", "3800000000999", 0, 0,
                "; Barkod pronadjen, nepoznat artikal 99");
            // The digits 00425 before the last one carry the amount: 425 here, 0.425 in the row
            // that starts with 28.
            row("weighed", "110", false, "", "2900507004250", 8, 425, "");
            row("weighed in grams by code", "110", false, "", "2800507004250", 9, 0.425, "");
            // The typed 3 is dropped, not multiplied in: 425, not 1275.
            row("weighed replaces the quantity", "110", false, "", "3*2900507004250", 8, 425, "");
            // One code shorter and one longer than the 13 characters of the weighed rows; neither
            // is taken apart.
            row("eleven characters", "110", false, "", "29005070042", 0, 0, "29005070042; Artikal nije pronadjen");
            row("fourteen characters", "110", false, "", "29005070042500", 0, 0,
                "29005070042500; Artikal nije pronadjen");
            // Each position of the search type switches a lookup: 507 is found with 110 but not
            // with 100, PN-1 with 001 but not with 110.
            row("no search", "000", false, "", "507", 0, 0, "507; Artikal nije pronadjen");
            row("barcodes only", "100", false, "", "507", 0, 0, "507; Artikal nije pronadjen");
            row("part number", "001", false, "", "PN-1", 10, 1, "");
            row("part number not searched", "110", false, "", "PN-1", 0, 0, "PN-1; Artikal nije pronadjen");
            // entries() gives item 11 a price of 0.0005, which the message shows as 0.00.
            row("free item", "110", false, "", "511", 0, 0, "Neispravna cijena artikla 0.00");
            row("free item allowed", "110", true, "", "511", 11, 1, "");
            // Allowing free items does not let a price below zero through.
            row("negative price", "110", true, "", "512", 0, 0, "Neispravna cijena artikla -0.50");
        }
    }
    void entries()
    {
        QFETCH(QString, searchType);
        QFETCH(bool, printFreeItem);
        QFETCH(QString, field);
        QFETCH(QString, entry);
        QFETCH(int, itemId);
        QFETCH(double, quantity);
        QFETCH(QString, message);
        if (!openShop())
            return;
        // Below a cent: the database keeps cents only.
        ItemModel::instance()->findOne(QStringLiteral("id"), 11)->insert(QStringLiteral("price"), 0.0005);
        // A barcode whose item the catalogue no longer holds.
        ItemModel::instance()->removeId(99);
        Retail screen;
        screen.setSearchType(searchType);
        screen.setPrintFreeItem(printFreeItem);
        auto *search = child<ActionLineEdit>(screen, "searchString");
        search->setText(field);
        // Created just before the search, so that messages from opening the shop and building the
        // screen are not counted.
        LogCapture log;
        screen.searchItem(entry);
        Document *sale = screen.document();
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), message);
        // The field is emptied after a refusal too, so a leftover "2*" can't affect the next
        // entry.
        QCOMPARE(search->text(), QString());
        if (itemId != 0) {
            QCOMPARE(sale->items->rowCount(), 1);
            QCOMPARE(quantityOf(sale, itemId), quantity);
            QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        } else {
            QCOMPARE(sale->items->rowCount(), 0);
            QVERIFY(log.contains(message));
        }
        // An unknown code opens the barcode window for it.
        const bool unknown = message.endsWith(QStringLiteral("Artikal nije pronadjen"));
        QCOMPARE(barcodeForms().size(), unknown ? 1 : 0);
        // The window gets the text before the first semicolon: "507; Artikal nije pronadjen" gives
        // 507.
        if (unknown)
            QCOMPARE(barcodeForms().first()->barcode(), message.section(QLatin1Char(';'), 0, 0));
        closeBarcodeForms();
        // The ignored text is logged from the first semicolon on, so "507;;abc" logs ";;abc".
        if (entry.contains(QLatin1Char(';')))
            QVERIFY(log.contains(QStringLiteral("Igrnorisan tekst u pretrazi ") + entry.mid(entry.indexOf(';'))));
    }
};

// Supplies main() and the application object that the widgets need; the moc include below is
// required because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestRetailEntries)
#include "tst_retailentries.moc"
