/*
 * Checks who owns the models that PosModels hands out and what loadCatalogue() fills. The tests
 * run per database driver: the seed function storeCatalogue is handed to enginedatabase::open(),
 * then PosModels is built on an owner object. One test compares the shared models with their
 * process-wide instances and destroys the owner to see the remaining ones go; the other loads the
 * catalogue and follows a barcode and a group tree through the models. The database is a member of
 * the fixture, so cleanup() can reset the engine's tables before letting it go.
 */
#include "catalogue/collection.h"
#include "catalogue/collectiongraphmodel.h"
#include "catalogue/collectionitemmodel.h"
#include "catalogue/collectionmodel.h"
#include "catalogue/discountmodel.h"
#include "catalogue/itembarcodemodel.h"
#include "catalogue/itemmodel.h"
#include "catalogue/itemstockmodel.h"
#include "catalogue/remotestockmodel.h"
#include "catalogue/subjectmodel.h"
#include "catalogue/taxmodel.h"
#include "documents/cardmodel.h"
#include "documents/citymodel.h"
#include "documents/countrymodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/documenttypemodel.h"
#include "documents/opendocumentmodel.h"
#include "documents/paymentterminalmodel.h"
#include "documents/paymenttypemodel.h"
#include "enginedatabase.h"
#include "fiscal/fiscalclosuremodel.h"
#include "sale/posmodels.h"
#include "users/usermodel.h"

#include <QPointer>
#include <QTest>

namespace {

// Groups "Majice" (item 7) under "Odjeca"; a barcode of item 7.
bool storeCatalogue()
{
    // The chain stops at the first insert that fails, so the result is true when the whole seed is
    // in. Rows that are referred to come first: the item and the collections before the graph, the
    // link and the barcode. Graph row 1 has a NULL parent and makes collection 1 a root; row 2
    // hangs collection 2 under it.
    return TestDatabase::exec(QStringLiteral("INSERT INTO item (id, code, name, price) VALUES (7, 'A7', 'Majica', 3)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO collection (id, name) VALUES (1, 'Odjeca'), (2, 'Majice')"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO collection_graph (id, parent_id, child_id) VALUES (1, NULL, 1), (2, 1, 2)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO collection_item (id, collection_id, item_id) VALUES (1, 2, 7)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO item_barcode (id, item_id, barcode, quantity) VALUES (1, 7, '3890007', 1)"));
}

} // namespace

class TestPosModels : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

private slots:
    void cleanup()
    {
        // Qt Test calls this after each data row, also when the row returned early. The engine's
        // tables are reset while the database object still exists, and closeAll() comes last.
        enginedatabase::resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // The shared tables are the process-wide ones; the own ones are the owner's children and go with it.
    void ownership_data() { TestDatabase::driverRows(); }
    void ownership()
    {
        if (!enginedatabase::open(database, storeCatalogue))
            return;
        // On the heap, so that the test can destroy the owner halfway through while PosModels
        // itself is still in scope.
        auto owner = std::make_unique<QObject>();
        PosModels models(owner.get());
        QCOMPARE(models.userModel(), UserModel::one);
        QCOMPARE(models.taxModel(), TaxModel::one);
        QCOMPARE(models.itemModel(), ItemModel::one);
        QCOMPARE(models.discountModel(), DiscountModel::one);
        QCOMPARE(models.subjectModel(), SubjectModel::one);
        QCOMPARE(models.cardModel(), CardModel::one);
        QCOMPARE(models.deliveryTypeModel(), DeliveryTypeModel::one);
        QCOMPARE(models.fiscalClosureModel(), FiscalClosureModel::one);
        QCOMPARE(models.documentTypeModel(), DocumentTypeModel::instance());
        QCOMPARE(models.paymentTypeModel(), PaymentTypeModel::instance());
        QCOMPARE(models.paymentTerminalModel(), PaymentTerminalModel::instance());
        QCOMPARE(models.cityModel(), CityModel::instance());
        QCOMPARE(models.countryModel(), CountryModel::instance());

        const QList<QObject *> own { models.collectionModel(),  models.collectionGraphModel(),
                                     models.itemBarcodeModel(), models.collectionItemModel(),
                                     models.itemStockModel(),   models.remoteStockModel(),
                                     models.openDocumentModel() };
        // A QPointer turns null when its object is destroyed, so the check after the reset does
        // not touch freed memory.
        QList<QPointer<QObject>> held;
        for (QObject *model : own) {
            QVERIFY(model);
            QCOMPARE(model->parent(), owner.get());
            held.append(model);
        }
        // Nothing is read before the catalogue is loaded.
        QCOMPARE(models.itemBarcodeModel()->rowCount(), 0);
        QCOMPARE(models.collectionModel()->rowCount(), 0);

        // Deleting a QObject deletes its children, which is why the parent was compared above. The
        // shared user model has to outlive this.
        owner.reset();
        for (const QPointer<QObject> &model : held)
            QVERIFY(!model);
        QVERIFY(UserModel::one);
    }

    // The groups come with their links and the tree, then the barcodes.
    void loadCatalogue_data() { TestDatabase::driverRows(); }
    void loadCatalogue()
    {
        if (!enginedatabase::open(database, storeCatalogue))
            return;
        // Declared before PosModels, so it is destroyed after it.
        QObject owner;
        PosModels models(&owner);
        models.loadCatalogue();
        // Two graph rows: the root entry with the NULL parent counts as well as the link from 1 to
        // 2.
        QCOMPARE(models.collectionGraphModel()->rowCount(), 2);
        QCOMPARE(models.collectionItemModel()->rowCount(), 1);
        QCOMPARE(models.itemBarcodeModel()->findItemId(QStringLiteral("3890007")), 7);
        // The cast is unchecked and relies on the collection model's map holding Collection
        // objects. Group 1 gets its child 2 from graph row 2.
        auto *clothes = static_cast<Collection *>(models.collectionModel()->idMap.value(1));
        QVERIFY(clothes);
        QCOMPARE(clothes->children.size(), 1);
        QCOMPARE(clothes->children.first()->id(), 2);
    }
};

QTEST_MAIN(TestPosModels)
#include "tst_posmodels.moc"
