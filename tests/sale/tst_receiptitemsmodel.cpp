/*
 * Checks the editable table of receipt lines: the texts and roles of its cells, editing, inserting
 * and removing rows, and spreading one discount over a selection. The model works on its public
 * lines container, which the tests fill directly and read back to see what an operation did to
 * each line. A selection arrives as cell indexes, is reduced to distinct lines, and each line then
 * gets its own discount row. QAbstractItemModelTester accompanies the tests of cells, edits and
 * row changes and fails them when the model breaks Qt's model rules.
 */
#include "catalogue/discount.h"
#include "documents/documentitemdiscountmodel.h"
#include "logcapture.h"
#include "receiptlines.h"
#include "sale/receiptitemsmodel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

namespace {

// Quantity comes first here and price second, the reverse of plainLine().
ReceiptItem taxedLine(double quantity, double price, int tax)
{
    ReceiptItem line = plainLine(9, price, quantity, QStringLiteral("Kafa"));
    line.loadTax(tax);
    return line;
}

// A line without discount rows gives 0.0, so the result has one entry per line and can be compared
// with the expected amounts by position.
QList<double> firstRowAmounts(ReceiptItemsModel &model)
{
    QList<double> amounts;
    for (ReceiptItem &line : model.lines) {
        const QList<double> rows = rowAmounts(line);
        amounts.append(rows.isEmpty() ? 0.0 : rows.first());
    }
    return amounts;
}

} // namespace

class TestReceiptItemsModel : public QObject
{
    Q_OBJECT

private slots:
    void init() { installReceiptCatalogue(); }

    void cells()
    {
        ReceiptItemsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.lines.append(taxedLine(3, 2.42, 1));
        ReceiptItem coffee;
        coffee.loadItem(9);
        coffee.measure = QStringLiteral("šolja");
        coffee.discountPercent = -25;
        model.lines.append(coffee);
        ReceiptItem small = taxedLine(1, 1.07, 2);
        model.lines.append(small);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 6);
        const auto cell = [&model](int row, int column, int role = Qt::DisplayRole) {
            return model.data(model.index(row, column), role);
        };
        // A line built by hand has no catalogue item, so the place above the name stays empty; the
        // line loaded from item 9 shows its code there.
        QCOMPARE(cell(0, 0).toString(), QStringLiteral("\nKafa"));
        QCOMPARE(cell(0, 1).toString(), QStringLiteral("3.000\nkom."));
        // The upper figure is the price without tax, 2.42 / 1.21 = 2.00. The tax cell covers the
        // whole line instead: 7.26 - 6.00 = 1.26.
        QCOMPARE(cell(0, 2).toString(), QStringLiteral("2.00\n2.42"));
        // A line without a discount gives an invalid value, not a text of zeros.
        QVERIFY(!cell(0, 3).isValid());
        QCOMPARE(cell(0, 4).toString(), QStringLiteral("21%\n1.26"));
        QCOMPARE(cell(0, 5).toString(), QStringLiteral("7.26"));
        QCOMPARE(cell(1, 0).toString(), QStringLiteral("K9\nKafa"));
        QCOMPARE(cell(1, 1).toString(), QStringLiteral("1.000\nšolja"));
        QCOMPARE(cell(1, 3).toString(), QStringLiteral("-25%\n-0.55"));
        QCOMPARE(cell(2, 4).toString(), QStringLiteral("7%\n0.07"));
        // 129 is Qt::AlignLeft with Qt::AlignVCenter (1 + 128), and 130 is Qt::AlignRight with
        // Qt::AlignVCenter (2 + 128).
        QCOMPARE(cell(0, 0, Qt::TextAlignmentRole).toInt(), 129);
        for (int column = 1; column < 6; ++column)
            QCOMPARE(cell(0, column, Qt::TextAlignmentRole).toInt(), 130);
        // 75 is the value of QFont::Bold, used for the total; the tax cell beside it keeps the
        // default weight.
        QCOMPARE(qvariant_cast<QFont>(cell(0, 5, Qt::FontRole)).weight(), 75);
        QCOMPARE(qvariant_cast<QFont>(cell(0, 4, Qt::FontRole)).weight(), QFont().weight());
        QVERIFY(!cell(0, 5, Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
        QVERIFY(!model.index(3, 0).isValid());
        QVERIFY(!model.index(0, 6).isValid());
        // The table is flat, so a cell used as parent has no children.
        QVERIFY(!model.index(0, 0, model.index(0, 0)).isValid());
        QVERIFY(model.flags(model.index(0, 5)) & Qt::ItemIsEditable);
    }

    void headers()
    {
        ReceiptItemsModel model;
        const QStringList expected { QStringLiteral("šira\nnaziv artikla"), QStringLiteral("količina\nmjera"),
                                     QStringLiteral("cijena\ncij.+pdv"),    QStringLiteral("popust %\npopust €"),
                                     QStringLiteral("porez %\nporez €"),    QStringLiteral("ukupno") };
        for (int section = 0; section < 6; ++section) {
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), expected.at(section));
            QCOMPARE(model.headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 129);
        }
        // There are no row headers, and roles the model does not serve give an invalid value.
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void setData_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name") << 0 << QVariant("Espreso") << "\nEspreso";
        QTest::newRow("quantity") << 1 << QVariant(4) << "4.000\nkom.";
        QTest::newRow("price") << 2 << QVariant(2.5) << "2.07\n2.50";
        // An edit of the tax cell is accepted and reported like the others, yet the line keeps its
        // rate: 2.20 - 2.20 / 1.21 = 0.38.
        QTest::newRow("tax changes nothing") << 4 << QVariant(0) << "21%\n0.38";
    }
    void setData()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        ReceiptItemsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.lines.append(taxedLine(1, 2.20, 1));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Edits are taken in the edit role only; a refused one must not send dataChanged either.
        QVERIFY(!model.setData(model.index(0, column), value, Qt::DisplayRole));
        QVERIFY(!model.setData(QModelIndex(), value));
        QCOMPARE(changed.count(), 0);
        QVERIFY(model.setData(model.index(0, column), value));
        QCOMPARE(changed.count(), 1);
        // The signal spans the whole row, because a new price or quantity also changes the cells
        // derived from it.
        QCOMPARE(changed.first().at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, 5));
        QCOMPARE(model.data(model.index(0, column)).toString(), shown);
    }

    void insertAndRemove()
    {
        ReceiptItemsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.lines.append(taxedLine(1, 2.20, 1));
        QVERIFY(model.insertRow(0));
        // The lines are now "?", "Kafa", "?", "?": position 2 equals the row count, so this
        // insertion appends.
        QVERIFY(model.insertRows(2, 2));
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.lines.at(0).name(), QStringLiteral("?"));
        QCOMPARE(model.lines.at(1).name(), QStringLiteral("Kafa"));
        QCOMPARE(model.lines.at(3).quantity(), 1.0);
        // A position beyond the end is refused, whereas removal below cuts its range to the rows
        // that exist.
        QVERIFY(!model.insertRows(9, 1));
        QVERIFY(model.removeRow(0));
        QCOMPARE(model.lines.at(0).name(), QStringLiteral("Kafa"));
        // Nothing lies at row 7, so the call succeeds without removing anything. The next one asks
        // for rows 2 to 6 and removes just row 2, leaving two lines.
        QVERIFY(model.removeRow(7));
        QVERIFY(model.removeRows(2, 5));
        QCOMPARE(model.rowCount(), 2);
        // The range covers rows -1 and 0, so row 0 goes and the blank line remains.
        QVERIFY(model.removeRows(-1, 2));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.lines.at(0).name(), QStringLiteral("?"));
    }

    // Lines as (quantity, price); the discount applied to the selected rows.
    void applyDiscount_data()
    {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<int>("discount");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<double>>("amounts");
        // A fixed discount is shared in proportion to the line totals: 6 x 12 / 48 = 1.50 and 6 x
        // 36 / 48 = 4.50. Without the split each line would lose the full 6.00.
        QTest::newRow("fixed over 12 and 36")
            << QList<double> { 1, 3 } << 6 << QList<int> { 0, 1 } << QList<double> { 1.5, 4.5 };
        QTest::newRow("fixed on one of two")
            << QList<double> { 1, 3 } << 6 << QList<int> { 1 } << QList<double> { 0, 6.0 };
        // A percentage needs no sharing; each line loses 10 % of its own total, as 1.20 of 12.00.
        QTest::newRow("percent on each") << QList<double> { 1, 3, 2 } << 5 << QList<int> { 0, 1, 2 }
                                         << QList<double> { 1.2, 3.6, 2.4 };
        QTest::newRow("three cells of one line")
            << QList<double> { 1, 3 } << 5 << QList<int> { 1, 1, 1 } << QList<double> { 0, 3.6 };
    }
    void applyDiscount()
    {
        QFETCH(QList<double>, quantities);
        QFETCH(int, discount);
        QFETCH(QList<int>, selected);
        QFETCH(QList<double>, amounts);
        ReceiptItemsModel model;
        for (double quantity : qAsConst(quantities))
            model.lines.append(taxedLine(quantity, 12.0, 1));
        QModelIndexList indexes;
        // The column moves on with i, so three entries for one row are three different cells.
        // Unless the model reduces cells to lines, the discount would be applied three times.
        for (int i = 0; i < selected.size(); ++i)
            indexes.append(model.index(selected.at(i), i % 6));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.applyDiscount(receiptDiscount(discount), indexes);
        QCOMPARE(firstRowAmounts(model), amounts);
        // Views are told once per line, however many of its cells were selected.
        QCOMPARE(changed.count(), QSet<int>(selected.begin(), selected.end()).size());
        double sum = 0;
        for (const ReceiptItem &line : qAsConst(model.lines))
            sum += line.discountAmount;
        double wanted = 0;
        for (double amount : qAsConst(amounts))
            wanted -= amount;
        QCOMPARE(sum, wanted);
        // The catalogue's fixed discount keeps its amount.
        QCOMPARE(receiptDiscount(6)->value(QStringLiteral("amount")).toDouble(), 6.0);
    }

    void applyOnTheDiscountedTotal()
    {
        ReceiptItemsModel model;
        model.lines.append(taxedLine(1, 20.0, 1));
        model.lines.append(taxedLine(1, 10.0, 1));
        model.applyDiscount(receiptDiscount(5), { model.index(0, 0) });
        // Bases 18.00 and 10.00: a fixed 7.00 on the discounted totals is shared 4.50 and 2.50.
        Discount onTotal(*receiptDiscount(6));
        onTotal.insert(QStringLiteral("apply"), 2);
        onTotal.insert(QStringLiteral("amount"), 7.0);
        // The shares are 7 x 18 / 28 = 4.50 and 7 x 10 / 28 = 2.50. The first line's earlier 10 %
        // row keeps its 2.00, which leaves 20 - 2 - 4.50 = 13.50.
        model.applyDiscount(&onTotal, { model.index(0, 0), model.index(1, 0) });
        QCOMPARE(rowAmounts(model.lines[0]), (QList<double> { 2.0, 4.5 }));
        QCOMPARE(rowAmounts(model.lines[1]), (QList<double> { 2.5 }));
        QCOMPARE(model.lines.at(0).total(), 13.5);
        QCOMPARE(model.lines.at(1).total(), 7.5);
        // Null removes the discounts of the selected lines only, and one cell in whichever column
        // is enough to select its line.
        model.applyDiscount(nullptr, { model.index(0, 3) });
        QCOMPARE(model.lines[0].discounts()->rows.size(), 0);
        QCOMPARE(model.lines.at(0).total(), 20.0);
        QCOMPARE(model.lines.at(1).total(), 7.5);
    }

    // Sharing a fixed discount divides by the sum of the selected totals, so that sum has to be
    // positive. Here it is 0 - 5 = -5: the model warns, sends no dataChanged and leaves the lines
    // without discounts. An empty selection is refused with a warning of its own.
    void refusedSelections()
    {
        ReceiptItemsModel model;
        // Both warnings begin with the object name, which tells apart several models in one log.
        model.setObjectName(QStringLiteral("Stavke"));
        model.lines.append(taxedLine(1, 0.0, 1));
        model.lines.append(taxedLine(-1, 5.0, 1));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        {
            LogCapture log;
            model.applyDiscount(receiptDiscount(5), {});
            QVERIFY(log.contains(QStringLiteral("\"Stavke\" Nije odabran artikal za popust"), QtWarningMsg));
        }
        LogCapture log;
        model.applyDiscount(receiptDiscount(6), { model.index(0, 0), model.index(1, 0) });
        QVERIFY(log.contains(QStringLiteral("\"Stavke\" Ne moze se racunati popust za iznos  -5"), QtWarningMsg));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!model.lines[1].discountList());
    }
};

QTEST_MAIN(TestReceiptItemsModel)
#include "tst_receiptitemsmodel.moc"
