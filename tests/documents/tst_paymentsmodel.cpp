/*
 * Checks the name and icon that a fixed, shared list gives for each of its five rows, and what it
 * answers for a row outside them.
 */
#include "documentlists.h"
#include "documents/paymentsmodel.h"

#include <QTest>

// The fixed list of the five fiscal payment kinds.
class TestPaymentsModel : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("cash") << 0 << "Gotovina"
                              << ":/RES/Money.png";
        QTest::newRow("credit") << 1 << "Kredit"
                                << ":/RES/Calendar.png";
        QTest::newRow("cheque") << 2 << "Ček"
                                << ":/RES/Cheque.png";
        QTest::newRow("card") << 3 << "Kartica"
                              << ":/RES/Visa.png";
        QTest::newRow("transfer") << 4 << "Virman-Odloženo"
                                  << ":/RES/Stamp.png";
        // Rows 5 and -1 lie just outside the valid range 0 to 4. Their index is invalid, yet the
        // model still answers with the name "Nepoznato" and the same icon as cash.
        QTest::newRow("row 5") << 5 << "Nepoznato"
                               << ":/RES/Money.png";
        QTest::newRow("row -1") << -1 << "Nepoznato"
                                << ":/RES/Money.png";
    }
    void rows()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        PaymentsModel *model = PaymentsModel::instance();
        const QModelIndex index = model->index(row);
        QCOMPARE(index.isValid(), row >= 0 && row < 5);
        QCOMPARE(model->data(index).toString(), name);
        QCOMPARE(model->data(index, Qt::ToolTipRole).toString(), name);
        // Checked first, because two images that both failed to load would compare as equal.
        QVERIFY(!iconImage(model->data(index, Qt::DecorationRole)).isNull());
        QCOMPARE(iconImage(model->data(index, Qt::DecorationRole)), iconImage(icon));
        // A role the list does not serve gives an invalid QVariant, not an empty text.
        QVERIFY(!model->data(index, Qt::EditRole).isValid());
        QVERIFY(!model->data(index, Qt::FontRole).isValid());
    }

    void oneInstanceOfFiveRows()
    {
        PaymentsModel *model = PaymentsModel::instance();
        QCOMPARE(PaymentsModel::instance(), model);
        // The shared list has no parent, so no other QObject deletes it.
        QVERIFY(!model->parent());
        QCOMPARE(model->rowCount(), 5);
        // The parent index is ignored: a row asked for its children also answers 5.
        QCOMPARE(model->rowCount(model->index(0)), 5);
    }
};

QTEST_MAIN(TestPaymentsModel)
#include "tst_paymentsmodel.moc"
