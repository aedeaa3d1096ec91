/*
 * Checks the table that lists open receipts, one row each, with document id, description, discount
 * sum and total. The model stores plain pointers to receipts created by the caller: append() adds
 * a row at the end and takeAt() removes one and hands the pointer back. The receipts therefore
 * have to outlive the model or be taken out first, which is why the tests declare them before it.
 */
#include "receiptlines.h"
#include "sale/receipt.h"
#include "sale/receiptmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestReceiptModel : public QObject
{
    Q_OBJECT

private slots:
    void init() { installReceiptCatalogue(); }

    void description_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("shown");
        // The fallbacks go in this order: the receipt's own description, the text for an empty
        // receipt, then the name of the first line.
        QTest::newRow("description wins") << "Sto 4" << QStringList { "Kafa", "Sok" } << "Sto 4";
        QTest::newRow("no lines") << QString() << QStringList() << "Prazan dokument";
        QTest::newRow("one line") << QString() << QStringList { "Kafa" } << "Kafa";
        // The first name is shown and the others are counted: 3 - 1 = 2.
        QTest::newRow("three lines") << QString() << QStringList { "Kafa", "Sok", "Voda" } << "Kafa ... + 2";
    }
    void description()
    {
        QFETCH(QString, description);
        QFETCH(QStringList, lines);
        QFETCH(QString, shown);
        Receipt receipt;
        receipt.description = description;
        quint32 id = 1;
        for (const QString &name : qAsConst(lines))
            receipt.append(plainLine(id++, 1.5, 1, name));
        ReceiptModel model;
        model.append(&receipt);
        QCOMPARE(model.data(model.index(0, 1)).toString(), shown);
    }

    void columns()
    {
        Receipt receipt;
        receipt.documentId = 41;
        ReceiptItem line = plainLine(9, 10.0, 2);
        line.discountPercent = -10;
        receipt.append(line);
        receipt.append(plainLine(8, 1.25, 1));
        ReceiptModel model;
        QCOMPARE(model.objectName(), QStringLiteral("ReceiptModel"));
        model.append(&receipt);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.data(model.index(0, 0)), QVariant(41));
        // The first line gives 2 x 10.00 less 10 %, so -2.00 here. With 1.25 from the second line
        // the total is 18.00 + 1.25 = 19.25.
        QCOMPARE(model.data(model.index(0, 2)).toDouble(), -2.0);
        QCOMPARE(model.data(model.index(0, 3)).toDouble(), 19.25);
        QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
    }

    void appendAndTake()
    {
        // The unique_ptrs keep ownership throughout, so the model must not delete what it is given
        // or takes out; the receipts would otherwise be freed twice.
        std::unique_ptr<Receipt> receipts[3] { std::make_unique<Receipt>(), std::make_unique<Receipt>(),
                                               std::make_unique<Receipt>() };
        ReceiptModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (auto &receipt : receipts)
            model.append(receipt.get());
        QCOMPARE(inserted.count(), 3);
        // The second argument of rowsInserted is the first new row: the third receipt went in at
        // row 2.
        QCOMPARE(inserted.last().at(1).toInt(), 2);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QCOMPARE(model.takeAt(1), receipts[1].get());
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        // Two rows are left, so 2 is just past the end. A bad row gives null and sends no
        // rowsRemoved.
        QVERIFY(!model.takeAt(2));
        QVERIFY(!model.takeAt(-1));
        QCOMPARE(removed.count(), 1);
        // After the removal of row 1 the third receipt has moved up into its place.
        QCOMPARE(model.takeAt(1), receipts[2].get());
        QCOMPARE(model.takeAt(0), receipts[0].get());
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(TestReceiptModel)
#include "tst_receiptmodel.moc"
