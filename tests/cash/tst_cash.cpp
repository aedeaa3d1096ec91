/*
 * Registers the cash classes and has the object table build each listed one from its name, then
 * checks that two base classes are missing from the table. Both tests call Cash::registerObjects
 * first, so neither relies on the other having run.
 */
#include "cash/cash.h"
#include "cash/cashbox.h"
#include "cash/multirecycler.h"
#include "registry/objectmodel.h"

#include <QTest>

#include <memory>

// The classes the object table may create by name.
class TestCash : public QObject
{
    Q_OBJECT

private slots:
    void registersTheCreatableClasses_data()
    {
        QTest::addColumn<QString>("className");
        QTest::newRow("cash point") << "MultiRecycler";
        QTest::newRow("cash box") << "CashBox";
        QTest::newRow("operator form") << "CashRecyclerForm";
        QTest::newRow("stock") << "BanknoteStock";
        QTest::newRow("ccTalk bus") << "CCTalk";
        QTest::newRow("ccTalk recycler") << "CCTalkRecycler";
        QTest::newRow("coin acceptor") << "CoinAcceptor";
        QTest::newRow("coin hopper") << "Hopper";
        QTest::newRow("coin escrow sorter") << "EscrowSorter";
    }
    void registersTheCreatableClasses()
    {
        QFETCH(QString, className);
        // Runs again for every data row, so the test also repeats the registration within one
        // process.
        Cash::registerObjects();
        const std::unique_ptr<QObject> object(ObjectModel::newObject(className));
        QVERIFY(object);
        // The name is read from the instance's own meta-object, so a name registered for the wrong
        // class fails here although an object was made.
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    }

    void theBaseRecyclerIsNotCreatable()
    {
        Cash::registerObjects();
        QVERIFY(!ObjectModel::instance()->classMap.contains(QStringLiteral("CashRecycler")));
        QVERIFY(!ObjectModel::instance()->classMap.contains(QStringLiteral("CCTalkDevice")));
    }
};

QTEST_MAIN(TestCash)
#include "tst_cash.moc"
