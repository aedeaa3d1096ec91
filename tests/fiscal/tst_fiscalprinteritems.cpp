/*
 * Exercises how a FiscalPrinter checks articles, using a fake device and an in-memory catalogue.
 * An article waits in itemsToRead under its fiscal id until a tick of onTimer reads it back; if
 * the device lacks it or holds a different name or tax group, it moves to itemsToProgram for a
 * later tick. Success is remembered in verifiedItems and announced by itemVerified, failure by
 * itemFailed. Most tests call the ticks themselves, so the state between two steps can be checked
 * exactly; the timeout test runs the event loop instead.
 */
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "fakefiscalprinter.h"
#include "logcapture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The record is allocated with new and handed to the caller as a plain pointer; here each one goes
// straight into a model's map. T needs a default constructor and loadJsonObject.
template<typename T> T *fromJson(const QJsonObject &object)
{
    auto *record = new T();
    record->loadJsonObject(object);
    return record;
}

// The id and the fiscal id differ on purpose: the catalogue is keyed by the first, the printer's
// queues by the second. Article 1 is therefore expected under key 3, and a mix-up of the two shows
// at once.
Item *article(int id, const QString &name, int fiscalId, double price, int taxId = 1)
{
    return fromJson<Item>(
        { { "id", id }, { "name", name }, { "fiscal_id", fiscalId }, { "price", price }, { "tax_id", taxId } });
}

} // namespace

// Articles checked against the printer's memory before they are sold: read back, compared, programmed.
class TestFiscalPrinterItems : public QObject
{
    Q_OBJECT

private:
    // Ticks until no article work is left.
    static void drain(FiscalPrinter &printer)
    {
        // An article that has to be programmed takes two ticks, one to read and one to write. The
        // limit of 20 leaves ample room for that and keeps a queue that never empties from hanging
        // the test.
        for (int i = 0; i < 20 && !(printer.itemsToRead.isEmpty() && printer.itemsToProgram.isEmpty()); ++i)
            printer.onTimer();
    }

private slots:
    // Qt Test runs this before every test function and every data row, so a test may change a
    // price or a name without affecting the next one.
    void init()
    {
        // The catalogue and the tax list without a database.
        ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
        // Tax 1 maps to tax group 0 and tax 2 to group 1. The printer side is compared by group,
        // so an article with tax 1 matches a read-back whose group is 0.
        TaxModel::one->setMap({ { 1, fromJson<Tax>({ { "id", 1 }, { "percent", 21 }, { "tax_group", 0 } }) },
                                { 2, fromJson<Tax>({ { "id", 2 }, { "percent", 7 }, { "tax_group", 1 } }) } });
        ServiceOwner::install(ItemModel::one, new ItemModel(), ServiceOwner::Table);
        // Tests pick these by position: at(0) is Kafa, at(1) Voda, at(2) Sok. Voda has price 0 for
        // the test that skips free articles, and Sok uses the second tax.
        ItemModel::one->setMap({ { 1, article(1, "Kafa", 3, 1.20) },
                                 { 2, article(2, "Voda", 4, 0) },
                                 { 3, article(3, "Sok", 5, 2.50, 2) } });
    }
    // Runs after each test, also after a failed one, so the installed models don't outlive it.
    void cleanup() { ServiceOwner::resetTables(); }

    // Follows a single article through the whole path: queued, read and not found, queued for
    // programming, programmed, remembered.
    void emptyReadBackProgramsTheArticle()
    {
        FakeFiscalPrinter printer;
        Item *kafa = ItemModel::one->at(0);
        QSignalSpy verified(&printer, &FiscalPrinter::itemVerified);
        LogCapture log;
        printer.verifyItem(kafa);
        QCOMPARE(printer.itemsToRead.keys(), QList<int> { 3 });
        printer.onTimer();
        // The first tick makes one device call. The write waits for the second tick, which is why
        // the list has no setItem yet.
        QCOMPARE(printer.calls, QStringList { "getItem(3)" });
        QVERIFY(log.contains(QStringLiteral("Artikal nije pronadjen, potrebno je programiranje"), QtWarningMsg));
        QCOMPARE(printer.itemsToProgram.keys(), QList<int> { 3 });
        QVERIFY(printer.itemsToRead.isEmpty());
        // Moving from one queue to the other is not a result, so nothing is announced until the
        // programming has succeeded.
        QCOMPARE(verified.count(), 0);
        printer.onTimer();
        QCOMPARE(printer.calls, (QStringList { "getItem(3)", "setItem(3)" }));
        QCOMPARE(verified.count(), 1);
        QCOMPARE(verified.first().first().value<Item *>(), kafa);
        QCOMPARE(printer.verifiedItems.value(3).name, QStringLiteral("Kafa"));
        QCOMPARE(printer.verifiedItems.value(3).price, 1.20);
        QVERIFY(log.contains(QStringLiteral("Verifikacija artikala zavrsena uspjesno"), QtInfoMsg));
        // Verified once: no new read.
        printer.verifyItem(kafa);
        // The second signal comes from inside verifyItem, with no tick in between, because the
        // remembered copy still matches the article.
        QCOMPARE(verified.count(), 2);
        QVERIFY(printer.itemsToRead.isEmpty() && printer.itemsToProgram.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Artikal ranije verifikovan ")));
    }

    // A differing price alone does not lead to programming, even 9.90 against 1.20, while a
    // differing name or tax group does.
    void readBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("taxGroup");
        QTest::addColumn<bool>("programmed");
        QTest::newRow("the same") << "Kafa" << 1.20 << 0 << false;
        QTest::newRow("another price alone") << "Kafa" << 9.90 << 0 << false;
        QTest::newRow("another name") << "Kafa velika" << 1.20 << 0 << true;
        QTest::newRow("another tax group") << "Kafa" << 1.20 << 1 << true;
    }
    void readBack()
    {
        QFETCH(QString, name);
        QFETCH(double, price);
        QFETCH(int, taxGroup);
        QFETCH(bool, programmed);
        FakeFiscalPrinter printer;
        // FPItem is filled in the order fiscal id, price, tax group, name. Putting it in the
        // fake's memory beforehand makes the read find an article instead of nothing.
        printer.memory.insert(3, FPItem { 3, price, taxGroup, name });
        QSignalSpy verified(&printer, &FiscalPrinter::itemVerified);
        printer.verifyItem(ItemModel::one->at(0));
        drain(printer);
        QCOMPARE(verified.count(), 1);
        QCOMPARE(printer.calls.contains(QStringLiteral("setItem(3)")), programmed);
        // What the printer now holds is what is remembered.
        QCOMPARE(printer.verifiedItems.value(3).name, programmed ? QStringLiteral("Kafa") : name);
    }

    // For a fixed price the rows place the limit between 0.004 and 0.01: 1.203 and 1.196 both
    // still round to 1.20 and are accepted, 1.19 and 1.22 are not. When the price can be changed,
    // even 0.02 more needs no programming.
    void laterPriceChange_data()
    {
        QTest::addColumn<bool>("canChangePrice");
        QTest::addColumn<double>("newPrice");
        QTest::addColumn<bool>("programmed");
        QTest::newRow("fixed price, 0.02 more") << false << 1.22 << true;
        QTest::newRow("fixed price, 0.01 less") << false << 1.19 << true;
        QTest::newRow("fixed price, 0.003 more") << false << 1.203 << false;
        QTest::newRow("fixed price, 0.004 less") << false << 1.196 << false;
        QTest::newRow("free price, 0.02 more") << true << 1.22 << false;
    }
    void laterPriceChange()
    {
        QFETCH(bool, canChangePrice);
        QFETCH(double, newPrice);
        QFETCH(bool, programmed);
        FakeFiscalPrinter printer;
        printer.setCanChangePrice(canChangePrice);
        // Filling verifiedItems directly puts the article in the already checked state, so
        // verifyItem compares against this copy and no read is queued.
        printer.verifiedItems.insert(3, FPItem { 3, 1.20, 0, QStringLiteral("Kafa") });
        Item *kafa = ItemModel::one->at(0);
        kafa->insert(QStringLiteral("price"), newPrice);
        QSignalSpy verified(&printer, &FiscalPrinter::itemVerified);
        LogCapture log;
        printer.verifyItem(kafa);
        QCOMPARE(printer.itemsToProgram.contains(3), programmed);
        // An accepted price is announced within the call. A rejected one is still waiting for its
        // tick here, so the count must be 0.
        QCOMPARE(verified.count(), programmed ? 0 : 1);
        QCOMPARE(log.contains(QStringLiteral("Cijena artikla promijenjena nakon provjere"), QtWarningMsg), programmed);
        QVERIFY(printer.itemsToRead.isEmpty());
    }

    void laterNameChangeReprograms()
    {
        FakeFiscalPrinter printer;
        printer.verifiedItems.insert(3, FPItem { 3, 1.20, 0, QStringLiteral("Kafa") });
        Item *kafa = ItemModel::one->at(0);
        // Setting fiscal_name while name stays Kafa shows that the fiscal name is the one compared
        // and sent to the device.
        kafa->insert(QStringLiteral("fiscal_name"), QStringLiteral("Espreso"));
        LogCapture log;
        printer.verifyItem(kafa);
        QVERIFY(log.contains(QStringLiteral("Naziv artikla promijenjen nakon provjere, u bazi "), QtWarningMsg));
        QCOMPARE(printer.itemsToProgram.keys(), QList<int> { 3 });
        drain(printer);
        QCOMPARE(printer.memory.value(3).name, QStringLiteral("Espreso"));
        QCOMPARE(printer.verifiedItems.value(3).name, QStringLiteral("Espreso"));
    }

    void pendingArticleIsNotAskedTwice()
    {
        FakeFiscalPrinter printer;
        Item *kafa = ItemModel::one->at(0);
        LogCapture log;
        printer.verifyItem(kafa);
        printer.verifyItem(kafa);
        QVERIFY(log.contains(QStringLiteral("Verifikacija artikla u toku, nije potrebna nova")));
        // Moves the entry by hand to the state after an empty read-back. The queue has to be
        // changed without a tick, since the next tick would program the article and end the
        // pending state.
        printer.itemsToProgram.insert(3, printer.itemsToRead.take(3));
        printer.verifyItem(kafa);
        QVERIFY(log.contains(QStringLiteral("Programiranje artikla u toku, nije potrebna novo")));
        QVERIFY(printer.itemsToRead.isEmpty());
        QCOMPARE(printer.itemsToProgram.size(), 1);
    }

    // A refused write ends the article's work: it leaves the queue, counts as one error and is not
    // remembered, so a later verifyItem starts over.
    void failedProgrammingIsCounted()
    {
        FakeFiscalPrinter printer;
        printer.refuseItems = true;
        QSignalSpy verified(&printer, &FiscalPrinter::itemVerified);
        QSignalSpy failed(&printer, &FiscalPrinter::itemFailed);
        LogCapture log;
        printer.verifyItem(ItemModel::one->at(0));
        drain(printer);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(verified.count(), 0);
        QVERIFY(log.contains(QStringLiteral("NIJE izvrseno"), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("Verifikacija artikala zavrsena, broj gresaka:  1"), QtCriticalMsg));
        // The counter is back at 0 once the summary has been logged, so the next round doesn't
        // inherit this error.
        QCOMPARE(printer.verifyErrors, 0);
        QVERIFY(!printer.verifiedItems.contains(3));
        // Failed articles are tried again.
        printer.refuseItems = false;
        printer.verifyItem(ItemModel::one->at(0));
        drain(printer);
        QCOMPARE(verified.count(), 1);
    }

    // Of the three articles Voda costs 0 and is passed over, which leaves 2 queued, under fiscal
    // ids 3 and 5.
    void verifyAllSkipsFreeItems()
    {
        FakeFiscalPrinter printer;
        LogCapture log;
        printer.verifyAllItems();
        QVERIFY(log.contains(QStringLiteral("Zapoceta verifikacija artikala na fiskalnom stampacu"), QtInfoMsg));
        QVERIFY(log.contains(QStringLiteral("Cijena artikla 0, preskocena verifikacija")));
        QVERIFY(log.contains(QStringLiteral("Ucitano 2 artikala za verifikaciju"), QtInfoMsg));
        QCOMPARE(printer.itemsToRead.keys(), (QList<int> { 3, 5 }));
        // Smallest fiscal id first, one per tick.
        printer.onTimer();
        QCOMPARE(printer.calls, QStringList { "getItem(3)" });
    }

    void verifyById()
    {
        FakeFiscalPrinter printer;
        LogCapture log;
        // The argument is the catalogue id, not the fiscal id: 3 is Sok, queued under 5. Read as a
        // fiscal id it would have queued Kafa.
        printer.verifyItemId(3);
        QCOMPARE(printer.itemsToRead.keys(), QList<int> { 5 });
        printer.verifyItemId(99);
        QVERIFY(log.contains(QStringLiteral("Preskocena verifikacija, artikal nije pronadjen "), QtCriticalMsg));
        QCOMPARE(printer.itemsToRead.size(), 1);
    }

    // Answers for an article in neither queue are logged as manual work. Even a successful one
    // must not enter verifiedItems, because nothing was compared with the catalogue.
    void unaskedAnswersChangeNothing()
    {
        FakeFiscalPrinter printer;
        LogCapture log;
        printer.itemReceived(FPItem { 3, 1.20, 0, QStringLiteral("Kafa") });
        printer.itemProgrammed(3, true);
        printer.itemProgrammed(3, false);
        QVERIFY(log.contains(QStringLiteral("Izvrseno RUCNO citanje artikla "), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("Izvrseno RUCNO programiranje artikla fp:"), QtWarningMsg));
        QVERIFY(log.contains(QStringLiteral("RUCNO programiranje artikla fp:"), QtCriticalMsg));
        QVERIFY(printer.verifiedItems.isEmpty());
    }

    void cancelAllFailsPendingArticlesInOrder()
    {
        FakeFiscalPrinter printer;
        Item *kafa = ItemModel::one->at(0);
        Item *voda = ItemModel::one->at(1);
        Item *sok = ItemModel::one->at(2);
        // Inserted as 5 before 3 so that the expected order can't come from insertion. Reads fail
        // first by fiscal id, 3 then 5, and programming follows with 4, although 4 lies between
        // them.
        printer.itemsToRead.insert(5, sok);
        printer.itemsToRead.insert(3, kafa);
        printer.itemsToProgram.insert(4, voda);
        QList<Item *> order;
        connect(&printer, &FiscalPrinter::itemFailed, this, [&](Item *item) { order.append(item); });
        LogCapture log;
        printer.cancelAll();
        QCOMPARE(order, (QList<Item *> { kafa, sok, voda }));
        // One summary, after the last.
        QCOMPARE(log.count(QStringLiteral("Verifikacija artikala zavrsena")), 1);
        QVERIFY(log.contains(QStringLiteral("broj gresaka:  3"), QtCriticalMsg));
        QVERIFY(printer.itemsToRead.isEmpty() && printer.itemsToProgram.isEmpty());
    }

    void silentPrinterFailsTheArticleOnTimeout()
    {
        // A printer that never answers a read-back: the receipt timer of the receipt behind it gives up both.
        FakeFiscalPrinter printer;
        printer.selfInit();
        printer.setReceiptTimeout(200);
        QSignalSpy failed(&printer, &FiscalPrinter::itemFailed);
        printer.verifyItem(ItemModel::one->at(0));
        // While a response is awaited, ticks must not send the read. The wait below lets the event
        // loop run, and the empty call list confirms that the article stayed queued.
        printer.setWaitingResponse(true);
        QTest::qWait(200);
        QVERIFY(printer.calls.isEmpty());
        printer.startTimeout();
        // The macro returns as soon as the condition holds, so the 60 seconds are a ceiling for
        // slow machines and not the expected duration.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QVERIFY(printer.itemsToRead.isEmpty());
        // The timeout also has to clear the waiting flag, otherwise the work that follows would
        // stay blocked.
        QVERIFY(!printer.waitingResponse());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code has to be
// included at the end, after the class.
QTEST_MAIN(TestFiscalPrinterItems)
#include "tst_fiscalprinteritems.moc"
