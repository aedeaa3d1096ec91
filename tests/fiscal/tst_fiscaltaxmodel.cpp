/*
 * Checks how a list of tax rates becomes table rows of number, letter with a trailing blank, and
 * rate with two decimals. Each test fills the model through setTaxList and reads it back, while
 * signal spies count the model resets. The row test also runs Qt's model tester, which reports a
 * broken reset or index as a test failure.
 */
#include "fiscal/fiscaltaxmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The tax rates a fiscal printer reports, one row per tax group.
class TestFiscalTaxModel : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("before any report") << QList<double>() << QStringList();
        QTest::newRow("three rates") << QList<double> { 21, 7, 0 }
                                     << QStringList { "0|A |21.00", "1|B |7.00", "2|C |0.00" };
        // Rates are rounded to two decimals, not cut: 0.126 shows as 0.13 and 19.999 as 20.00.
        QTest::newRow("four rates") << QList<double> { 21, 7.5, 0.126, 19.999 }
                                    << QStringList { "0|A |21.00", "1|B |7.50", "2|C |0.13", "3|D |20.00" };
    }
    void rows()
    {
        QFETCH(QList<double>, rates);
        QFETCH(QStringList, rows);
        FiscalTaxModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setTaxList(rates);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.columnCount(), 3);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells.append(model.data(model.index(row, column)).toString());
            shown.append(cells.join(QLatin1Char('|')));
        }
        QCOMPARE(shown, rows);
        // The comparison above works on strings and would accept a text "0", so the type of the
        // first cell is checked apart. An empty list has no such cell.
        if (!rates.isEmpty())
            QCOMPARE(model.data(model.index(0, 0)).type(), QVariant::Int);
    }

    void otherRolesAndColumnsAreEmpty()
    {
        // Exposes indexes outside the table.
        struct Probe : FiscalTaxModel
        {
            // createIndex is protected, and index(0, 3) returns an invalid index, so data can get
            // a valid index past the table only from inside a subclass.
            QModelIndex cell(int row, int column) const { return createIndex(row, column); }
        } model;
        model.setTaxList({ 21 });
        QVERIFY(!model.data(model.index(0, 2), Qt::EditRole).isValid());
        QVERIFY(!model.data(model.index(0, 1), Qt::ToolTipRole).isValid());
        QVERIFY(!model.index(0, 3).isValid());
        QVERIFY(!model.data(model.cell(0, 3)).isValid());
        QVERIFY(!model.data(model.cell(1, 0)).isValid());
    }

    void resetRereadsTheSameRates()
    {
        FiscalTaxModel model;
        model.setTaxList({ 21, 7 });
        // Created after setTaxList, whose own reset would otherwise be counted too.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.resetModel();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestFiscalTaxModel)
#include "tst_fiscaltaxmodel.moc"
