/*
 * Checks the model behind the discount rows of one document line: loading, saving, stamping the
 * line id, comparing two sets of rows and announcing the base value. Rows come either from JSON
 * objects turned into records or from the SQL inserts in storeLines(). A test that reads stored
 * rows has to open a database, call storeLines() and then load, in that order. The load and save
 * tests take their data rows from TestDatabase::driverRows(), and cleanup() resets the catalogue
 * and closes the databases between tests.
 */
#include "../catalogue/catalogue.h"
#include "documents/documentitemdiscountmodel.h"
#include "logcapture.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

using Rows = QList<QJsonObject>;

// The amount stays 1.5 whatever the percent, so it is not a product of the rate. The record
// carries no line id; the model has to supply it.
DocumentItemDiscount *row(int discountId, const QJsonValue &apply, double percent = 10)
{
    return fromJson<DocumentItemDiscount>(QJsonObject { { "discount_id", discountId },
                                                        { "name", "Popust" },
                                                        { "percent", percent },
                                                        { "amount", 1.5 },
                                                        { "apply", apply } });
}

void fill(DocumentItemDiscountModel &model, const Rows &rows)
{
    for (const QJsonObject &object : rows)
        model.add(fromJson<DocumentItemDiscount>(object));
}

bool storeLines()
{
    return TestDatabase::exec(QStringLiteral("INSERT INTO discount (id, name, edit, percent) VALUES "
                                             "(4, 'Penzioneri', 1, 10), (7, 'Akcija', 1, 5)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document (id, issue_date) VALUES (1, '2026-03-15 10:00:00')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_item (id, document_id, quantity, price) VALUES "
                                             "(10, 1, 1, 20), (11, 1, 2, 5)"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO document_item_discount (id, document_item_id, discount_id, name, percent, amount, "
            "reference, apply) VALUES (5, 10, 7, 'Akcija', 5, 1.00, NULL, 2), "
            "(3, 10, 4, 'Penzioneri', 10, 2.00, 'K-1', 1), (6, 11, 4, 'Penzioneri', 10, 1.00, NULL, NULL)"));
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace that defines Rows.
Q_DECLARE_METATYPE(Rows)

// The discount rows of one document line.
class TestDocumentItemDiscountModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        resetCatalogue();
        TestDatabase::closeAll();
    }

    void loadsTheRowsOfOneLine_data() { TestDatabase::driverRows(); }
    void loadsTheRowsOfOneLine()
    {
        const auto database = openCatalogueDatabase();
        // Without an open database the inserts below cannot work, so the test function ends here.
        if (!database)
            return;
        QVERIFY(storeLines());
        DocumentItemDiscountModel model;
        QCOMPARE(model.objectName(), QStringLiteral("DocumentItemDiscountModel"));
        QCOMPARE(model.documentItemId(), 0);
        // The tester is attached while the model is still empty, so it also watches the signals of
        // the load.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        model.load(10);
        QVERIFY(
            log.contains(QStringLiteral("\"DocumentItemDiscountModel\" Učitavanje popusta za stavku..."), QtDebugMsg));
        QCOMPARE(model.documentItemId(), 10);
        QCOMPARE(model.columnCount(), 6);
        QStringList cells;
        for (int r = 0; r < model.rowCount(); ++r) {
            // Column 6 is one past the last: its index is invalid and reads as 0. The first row
            // therefore gives 3|0|10|2|10|4|0, where the first 0 is the name and the last 0 is the
            // missing column.
            for (int column = 0; column < 7; ++column)
                cells.append(QString::number(model.data(model.index(r, column)).toDouble()));
        }
        // In id order; the name column reads as no number.
        QCOMPARE(cells.join(QLatin1Char('|')), QStringLiteral("3|0|10|2|10|4|0|5|0|5|1|10|7|0"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Penzioneri"));
        QCOMPARE(model.data(model.index(0, 0)).type(), QVariant::Int);
        QCOMPARE(model.data(model.index(0, 1), Qt::DecorationRole), QVariant());
        QCOMPARE(model.at(0)->dbState(), Record::InDatabase);

        // A line with no stored rows is not a failure: the model empties and still takes over the
        // new id.
        model.load(99);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.documentItemId(), 99);
    }

    void savesUnderTheLine_data() { TestDatabase::driverRows(); }
    void savesUnderTheLine()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeLines());
        DocumentItemDiscountModel model;
        model.add(row(4, 0));
        model.add(row(7, 2, 5));
        // The rows from row() belong to no line yet, so the id has to be set before the save.
        model.setDocumentItemId(11);
        QVERIFY(model.dbSave());
        DocumentItemDiscountModel loaded;
        loaded.load(11);
        QCOMPARE(loaded.rowCount(), 3);
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item_discount WHERE "
                                                   "document_item_id = 11 AND discount_id = 7 AND apply = 2"))
                    .toInt()
                == 1);
    }

    void stampsTheLineIdOnEveryRow()
    {
        DocumentItemDiscountModel model;
        model.add(row(4, 0));
        model.add(row(7, 1));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setDocumentItemId(15);
        QCOMPARE(model.documentItemId(), 15);
        for (int r = 0; r < model.rowCount(); ++r) {
            QVERIFY(model.at(r)->isModified());
            QCOMPARE(model.at(r)->value(QStringLiteral("document_item_id")).toInt(), 15);
            QCOMPARE(model.at(r)->dbState(), Record::NotInDatabase);
        }
        // Counts cannot be negative, so a sum of 0 means that neither signal was sent. Views are
        // not told about the stamped id.
        QCOMPARE(reset.count() + changed.count(), 0);
    }

    void equals_data()
    {
        QTest::addColumn<Rows>("mine");
        QTest::addColumn<Rows>("theirs");
        QTest::addColumn<bool>("equal");
        // The defaults let a case spell out just the value in which its two sides differ.
        const auto discount = [](int id, const QJsonValue &apply, double percent = 10, double amount = 1) {
            return QJsonObject {
                { "discount_id", id }, { "apply", apply }, { "percent", percent }, { "amount", amount }
            };
        };
        QTest::newRow("both without discounts") << Rows() << Rows() << true;
        QTest::newRow("one discount against none") << Rows { discount(4, 1) } << Rows() << false;
        QTest::newRow("the same discount") << Rows { discount(4, 1) } << Rows { discount(4, 1) } << true;
        QTest::newRow("apply 0 against apply 2") << Rows { discount(4, 0) } << Rows { discount(4, 2) } << false;
        QTest::newRow("4, 7 against 7, 4")
            << Rows { discount(4, 1), discount(7, 1) } << Rows { discount(7, 1), discount(4, 1) } << false;
        QTest::newRow("another rate of one discount")
            << Rows { discount(4, 1, 10) } << Rows { discount(4, 1, 15) } << false;
        // Values are compared as numbers, so "10.00" matches 10 and "4" matches 4. The right side
        // also lacks an amount, which does not count.
        QTest::newRow("the rate as text and as number")
            << Rows { discount(4, 1, 10) }
            << Rows { QJsonObject { { "discount_id", "4" }, { "apply", 1 }, { "percent", "10.00" } } } << true;
        // The line rewrites the amount for its own quantity: lines that merge differ in it.
        QTest::newRow("another amount") << Rows { discount(4, 1, 10, 1) } << Rows { discount(4, 1, 10, 3) } << true;
    }
    void equals()
    {
        QFETCH(Rows, mine);
        QFETCH(Rows, theirs);
        QFETCH(bool, equal);
        DocumentItemDiscountModel a;
        DocumentItemDiscountModel b;
        fill(a, mine);
        fill(b, theirs);
        // The comparison has to give the same answer from either side, and a null model equals
        // nothing, not even an empty one.
        QCOMPARE(a.equals(&b), equal);
        QCOMPARE(b.equals(&a), equal);
        QVERIFY(!a.equals(nullptr));
    }

    void baseValueIsAnnouncedOnChange()
    {
        DocumentItemDiscountModel model;
        QSignalSpy spy(&model, &DocumentItemDiscountModel::baseValueChanged);
        // The base value starts at 0, so setting 0 is no change and sends no signal.
        model.setBaseValue(0);
        QCOMPARE(spy.count(), 0);
        model.setBaseValue(12.5);
        QCOMPARE(spy.count(), 1);
        // takeFirst() also empties the spy, so the counts below start again from 0.
        QCOMPARE(spy.takeFirst().at(0).toDouble(), 12.5);
        model.setBaseValue(12.5);
        QCOMPARE(spy.count(), 0);
        QVERIFY(model.setProperty("baseValue", 3.0));
        QCOMPARE(model.baseValue(), 3.0);
        model.setBaseValue(std::nan(""));
        model.setBaseValue(std::nan(""));
        // One signal comes from the property write of 3.0 and two from the NaN calls. NaN differs
        // from itself, so the repeated call counts as a change too.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(model.discount(), 0.0);
        QCOMPARE(model.discountedValue(), 0.0);
        QCOMPARE(model.property("discount").toDouble(), 0.0);
        // The discount is a computed result without a setter, so writing the property fails.
        QVERIFY(!model.setProperty("discount", 1.0));
    }

    void failedLoadKeepsTheRows()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeLines());
        DocumentItemDiscountModel model;
        model.load(10);
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE document_item_discount RENAME TO discount_old")));
        LogCapture log;
        model.load(11);
        QVERIFY(
            log.contains(QStringLiteral("\"DocumentItemDiscountModel\" Greska ucitavanja popusta za stavku iz baze"),
                         QtCriticalMsg));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.documentItemId(), 10);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestDocumentItemDiscountModel)
#include "tst_documentitemdiscountmodel.moc"
