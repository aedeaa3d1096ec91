/*
 * A fake printer's status list is shown through FiscalPrinterStateModel and checked as a table,
 * without any window. The tests change the statuses first and then emit statusChanged() by hand,
 * which is what makes the model tell its views. Column 0 holds the value and column 1 the name.
 */
#include "fakefiscalprinter.h"
#include "fiscal/fiscalprinterstatemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The status rows of a printer as the service form shows them.
class TestFiscalPrinterStateModel : public QObject
{
    Q_OBJECT

private slots:
    // The statuses are declared as 5, 1, 3 and must come out as rows 1, 3, 5, whatever the order
    // of declaration.
    void rowsInIdOrder()
    {
        FakeFiscalPrinter printer;
        printer.defineStatus(5, QStringLiteral("Nema papira"), 0);
        printer.defineStatus(1, QStringLiteral("Fiskalni dan otvoren"), 1);
        printer.defineStatus(3, QStringLiteral("Serijski broj"), QStringLiteral("ZK1234"));
        FiscalPrinterStateModel model(&printer);
        // Watches the model for the rest of the test, so a change announced wrongly fails it even
        // where no line below looks.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!model.QObject::parent());
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("vrijednost"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("naziv"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Fiskalni dan otvoren"));
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("ZK1234"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Nema papira"));
        // Only the value column has a check state: value 1 gives checked, 0 gives unchecked, and
        // the name column gives an invalid variant.
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());

        // A cleared row shows unchecked.
        printer.clearStatusValues();
        emit printer.statusChanged();
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.rowCount(), 3);
    }

    // With the same number of rows the model must send one dataChanged, as a reset would cost the
    // views their selection and scroll position. A new row cannot be announced that way, so there
    // the reset is expected.
    void statusChangeRefreshesViews()
    {
        FakeFiscalPrinter printer;
        printer.defineStatus(1, QStringLiteral("Papir"), 1);
        FiscalPrinterStateModel model(&printer);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        printer.defineStatus(1, QStringLiteral("Papir"), 0);
        emit printer.statusChanged();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reset.count(), 0);
        // A row declared later reaches the views too.
        printer.defineStatus(2, QStringLiteral("Poklopac"), 1);
        emit printer.statusChanged();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFiscalPrinterStateModel)
#include "tst_fiscalprinterstatemodel.moc"
