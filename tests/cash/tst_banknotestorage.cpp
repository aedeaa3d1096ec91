/*
 * Checks that adding and removing notes in a BanknoteStorage updates its map and total without
 * emitting valueChanged.
 */
#include "cash/banknotestorage.h"

#include <QSignalSpy>
#include <QTest>

// A map with its total as a property.
class TestBanknoteStorage : public QObject
{
    Q_OBJECT

private slots:
    void addsWithoutSignals()
    {
        QObject parent;
        auto *storage = new BanknoteStorage(&parent);
        QCOMPARE(storage->parent(), &parent);
        QSignalSpy changed(storage, &BanknoteStorage::valueChanged);
        QVERIFY(!storage->contains(Banknote("5 EUR")));
        storage->addRemove(Banknote("5 EUR"), 2);
        // A count of zero still makes an entry, which contains() finds below.
        storage->addRemove(Banknote("0.5 EUR"), 0);
        // Lands on the 5 EUR entry despite the other currency and spelling: 2 - 1 leaves 1, total
        // 5.0.
        storage->addRemove(Banknote("5.00 USD"), -1);
        QVERIFY(storage->contains(Banknote("5 EUR")));
        QVERIFY(storage->contains(Banknote("0.50 EUR")));
        QCOMPARE(storage->map().find(Banknote("5 EUR")).value(), 1);
        QCOMPARE(storage->value(), 5.0);
        QCOMPARE(storage->property("value").toDouble(), 5.0);
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_MAIN(TestBanknoteStorage)
#include "tst_banknotestorage.moc"
