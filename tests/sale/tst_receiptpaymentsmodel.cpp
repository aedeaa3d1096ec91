/*
 * Checks the payments entered for a receipt, where an appended payment either joins a matching row
 * or becomes a new one. Rows match when type, terminal and reference are all equal. A payment
 * holds its amount and the sum received, and the change is the difference; the model adds these up
 * over all rows and by kind or flag. Changes are announced through the usual model signals and
 * then through paymentsChanged. The payment types and terminals come from shared lists that are
 * installed before each test and reset after it.
 */
#include "../documents/paymentlists.h"
#include "modelcells.h"
#include "sale/receiptpaymentsmodel.h"

#include <QFont>
#include <QSignalSpy>
#include <QTest>

namespace {

// A received sum of 0 means that none was entered; the model then counts the amount itself as
// received. A negative terminalRow gives a payment without a terminal.
Payment payment(int type, double amount, double received = 0, int terminalRow = -1, const QString &reference = {})
{
    Payment p;
    p.paymentType = seededType(type);
    p.terminal = terminalRow < 0 ? nullptr : PaymentTerminalModel::instance()->at(terminalRow);
    p.reference = reference;
    p.setAmount(amount);
    p.setReceived(received);
    return p;
}

QString cells(const ReceiptPaymentsModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(rowCells(&model, row, model.columnCount()).join(QLatin1Char('|')));
    return rows.join(QLatin1Char(' '));
}

} // namespace

// The payments of a receipt: merging on append, removing, cells and sums.
class TestReceiptPaymentsModel : public QObject
{
    Q_OBJECT

private slots:
    void init() { installPaymentLists(); }
    // The lists are shared by the whole process, so they are reset here rather than left filled
    // for the next test.
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
    }

    // Signals are recorded in the order they are emitted.
    void sameKindMergesIntoItsRow()
    {
        ReceiptPaymentsModel model;
        QStringList heard;
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to, const QVector<int> &roles) {
                    heard.append(QStringLiteral("dataChanged %1,%2-%3,%4 %5")
                                     .arg(from.row())
                                     .arg(from.column())
                                     .arg(to.row())
                                     .arg(to.column())
                                     .arg(roles.size()));
                });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&]() { heard.append(QStringLiteral("inserted")); });
        connect(&model, &ReceiptPaymentsModel::paymentsChanged, this,
                [&]() { heard.append(QStringLiteral("paymentsChanged")); });
        // This payment of another type stays in row 0, so the merge below has to find its match in
        // row 1 and not simply take the first row.
        model.append(payment(3, 2, 0, 0, QStringLiteral("1234")));
        model.append(payment(1, 8, 10, 1, QStringLiteral("x")));
        QCOMPARE(heard, QStringList({ "inserted", "paymentsChanged", "inserted", "paymentsChanged" }));
        heard.clear();
        // Type, terminal and reference all match, so the sums are added: 8 + 4 = 12 paid off, 10 +
        // 5 = 15 received, 3 change. The trailing 0 in the recorded signals is an empty role list,
        // which in Qt means that all roles may have changed.
        model.append(payment(1, 4, 5, 1, QStringLiteral("x")));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.payments().at(1).amount(), 12.0);
        QCOMPARE(model.payments().at(1).received(), 15.0);
        QCOMPARE(model.payments().at(1).change(), 3.0);
        // The amount column changes too: views hear of it before the payments change.
        QCOMPARE(heard,
                 QStringList(
                     { "dataChanged 1,1-1,1 0", "dataChanged 1,2-1,2 0", "dataChanged 1,3-1,3 0", "paymentsChanged" }));

        // The same with another reference, another terminal or another type is a row of its own.
        model.append(payment(1, 4, 5, 1, QStringLiteral("y")));
        // These differ from the row in terminal and in type only; each adds a row, which with the
        // other reference makes 2 + 3 = 5.
        model.append(payment(1, 4, 5, 2, QStringLiteral("x")));
        model.append(payment(2, 4, 5, 1, QStringLiteral("x")));
        QCOMPARE(model.rowCount(), 5);
    }

    void merge_data()
    {
        QTest::addColumn<double>("firstAmount");
        QTest::addColumn<double>("firstReceived");
        QTest::addColumn<double>("secondAmount");
        QTest::addColumn<double>("secondReceived");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("received");
        QTest::newRow("without received sums") << 10.0 << 0.0 << 5.0 << 0.0 << 15.0 << 15.0;
        QTest::newRow("both received more") << 10.0 << 20.0 << 5.0 << 5.0 << 15.0 << 25.0;
        // The second payment has no received sum and counts as 5 received, so the row shows 20 + 5
        // = 25 and a change of 10. Adding its bare 0 would turn the change into 5.
        QTest::newRow("one without a received sum") << 10.0 << 20.0 << 5.0 << 0.0 << 15.0 << 25.0;
    }
    void merge()
    {
        QFETCH(double, firstAmount);
        QFETCH(double, firstReceived);
        QFETCH(double, secondAmount);
        QFETCH(double, secondReceived);
        QFETCH(double, amount);
        QFETCH(double, received);
        ReceiptPaymentsModel model;
        model.append(payment(1, firstAmount, firstReceived));
        model.append(payment(1, secondAmount, secondReceived));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.payments().first().amount(), amount);
        QCOMPARE(model.payments().first().received(), received);
        QCOMPARE(model.changeSum(), received - amount);
    }

    void cellsAndRoles()
    {
        ReceiptPaymentsModel model;
        QCOMPARE(model.columnCount(), 4);
        model.append(payment(1, 6, 0));
        model.append(payment(3, 12.5, 0, 1, QStringLiteral("1234")));
        model.append(payment(1, 8, 10, 0));
        // Terminal and reference each go on a line of their own when present. The figures are
        // received, change and amount: 10.00, 2.00 and 8.00 in the last row, while a row without a
        // received sum repeats its amount and leaves the change empty.
        QCOMPARE(cells(model),
                 QStringLiteral("Gotovina|6.00||6.00 Kartica, \nNLB POS, \nreferenca: 1234|12.50||12.50 "
                                "Gotovina, \nCKB POS|10.00|2.00|8.00"));
        QVERIFY(!model.data(model.index(0, 2)).isValid());
        const QStringList headers { "vrsta", "uplata", "kusur", "iznos" };
        for (int section = 0; section < 4; ++section) {
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
            QVERIFY(!model.headerData(section, Qt::Vertical).isValid());
            QVERIFY(!model.headerData(section, Qt::Horizontal, Qt::FontRole).isValid());
        }
        // QIcon has no equality operator, so the icons are compared through their images.
        QCOMPARE(iconImage(model.data(model.index(0, 0), Qt::DecorationRole)),
                 iconImage(QStringLiteral(":/RES/Money.png")));
        QCOMPARE(iconImage(model.data(model.index(1, 0), Qt::DecorationRole)),
                 iconImage(QStringLiteral(":/RES/Visa.png")));
        QVERIFY(!model.data(model.index(1, 1), Qt::DecorationRole).isValid());
        for (int column = 0; column < 4; ++column) {
            const QFont font = qvariant_cast<QFont>(model.data(model.index(0, column), Qt::FontRole));
            // The last column, the amount, is bold (75), and only the first column is aligned
            // left; 129 and 130 are Qt::AlignLeft and Qt::AlignRight, each with Qt::AlignVCenter.
            QCOMPARE(font.weight(), column == 3 ? 75 : QFont().weight());
            QCOMPARE(model.data(model.index(0, column), Qt::TextAlignmentRole).toInt(), column == 0 ? 129 : 130);
        }
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
        QVERIFY(!model.index(3, 0).isValid());
        QVERIFY(!model.index(0, 4).isValid());
        QVERIFY(!model.index(0, 0, model.index(0, 0)).isValid());
        QVERIFY(!model.parent(model.index(0, 0)).isValid());
        // Payments are not edited in place; they change by appending and removing.
        QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));
    }

    void removeRows()
    {
        ReceiptPaymentsModel model;
        model.append(payment(1, 1));
        model.append(payment(2, 2));
        model.append(payment(3, 3, 0, 0, QStringLiteral("1")));
        model.append(payment(4, 4));
        QSignalSpy changed(&model, &ReceiptPaymentsModel::paymentsChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QVERIFY(model.removeRows(1, 2));
        // One removal sends one paymentsChanged and one rowsRemoved for the whole range, not one
        // for each row. What remains is 1 + 4 = 5.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(removed.first().at(2).toInt(), 2);
        QCOMPARE(model.paymentSum(), 5.0);
        // A range outside the list removes nothing.
        QVERIFY(!model.removeRows(1, 2));
        QVERIFY(!model.removeRows(-1, 1));
        QVERIFY(!model.removeRows(0, 0));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(changed.count(), 1);
        QVERIFY(model.removeRows(0, 2));
        QCOMPARE(model.rowCount(), 0);
    }

    void sumsAndKinds()
    {
        ReceiptPaymentsModel model;
        // indexOf() is no test for presence: on an empty model it is true although contains() is
        // false.
        QVERIFY(model.indexOf(PaymentType::CASH));
        QVERIFY(!model.contains(PaymentType::CASH));
        model.append(payment(5, 120, 0, 0, QStringLiteral("1234")));
        model.append(payment(1, 30, 50));
        model.append(payment(4, 100));
        // Sums can be asked for by kind or by the name of a flag on the payment type. One payment
        // can count under several: the 120 belongs to the card kind and also to "installment",
        // where it joins the 100 to give 220.
        QCOMPARE(model.sumOfPayment(PaymentType::CARD), 120.0);
        QCOMPARE(model.sumOfPayment(PaymentType::CASH), 30.0);
        QCOMPARE(model.sumOfPayment(PaymentType::CHEQUE), 0.0);
        QCOMPARE(model.sumOfPayment(QStringLiteral("installment")), 220.0);
        QCOMPARE(model.sumOfPayment(QStringLiteral("client")), 100.0);
        // An unknown flag gives 0 rather than an error, so a misspelt name goes unnoticed.
        QCOMPARE(model.sumOfPayment(QStringLiteral("no_such_flag")), 0.0);
        // Only the cash payment has a received sum; the others count with their amounts: 120 + 50
        // + 100 = 270. Less the 250 paid, 20 is the change.
        QCOMPARE(model.receivedSum(), 270.0);
        QCOMPARE(model.paymentSum(), 250.0);
        QCOMPARE(model.changeSum(), 20.0);
        QVERIFY(model.contains(PaymentType::TRANSFER));
        QVERIFY(!model.contains(PaymentType::CREDIT));
        // False only for the kind of the first payment.
        QVERIFY(!model.indexOf(PaymentType::CARD));
        QVERIFY(model.indexOf(PaymentType::CASH));
        QVERIFY(model.indexOf(PaymentType::CREDIT));
    }

    void appendIsASlot()
    {
        ReceiptPaymentsModel model;
        // The call finds the method by its name at run time, so renaming append() or making it an
        // ordinary method would still compile and fail only here. A queued call also needs Payment
        // to be known to Qt's meta-type system, because the argument is stored until the event
        // loop runs.
        QVERIFY(QMetaObject::invokeMethod(&model, "append", Qt::QueuedConnection, Q_ARG(Payment, payment(1, 3))));
        // The minute is only an upper limit; the wait processes events and ends as soon as the row
        // is there.
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, 60000);
    }
};

QTEST_MAIN(TestReceiptPaymentsModel)
#include "tst_receiptpaymentsmodel.moc"
