#include "catalogue/itemsearch.h"
#include "gui/actionlineedit.h"
#include "retailshop.h"
#include "sale/itembarcodeform.h"
#include "screens/retail.h"
#include "screens/retailitementry.h"

#include <QLabel>
#include <QTest>

namespace {

using retailshop::child;

} // namespace

// The sales screen's item entry where it needs no catalogue: which endings of the search field end an entry, and
// the item browser hooks it leaves to whoever set them first. The screen here has no engine.
class TestRetailItemEntry : public QObject
{
    Q_OBJECT

private slots:
    // An entry that ends reaches the search; without an engine it fails with that, and the field is emptied.
    void endings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString noEngine = QStringLiteral("PosCore mora biti prethondno definisan ");
        QTest::newRow("plus") << QStringLiteral("507+") << noEngine;
        QTest::newRow("carriage return") << QStringLiteral("507\r") << noEngine;
        QTest::newRow("line feed") << QStringLiteral("507\n") << noEngine;
        QTest::newRow("plus alone") << QStringLiteral("+") << QStringLiteral("Niste unijeli sifru/barkod");
        QTest::newRow("still typing") << QStringLiteral("507") << QString();
        QTest::newRow("quantity typed") << QStringLiteral("3*") << QString();
    }
    void endings()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Retail screen;
        auto *field = child<ActionLineEdit>(screen, "searchString");
        // The field's own signal would run the entry too.
        field->blockSignals(true);
        field->setText(text);
        field->blockSignals(false);
        screen.findChild<RetailItemEntry *>()->searchFieldChanged(text);
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), message);
        QCOMPARE(field->text(), message.isEmpty() ? text : QString());
    }

    void browserHooks_data()
    {
        QTest::addColumn<bool>("ownHooks");
        QTest::newRow("none set") << false;
        QTest::newRow("set before") << true;
    }
    void browserHooks()
    {
        QFETCH(bool, ownHooks);
        const auto keptSearch = ItemSearch::hook;
        const auto keptBarcode = ItemBarcodeForm::itemSearch;
        int calls = 0;
        ItemSearch::hook = nullptr;
        ItemBarcodeForm::itemSearch = nullptr;
        if (ownHooks) {
            ItemSearch::hook = [&calls](QWidget *, ItemSearch::Price) {
                ++calls;
                return ItemSearch::Result();
            };
            ItemBarcodeForm::itemSearch = [&calls](QWidget *) {
                ++calls;
                return ItemBarcodeForm::SearchResult();
            };
        }
        RetailItemEntry::installItemBrowser();
        QVERIFY(bool(ItemSearch::hook));
        QVERIFY(bool(ItemBarcodeForm::itemSearch));
        if (ownHooks) {
            ItemSearch::hook(nullptr, ItemSearch::PriceAsDialog);
            ItemBarcodeForm::itemSearch(nullptr);
            QCOMPARE(calls, 2);
        }
        ItemSearch::hook = keptSearch;
        ItemBarcodeForm::itemSearch = keptBarcode;
    }
};

QTEST_MAIN(TestRetailItemEntry)
#include "tst_retailitementry.moc"
