/*
 * Checks a single stock row without a database: its fields, how it finds its article and store,
 * how it is copied, and when a merge treats it as changed. Each test starts with one article and
 * one store in the shared tables, and the rows refer to them by id. A row may also carry an
 * article or store of its own, which it shows when it has no id for it. The comparison operator is
 * tested with the server's row on the left and the held one on the right.
 */
#include "catalogue.h"
#include "catalogue/itemstock.h"
#include "logcapture.h"

#include <QJsonObject>
#include <QTest>

namespace {

// Builds a row the way a database record does, while fromJson stands for the server's data. The
// caller owns the result, so the tests wrap it in a QScopedPointer.
ItemStock *stockRow(const QJsonObject &fields)
{
    return fromRow<ItemStock>(fields);
}

} // namespace

// A stock row's fields, its item and store, its copies and the change test of the server's merge.
class TestItemStock : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and data row. Article 10 and store 5 are the only known ids,
    // which is why the tests use 11 and 6 for unknown ones.
    void init()
    {
        installRows(ItemModel::one, QList<Item *> { fromJson<Item>({ { "id", 10 }, { "name", "Majica" } }) });
        installRows(SubjectModel::one, QList<Subject *> { fromJson<Subject>({ { "id", 5 }, { "name", "Centar" } }) });
    }
    void cleanup() { resetCatalogue(); }

    void fields()
    {
        QScopedPointer<ItemStock> row(stockRow({ { "id", 1 },
                                                 { "subject_id", 5 },
                                                 { "item_id", 10 },
                                                 { "size", "XL" },
                                                 { "color", QJsonValue::Null },
                                                 { "quantity", 2.5 } }));
        QCOMPARE(row->tableName(), QStringLiteral("item_stock"));
        QCOMPARE(row->itemId(), 10);
        QCOMPARE(row->subjectId(), 5);
        QCOMPARE(row->quantity(), 2.5);
        QCOMPARE(row->size(), QStringLiteral("XL"));
        // The colour was given as JSON null and reads as an empty text.
        QCOMPARE(row->color(), QString());
        QCOMPARE(row->item()->name(), QStringLiteral("Majica"));
        QCOMPARE(row->stock()->name(), QStringLiteral("Centar"));

        ItemStock empty;
        QCOMPARE(empty.dbState(), Record::NotInDatabase);
        QCOMPARE(empty.quantity(), 0.0);
        QCOMPARE(empty.size(), QString());
        empty.setItemId(10);
        empty.setSubjectId(5);
        // Zero is a real quantity and is stored as 0.0, unlike an item id of 0, which means no
        // article and becomes NULL.
        empty.setQuantity(0);
        QVERIFY(empty.isModified());
        QCOMPARE(empty.value(QStringLiteral("quantity")), QVariant(0.0));
        // 0 stores NULL.
        empty.setItemId(0);
        QVERIFY(empty.value(QStringLiteral("item_id")).isNull());
    }

    // "-" stands for a null pointer. The row's own store is shown when there is no subject id, so
    // "remote row" gives Podgorica; with subject id 5 the table's Centar goes before the attached
    // one.
    void itemAndStore_data()
    {
        QTest::addColumn<int>("itemId");
        QTest::addColumn<int>("subjectId");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("store");
        QTest::newRow("known") << 10 << 5 << false << "Majica"
                               << "Centar";
        QTest::newRow("no item, no store") << 0 << 0 << false << "-"
                                           << "-";
        QTest::newRow("unknown item and store") << 11 << 6 << false << "-"
                                                << "-";
        QTest::newRow("remote row") << 10 << 0 << true << "Majica"
                                    << "Podgorica";
        QTest::newRow("attached store behind a local one") << 10 << 5 << true << "Majica"
                                                           << "Centar";
    }
    void itemAndStore()
    {
        QFETCH(int, itemId);
        QFETCH(int, subjectId);
        QFETCH(bool, attached);
        QFETCH(QString, item);
        QFETCH(QString, store);
        ItemStock row;
        row.setItemId(itemId);
        row.setSubjectId(subjectId);
        if (attached) {
            // The row takes ownership: its destructor deletes the attached store, so the test must
            // not.
            row.attachedStore = new Subject();
            row.attachedStore->setName(QStringLiteral("Podgorica"));
        }
        QCOMPARE(row.item() ? row.item()->name() : QStringLiteral("-"), item);
        QCOMPARE(row.stock() ? row.stock()->name() : QStringLiteral("-"), store);
    }

    // A copy needs a store object of its own. If both rows held the same pointer, both destructors
    // would delete it.
    void copyHasItsOwnStore()
    {
        ItemStock row;
        row.attachedStore = new Subject();
        row.attachedStore->setName(QStringLiteral("Podgorica"));
        ItemStock copy(row);
        QVERIFY(copy.attachedStore != row.attachedStore);
        QCOMPARE(copy.stock()->name(), QStringLiteral("Podgorica"));
        // Assignment is tested apart from the copy constructor, since each has to duplicate the
        // store by itself.
        ItemStock assigned;
        assigned = row;
        QVERIFY(assigned.attachedStore != row.attachedStore);
        QCOMPARE(assigned.stock()->name(), QStringLiteral("Podgorica"));
        // Each destructor deletes its own store: the change test takes both rows by value.
        QVERIFY(!(row > copy));
    }

    // A row without an item id shows its attached item; with one, the catalogue's.
    void copyHasItsOwnItem()
    {
        ItemStock row;
        row.attachedItem = new Item();
        row.attachedItem->setName(QStringLiteral("TestArtikal 1"));
        // Compares pointers: without an item id the row returns the attached object itself, not a
        // copy of it.
        QCOMPARE(row.item(), row.attachedItem);
        ItemStock copy(row);
        QVERIFY(copy.attachedItem != row.attachedItem);
        QCOMPARE(copy.item()->name(), QStringLiteral("TestArtikal 1"));
        ItemStock assigned;
        assigned = row;
        QVERIFY(assigned.attachedItem != row.attachedItem);
        QCOMPARE(assigned.item()->name(), QStringLiteral("TestArtikal 1"));
        QVERIFY(!(row > copy));
    }

    // The 1 and 2 written after the row follow without blanks, so the output operator is expected
    // to leave the stream in its no-space mode.
    void debugForm()
    {
        QScopedPointer<ItemStock> row(stockRow({ { "id", 3 }, { "name", "Crvena" } }));
        QString text;
        QDebug debug(&text);
        debug << *row << 1 << 2;
        QCOMPARE(text, QStringLiteral("Stanje zaliha: 3 - \"Crvena\"12"));
    }

    void changeTest_data()
    {
        QTest::addColumn<QJsonObject>("incoming");
        QTest::addColumn<QJsonObject>("held");
        QTest::addColumn<bool>("changed");
        // Base row for the cases below; both sides share id 1, so that a difference comes from the
        // one field a case changes.
        const auto row = [](double quantity) {
            return QJsonObject { { "id", 1 },          { "item_id", 10 }, { "subject_id", 5 },     { "size", "M" },
                                 { "color", "plava" }, { "version", 2 },  { "quantity", quantity } };
        };
        // Takes the object by value, so the caller's row stays as it was and the changed copy is
        // returned.
        const auto with = [](QJsonObject object, const QString &key, const QJsonValue &value) {
            object.insert(key, value);
            return object;
        };
        QTest::newRow("same") << row(3) << row(3) << false;
        // The two differ by 0.0002 and count as equal. Rounding each to three decimals would give
        // 2.567 and 2.568 and report a change, so the expected result does not come from comparing
        // rounded values.
        QTest::newRow("2.5674 and 2.5676") << row(2.5674) << row(2.5676) << false;
        QTest::newRow("1.001 and 1.000") << row(1.001) << row(1.0) << false;
        QTest::newRow("-0.0005 and 0") << row(-0.0005) << row(0) << false;
        // Marks the limit from the other side: a difference of 0.001 is ignored in the case above,
        // while 0.002 is a change.
        QTest::newRow("1.002 and 1.000") << row(1.002) << row(1.0) << true;
        QTest::newRow("-1 and 0") << row(-1) << row(0) << true;
        QTest::newRow("other item") << with(row(3), "item_id", 11) << row(3) << true;
        QTest::newRow("other store") << with(row(3), "subject_id", 6) << row(3) << true;
        // Size, colour and version do not count as a change by themselves. Only the article, the
        // store and the quantity make a difference in these cases.
        QTest::newRow("size only") << with(row(3), "size", "L") << row(3) << false;
        QTest::newRow("colour only") << with(row(3), "color", QJsonValue::Null) << row(3) << false;
        QTest::newRow("version only") << with(row(3), "version", 9) << row(3) << false;
    }
    void changeTest()
    {
        QFETCH(QJsonObject, incoming);
        QFETCH(QJsonObject, held);
        QFETCH(bool, changed);
        QScopedPointer<ItemStock> a(fromJson<ItemStock>(incoming));
        QScopedPointer<ItemStock> b(stockRow(held));
        LogCapture log;
        QCOMPARE(*a > *b, changed);
        // The ids are equal here, so the warning about comparing different records must not
        // appear.
        QVERIFY(!log.contains(QStringLiteral("Poredjenje zapisa")));
    }

    // Article and quantity both differ, which would be a change under one id. With ids 1 and 2 the
    // rows are not comparable, so the answer is false and the warning is logged exactly once.
    void otherIdsAreNoChange()
    {
        QScopedPointer<ItemStock> a(fromJson<ItemStock>({ { "id", 1 }, { "item_id", 10 }, { "quantity", 1 } }));
        QScopedPointer<ItemStock> b(stockRow({ { "id", 2 }, { "item_id", 11 }, { "quantity", 5 } }));
        LogCapture log;
        QVERIFY(!(*a > *b));
        QCOMPARE(log.count(QStringLiteral("Poredjenje zapisa koji imaju razlicit ID"), QtWarningMsg), 1);
    }
};

QTEST_MAIN(TestItemStock)
#include "tst_itemstock.moc"
