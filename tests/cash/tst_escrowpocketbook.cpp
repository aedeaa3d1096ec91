/*
 * Checks how EscrowPocketBook ties magazine entries to coins and stocks, how it holds a place for
 * a coin on its way in, and which coin lists leave the counts alone. Each test row builds a fresh
 * Sorter, whose stocks are registered in the ObjectModel and reach the book and the sorter by
 * path. A function ending in _data supplies the rows for its namesake.
 */
#include "cash/banknotestock.h"
#include "cash/escrowpocketbook.h"
#include "cash/escrowsorter.h"
#include "logcapture.h"
#include "registry/objectmodel.h"

#include <QTest>

// Test columns carry the map as a meta type; the macro must stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(EscrowPocketBook::PocketMap)

namespace {

// The counter runs on across fixtures, so paths never repeat: the first fixture files
// /pocket-book-1/chute1, then /pocket-book-2/chute3.
QString filedAt(QObject *object, const QString &name)
{
    static int counter = 0;
    const QString path = QStringLiteral("/pocket-book-%1/%2").arg(++counter).arg(name);
    ObjectModel::instance()->registerObject(path, object);
    return path;
}

// A sorter with two chutes of 0.5 EUR (1 with 10 places, 3 with 4), a supplier stock and, when asked, a cash box;
// the stocks stay in memory.
struct Sorter
{
    explicit Sorter(bool withCashBox = true)
    {
        sorter.setObjectName(QStringLiteral("sorter"));
        // This must run before the chutes get their own capacities of 10 and 4, or it would
        // overwrite them.
        for (BanknoteStock *stock : { &chute1, &chute3, &cashBox, &supplier })
            stock->setCapacity(100);
        chute1.setObjectName(QStringLiteral("chute1"));
        chute1.setBanknote(QStringLiteral("0.5 EUR"));
        chute1.setCapacity(10);
        chute3.setObjectName(QStringLiteral("chute3"));
        chute3.setBanknote(QStringLiteral("0.5 EUR"));
        chute3.setCapacity(4);
        cashBox.setObjectName(QStringLiteral("Kasa"));
        supplier.setObjectName(QStringLiteral("Dobavljac"));
        book.setChute(1, filedAt(&chute1, QStringLiteral("chute1")));
        book.setChute(3, filedAt(&chute3, QStringLiteral("chute3")));
        sorter.setSupplierStock(filedAt(&supplier, QStringLiteral("supplier")));
        if (withCashBox)
            sorter.setCashBoxStock(filedAt(&cashBox, QStringLiteral("cashbox")));
    }
    // Data rows refer to stocks by object name; a name that matches none gives null.
    BanknoteStock *named(const QString &name)
    {
        for (BanknoteStock *stock : { &chute1, &chute3, &cashBox, &supplier }) {
            if (stock->objectName() == name)
                return stock;
        }
        return nullptr;
    }
    // Members are destroyed in reverse order, so the stocks outlive the sorter and the book, and
    // the sorter exists before the book is built on it.
    BanknoteStock chute1;
    BanknoteStock chute3;
    BanknoteStock cashBox;
    BanknoteStock supplier;
    EscrowSorter sorter;
    EscrowPocketBook book { sorter };
};

} // namespace

class TestEscrowPocketBook : public QObject
{
    Q_OBJECT

private slots:
    // What a magazine entry stands for, by its destination byte.
    void entries_data()
    {
        QTest::addColumn<int>("pocket");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("cashBox");
        QTest::addColumn<QString>("coin");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("critical");
        QTest::newRow("chute, selected") << 1 << 2 << true << "0.5 EUR"
                                         << "chute1" << QString();
        QTest::newRow("chute, mode 0") << 3 << 0 << true << "0.5 EUR"
                                       << "chute3" << QString();
        QTest::newRow("chute without a stock")
            << 4 << 2 << true << "0 EUR" << QString() << "sorter Pocket stock not found pocket 4, mode 2";
        QTest::newRow("cash box, no acceptor") << 5 << 3 << true << "0 EUR"
                                               << "Kasa" << QString();
        QTest::newRow("cash box not set")
            << 5 << 3 << false << "0 EUR" << QString() << "sorter Pocket stock not found pocket 5, mode 3";
        // Pocket 1 has a chute, yet the supplier stock is expected: in mode 4 the mode decides,
        // not the pocket.
        QTest::newRow("reject") << 1 << 4 << true << "0 EUR"
                                << "Dobavljac"
                                << "sorter Mode not supported 4";
    }
    void entries()
    {
        QFETCH(int, pocket);
        QFETCH(int, mode);
        QFETCH(bool, cashBox);
        QFETCH(QString, coin);
        QFETCH(QString, stock);
        QFETCH(QString, critical);
        Sorter s(cashBox);
        LogCapture log;
        QCOMPARE(s.book.pocketCoin(uchar(pocket), uchar(mode)).banknote(), coin);
        QCOMPARE(s.book.pocketStock(uchar(pocket), uchar(mode)), stock.isEmpty() ? nullptr : s.named(stock));
        // Checked both ways: a row with a text needs that critical message, a row without one
        // needs contains() to return false.
        QCOMPARE(log.contains(critical, QtCriticalMsg), !critical.isEmpty());
    }

    // The place a coin holds on its way into the magazine: taken once per coin, given back when it never gets in,
    // kept when it does.
    void injectPlace_data()
    {
        QTest::addColumn<QString>("coin");
        QTest::addColumn<bool>("cashBox");
        QTest::addColumn<int>("chute");
        QTest::addColumn<QString>("place");
        // Both chutes take 0.5 EUR and start empty, so the 10 free places of chute 1 win over the
        // 4 of chute 3.
        QTest::newRow("most space") << "0.5 EUR" << true << 1 << "chute1";
        QTest::newRow("no chute for the coin") << "2 EUR" << true << 0 << "Kasa";
        QTest::newRow("no chute, no cash box") << "2 EUR" << false << 0 << QString();
    }
    void injectPlace()
    {
        QFETCH(QString, coin);
        QFETCH(bool, cashBox);
        QFETCH(int, chute);
        QFETCH(QString, place);
        Sorter s(cashBox);
        BanknoteStock *stock = place.isEmpty() ? nullptr : s.named(place);
        // A result of 0 covers both a place in the cash box and a failure; reservedSpace() and
        // lastError() tell them apart below.
        QCOMPARE(int(s.book.reserveInjectPlace(Banknote(coin))), chute);
        // The retry of the same coin.
        QCOMPARE(int(s.book.reserveInjectPlace(Banknote(coin))), chute);
        if (!stock) {
            QCOMPARE(s.sorter.lastError(), QStringLiteral("unable to reserve space, cashBoxStock not set"));
            return;
        }
        // Two calls were made, so a count of 1 shows that the retry took no second place.
        QCOMPARE(stock->reservedSpace(), 1);
        s.book.releaseInjectPlace();
        QCOMPARE(stock->reservedSpace(), 0);
        // With nothing held, another release must not push the count below 0.
        s.book.releaseInjectPlace();
        QCOMPARE(stock->reservedSpace(), 0);

        // The count goes from 0 to 1, and injected() ends the book's hold on the place, so the
        // release that follows leaves it at 1.
        s.book.reserveInjectPlace(Banknote(coin));
        s.book.injected();
        s.book.releaseInjectPlace();
        QCOMPARE(stock->reservedSpace(), 1);
    }

    // Coin lists that agree with the books move nothing: the first one after start, and one that only renumbers
    // the positions.
    void listsThatMoveNothing_data()
    {
        using Map = EscrowPocketBook::PocketMap;
        using Entry = EscrowPocketBook::Entry;
        QTest::addColumn<Map>("stored");
        QTest::addColumn<Map>("list");
        QTest::addColumn<int>("coins");
        QTest::newRow("first list") << Map() << Map { { 2, Entry(1, 2) }, { 1, Entry(3, 2) } } << 2;
        // The entry at position 3 moves to 1 and the other stays at 2; the entries themselves are
        // the same.
        QTest::newRow("renumbered") << Map { { 3, Entry(1, 2) }, { 2, Entry(3, 2) } }
                                    << Map { { 2, Entry(3, 2) }, { 1, Entry(1, 2) } } << 2;
        QTest::newRow("empty") << Map() << Map() << 0;
    }
    void listsThatMoveNothing()
    {
        QFETCH(EscrowPocketBook::PocketMap, stored);
        QFETCH(EscrowPocketBook::PocketMap, list);
        QFETCH(int, coins);
        Sorter s;
        s.sorter.escrow()->addBanknote(Banknote("0.5 EUR"), coins);
        // An empty stored map is skipped, so that the list under test is the first one the book
        // sees.
        if (!stored.isEmpty())
            s.book.update(stored);
        // Set after the stored list went in, so that the cleared value checked below comes from
        // the second update.
        s.sorter.setEjectType(QStringLiteral("FLS"));
        LogCapture log;
        s.book.update(list);
        QVERIFY(s.book.taken());
        QCOMPARE(s.book.pocketMap(), list);
        QCOMPARE(s.sorter.ejectType(), QString());
        QCOMPARE(s.sorter.escrow()->count(Banknote("0.5 EUR")), coins);
        QCOMPARE(s.chute1.count(Banknote("0.5 EUR")) + s.chute3.count(Banknote("0.5 EUR")), 0);
        // The texts say that the banknote maps do not match and that there are too few
        // reservations; neither may be logged for a list that agrees.
        QVERIFY(!log.contains(QStringLiteral("Mape novcanica se ne poklapaju")));
        QVERIFY(!log.contains(QStringLiteral("broj rezervacija nije dovoljan ")));
    }
};

// The class with Q_OBJECT lives in a source file, so its moc output has to be included here.
QTEST_MAIN(TestEscrowPocketBook)
#include "tst_escrowpocketbook.moc"
