/*
 * Checks that ParkingPayment returns the record it was given until clear() empties it.
 */
#include "parking/parkingpayment.h"

#include <QSqlField>
#include <QTest>

// The older payment holder: clearing empties its record; the other operations change nothing.
class TestParkingPayment : public QObject
{
    Q_OBJECT

private slots:
    void clearEmptiesTheRecord()
    {
        ParkingPayment payment;
        QVERIFY(payment.record().isEmpty());
        QSqlRecord record;
        record.append(QSqlField(QStringLiteral("id"), QVariant::Int));
        record.setValue(0, 5);
        payment.setRecord(record);
        // The id asked for, 7, differs from the stored 5, so a lookup that replaced the record
        // would show below.
        payment.findRecord(7);
        payment.calculate();
        payment.completeRecord();
        QCOMPARE(payment.record().value(QStringLiteral("id")).toInt(), 5);
        payment.clear();
        QVERIFY(payment.record().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestParkingPayment)
#include "tst_parkingpayment.moc"
