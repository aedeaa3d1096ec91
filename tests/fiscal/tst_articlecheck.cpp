/*
 * Checks how an article of the catalogue is compared with the one a printer holds, and which of
 * the printer's lists it goes to next. Each test starts with a catalogue of one article, "Kafa",
 * and one tax of group 0. The tests work on the fake printer's maps directly: they fill one, call
 * the check, then look at what was moved and which signals were sent. No device line and no event
 * loop take part.
 */
#include "catalogue/item.h"
#include "catalogue/itemmodel.h"
#include "catalogue/taxmodel.h"
#include "core/serviceowner.h"
#include "fakefiscalprinter.h"
#include "fiscal/articlecheck.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Makes a heap record from JSON, in the form the models' setMap takes. The caller receives the
// bare pointer.
template<typename T> T *fromJson(const QJsonObject &object)
{
    auto *record = new T();
    record->loadJsonObject(object);
    return record;
}

} // namespace

// The article check on its own: what counts as a change, where an article goes next, and whose answer a
// read-back without a number is.
class TestArticleCheck : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The tax comes first because the article refers to it by tax_id 1, which leads to tax
        // group 0.
        ServiceOwner::install(TaxModel::one, new TaxModel(), ServiceOwner::Table);
        TaxModel::one->setMap({ { 1, fromJson<Tax>({ { "id", 1 }, { "percent", 21 }, { "tax_group", 0 } }) } });
        ServiceOwner::install(ItemModel::one, new ItemModel(), ServiceOwner::Table);
        // The id 1 and the fiscal_id 3 differ on purpose of the test: the printer's maps are keyed
        // by 3, so a mix-up of the two shows.
        ItemModel::one->setMap(
            { { 1,
                fromJson<Item>(
                    { { "id", 1 }, { "name", "Kafa" }, { "fiscal_id", 3 }, { "price", 1.20 }, { "tax_id", 1 } }) } });
    }
    // The tables are reached through static pointers, so they are reset after each test and the
    // next init() installs fresh ones.
    void cleanup() { ServiceOwner::resetTables(); }

    void differences_data()
    {
        QTest::addColumn<FPItem>("stored");
        QTest::addColumn<bool>("canChangePrice");
        QTest::addColumn<int>("expected");
        // Fields are number, price, tax group and name. The differences are flags that add up,
        // which is why the last row expects three joined with |.
        const FPItem same { 3, 1.20, 0, "Kafa" };
        QTest::newRow("the same") << same << false << int(ArticleCheck::Same);
        QTest::newRow("other name") << FPItem { 3, 1.20, 0, "Kafa velika" } << false << int(ArticleCheck::Name);
        QTest::newRow("other tax group") << FPItem { 3, 1.20, 1, "Kafa" } << false << int(ArticleCheck::TaxGroup);
        QTest::newRow("fixed price, a cent more") << FPItem { 3, 1.21, 0, "Kafa" } << false << int(ArticleCheck::Price);
        QTest::newRow("fixed price, 0.006 less") << FPItem { 3, 1.194, 0, "Kafa" } << false << int(ArticleCheck::Price);
        // The limit lies at half a cent: 1.204 is 0.004 away from 1.20 and counts as the same,
        // while 1.194 above is 0.006 away and counts as a change.
        QTest::newRow("fixed price, below half a cent")
            << FPItem { 3, 1.204, 0, "Kafa" } << false << int(ArticleCheck::Same);
        QTest::newRow("free price, other price") << FPItem { 3, 9.90, 0, "Kafa" } << true << int(ArticleCheck::Same);
        QTest::newRow("everything") << FPItem { 3, 2.00, 2, "Sok" } << false
                                    << int(ArticleCheck::Name | ArticleCheck::TaxGroup | ArticleCheck::Price);
    }
    void differences()
    {
        QFETCH(FPItem, stored);
        QFETCH(bool, canChangePrice);
        QFETCH(int, expected);
        const FPItem catalogue { 3, 1.20, 0, "Kafa" };
        QCOMPARE(ArticleCheck::differences(catalogue, stored, canChangePrice), expected);
    }

    void verifyRoutes_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QList<int>>("toRead");
        QTest::addColumn<QList<int>>("toProgram");
        QTest::addColumn<int>("verified");
        QTest::newRow("unknown: read back") << "unknown" << QList<int> { 3 } << QList<int>() << 0;
        QTest::newRow("known and the same: verified") << "same" << QList<int>() << QList<int>() << 1;
        QTest::newRow("known, renamed since: programmed") << "renamed" << QList<int>() << QList<int> { 3 } << 0;
        QTest::newRow("read back already: nothing new") << "reading" << QList<int> { 3 } << QList<int>() << 0;
        QTest::newRow("programmed already: nothing new") << "programming" << QList<int>() << QList<int> { 3 } << 0;
    }
    // Puts the article into the map that the state names, then verifies it. The state "unknown"
    // matches no branch and leaves all maps empty.
    void verifyRoutes()
    {
        QFETCH(QString, state);
        QFETCH(QList<int>, toRead);
        QFETCH(QList<int>, toProgram);
        QFETCH(int, verified);
        FakeFiscalPrinter printer;
        Item *kafa = ItemModel::one->at(0);
        if (state == "same")
            printer.verifiedItems.insert(3, FPItem { 3, 1.20, 0, "Kafa" });
        else if (state == "renamed")
            printer.verifiedItems.insert(3, FPItem { 3, 1.20, 0, "Caj" });
        else if (state == "reading")
            printer.itemsToRead.insert(3, kafa);
        else if (state == "programming")
            printer.itemsToProgram.insert(3, kafa);
        ArticleCheck check(printer);
        // A spy counts only what is sent after it was made, so it has to stand before verify().
        QSignalSpy spy(&printer, &FiscalPrinter::itemVerified);
        check.verify(kafa);
        QCOMPARE(printer.itemsToRead.keys(), toRead);
        QCOMPARE(printer.itemsToProgram.keys(), toProgram);
        QCOMPARE(spy.count(), verified);
    }

    void answerWithoutNumberIsTheLastAsked_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("taken");
        QTest::newRow("asked for it") << 3 << true;
        QTest::newRow("asked for another") << 7 << false;
    }
    // Article 3 is waiting to be read and the answer carries no number. If 3 was the last asked,
    // the answer is taken as "not found" and the article moves on to be programmed. If 7 was the
    // last asked, article 3 stays where it was.
    void answerWithoutNumberIsTheLastAsked()
    {
        QFETCH(int, asked);
        QFETCH(bool, taken);
        FakeFiscalPrinter printer;
        printer.itemsToRead.insert(3, ItemModel::one->at(0));
        ArticleCheck check(printer);
        check.reading(asked);
        check.received(FPItem());
        // Not found in the printer: the article waits to be programmed.
        QCOMPARE(printer.itemsToRead.isEmpty(), taken);
        QCOMPARE(printer.itemsToProgram.contains(3), taken);
    }
};

// The class with Q_OBJECT lives in a .cpp, so its generated moc code has to be included below it.
QTEST_MAIN(TestArticleCheck)
#include "tst_articlecheck.moc"
