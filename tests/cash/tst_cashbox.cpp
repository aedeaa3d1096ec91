/*
 * Checks the presets of a new CashBox and that code holding it as a plain QObject can reach its
 * BanknoteStockInterface, by interface id or by class name.
 */
#include "cash/banknotestockinterface.h"
#include "cash/cashbox.h"

#include <QTest>

// The stock preset as a cash box, and the interface it declares.
class TestCashBox : public QObject
{
    Q_OBJECT

private slots:
    void isAnUnlimitedInactiveCashBox()
    {
        CashBox box;
        QCOMPARE(box.objectName(), QStringLiteral("cashbox"));
        QCOMPARE(box.role, 1);
        QCOMPARE(box.capacity(), 0);
        QVERIFY(!box.active());
        QVERIFY(box.inherits("BanknoteStock"));
    }

    void castsToTheInterface_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("by id") << QByteArray("tervanok.BanknoteStockInterface");
        QTest::newRow("by class name") << QByteArray("BanknoteStockInterface");
    }
    void castsToTheInterface()
    {
        QFETCH(QByteArray, name);
        CashBox box;
        QObject *object = &box;
        void *cast = object->qt_metacast(name.constData());
        QVERIFY(cast);
        // With several base classes the interface part can lie at another address than the QObject
        // part. The void pointer has to be that adjusted address already, since the cast from void
        // moves nothing; comparing it with the compiler's own conversion proves it.
        QCOMPARE(static_cast<BanknoteStockInterface *>(cast), static_cast<BanknoteStockInterface *>(&box));
        auto *interface = qobject_cast<BanknoteStockInterface *>(object);
        QCOMPARE(interface, static_cast<BanknoteStockInterface *>(&box));
        // A box without banknotes has no currency entry, and asking for a missing currency gives
        // 0.
        QVERIFY(interface->currencyTotals().isEmpty());
        QCOMPARE(interface->currencyTotal(QStringLiteral("EUR")), 0.0);
        // A plain stock declares no totals.
        BanknoteStock stock;
        QVERIFY(!qobject_cast<BanknoteStockInterface *>(static_cast<QObject *>(&stock)));
    }
};

QTEST_MAIN(TestCashBox)
#include "tst_cashbox.moc"
