/*
 * Checks how a CashStockBook finds stocks through the ObjectModel registry and what it writes into
 * them. take() resolves a path at once and gives the stock the role and active flag of its place,
 * while the lost stock is resolved when it is asked for. Stocks are therefore registered before
 * take(), but may be registered after setLostPath(). The registry is shared by the whole process,
 * so the paths are made unique.
 */
#include "cash/banknotestock.h"
#include "cash/cashstockbook.h"
#include "registry/objectmodel.h"

#include <QTest>

#include <memory>

namespace {

QString uniquePath(const QString &name)
{
    static int counter = 0;
    return QStringLiteral("/stock-book-%1/%2").arg(++counter).arg(name);
}

// Registers the stock by raw pointer while the caller owns it, so the caller must keep the result
// as long as the path is in use.
std::unique_ptr<BanknoteStock> filedStock(QString *path)
{
    auto stock = std::make_unique<BanknoteStock>();
    stock->setObjectName(QStringLiteral("Stock"));
    *path = uniquePath(QStringLiteral("stock"));
    ObjectModel::instance()->registerObject(*path, stock.get());
    return stock;
}

} // namespace

// Lets the enum travel through the test data table, from addColumn to QFETCH.
Q_DECLARE_METATYPE(CashStockBook::Place)

// The stocks a recycler is given by path: their roles, their part in change and payout, and the lost stock.
class TestCashStockBook : public QObject
{
    Q_OBJECT

private slots:
    void takesTheStockIntoItsPlace_data()
    {
        QTest::addColumn<CashStockBook::Place>("place");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("active");
        QTest::newRow("escrow") << CashStockBook::Escrow << 2 << false;
        QTest::newRow("cash box") << CashStockBook::CashBox << 1 << false;
        QTest::newRow("recycling") << CashStockBook::Recycling << 4 << false;
        QTest::newRow("customer") << CashStockBook::Customer << 0 << true;
        QTest::newRow("supplier") << CashStockBook::Supplier << 0 << true;
    }
    void takesTheStockIntoItsPlace()
    {
        QFETCH(CashStockBook::Place, place);
        QFETCH(int, role);
        QFETCH(bool, active);
        CashStockBook book;
        QString path;
        const auto stock = filedStock(&path);
        // Role 7 belongs to no row, and the flag starts as the opposite of the expected one, so
        // both checks below can pass only if take() wrote the values.
        stock->role = 7;
        stock->setActive(!active);
        QCOMPARE(book.take(place, path), stock.get());
        QCOMPARE(book.path(place), path);
        QCOMPARE(stock->role, role);
        QCOMPARE(stock->active(), active);

        // The same path again, a path without a stock and one with another kind of object change nothing.
        stock->role = 7;
        // Null here means nothing was taken, and the role still at 7 shows that the place was not
        // applied a second time.
        QCOMPARE(book.take(place, path), nullptr);
        QCOMPARE(stock->role, 7);
        QCOMPARE(book.take(place, uniquePath(QStringLiteral("missing"))), nullptr);
        QObject other;
        const QString otherPath = uniquePath(QStringLiteral("other"));
        ObjectModel::instance()->registerObject(otherPath, &other);
        QCOMPARE(book.take(place, otherPath), nullptr);
        QCOMPARE(book.path(place), path);
        // Relies on Escrow and Supplier being the first and last values of the enum, with no gaps
        // between them.
        for (int each = CashStockBook::Escrow; each <= CashStockBook::Supplier; ++each) {
            if (each != place)
                QCOMPARE(book.path(CashStockBook::Place(each)), QString());
        }
    }

    // The lost stock may be filed after its path is set; it keeps its own role and active flag.
    void lostStockIsLookedUpWhenNeeded()
    {
        CashStockBook book;
        const QString path = uniquePath(QStringLiteral("lost"));
        QVERIFY(book.setLostPath(path));
        // The result tells whether the path changed, so a repeat gives false.
        QVERIFY(!book.setLostPath(path));
        // The path is known but nothing is registered under it yet; the same call finds the stock
        // once it is.
        QCOMPARE(book.lost(), nullptr);
        BanknoteStock lost;
        lost.role = 2;
        ObjectModel::instance()->registerObject(path, &lost);
        QCOMPARE(book.lost(), &lost);
        QCOMPARE(lost.role, 2);
        QVERIFY(!lost.active());
        QVERIFY(book.setLostPath(QString()));
        QCOMPARE(book.lost(), nullptr);
        QCOMPARE(book.lostPath(), QString());
    }
};

QTEST_MAIN(TestCashStockBook)
#include "tst_cashstockbook.moc"
