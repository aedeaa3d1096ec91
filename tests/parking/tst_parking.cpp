/*
 * Checks which parking classes can be created by name once they are registered, and which must
 * stay out of the class map. The map belongs to a shared object model, so what one test registers
 * is still there for the next.
 */
#include "parking/parking.h"
#include "registry/objectmodel.h"

#include <QTest>

#include <memory>

// The classes the object table may create by name; the barrier base is not one of them.
class TestParking : public QObject
{
    Q_OBJECT

private slots:
    void registersTheCreatableClasses_data()
    {
        QTest::addColumn<QString>("className");
        QTest::newRow("parking gate") << "ParkingGate";
        QTest::newRow("garage door") << "GarageDoor";
        QTest::newRow("parking access control") << "ParkingAccessControl";
        QTest::newRow("tariff") << "Tariff";
        QTest::newRow("pay desk") << "ParkingPaymentForm";
        QTest::newRow("remote-I/O parking gate") << "PiParkingGate";
        QTest::newRow("controller-fed parking gate") << "EmiParkingGate";
        QTest::newRow("barrier controller") << "Rampa";
        QTest::newRow("two-door interlock") << "TwoDoorLock";
        QTest::newRow("proximity sensor") << "ProximitySensor";
        QTest::newRow("free-places display") << "ParkingDisplay";
        QTest::newRow("bus-station card gate") << "ZelvoGate";
    }
    void registersTheCreatableClasses()
    {
        QFETCH(QString, className);
        // Runs again for every row and in the other tests, so repeated registration has to be
        // harmless.
        Parking::registerObjects();
        const std::unique_ptr<QObject> object(ObjectModel::newObject(className));
        QVERIFY(object);
        // Creating something is not enough: the class name of the new object is compared, which
        // catches a name registered for the wrong class. The pointer owns the object and deletes
        // it after the row.
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    }

    void theBarrierBaseIsNotCreatable()
    {
        Parking::registerObjects();
        // The map is asked directly, so no creation of an unregistered name is attempted.
        QVERIFY(!ObjectModel::instance()->classMap.contains(QStringLiteral("Barrier")));
    }

    void theOlderFormsAndAreasAreNotCreatable()
    {
        Parking::registerObjects();
        QVERIFY(!ObjectModel::instance()->classMap.contains(QStringLiteral("Area")));
        QVERIFY(!ObjectModel::instance()->classMap.contains(QStringLiteral("BaseAccessControl")));
        for (const char *form : { "NaplataFr", "ParkingPayment", "ParkingPOSForm", "LinkCardForm" })
            QVERIFY(!ObjectModel::instance()->classMap.contains(QLatin1String(form)));
    }
};

QTEST_MAIN(TestParking)
#include "tst_parking.moc"
