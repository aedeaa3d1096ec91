/*
 * Checks the map that holds a piece count per denomination. The tests describe maps as lists of
 * text and count; mapOf turns such a list into a map through addBanknote and countsOf turns a map
 * back, so the expected entries show both the order and the text of the surviving keys. Keys are
 * told apart by cents alone, counts may be zero or negative, and an entry with count zero exists
 * but weighs nothing in totals and equality.
 */
#include "cash/banknotemap.h"
#include "logcapture.h"

#include <QTest>

namespace {

using Counts = QList<QPair<QString, int>>;

// The order of the list matters: of two texts with the same cents, the first becomes the key and
// the second only adds its count.
BanknoteMap mapOf(const Counts &counts)
{
    BanknoteMap map;
    for (const auto &entry : counts)
        map.addBanknote(Banknote(entry.first), entry.second);
    return map;
}

// Walks the map in key order, so the list comes out by rising cents whatever order the pieces were
// added in.
Counts countsOf(const BanknoteMap &map)
{
    Counts counts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        counts.append(qMakePair(it.key().banknote(), it.value()));
    return counts;
}

} // namespace

// QtTest needs the list type known to the meta type system for its columns; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Counts)

// Counts per denomination: keys by cents, totals, merge, clear, equality and the dump.
class TestBanknoteMap : public QObject
{
    Q_OBJECT

private slots:
    // Negative counts reduce both totals: 3 + 0 - 2 = 1 piece and 6 - 0.4 = 5.6 EUR. The dump
    // leaves out zero counts.
    void totals_data()
    {
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<int>("occupied");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("dump");
        QTest::newRow("mixed signs") << Counts { { "2 EUR", 3 }, { "1 EUR", 0 }, { "0.2 EUR", -2 } } << 1 << 5.6
                                     << "\"BanknoteMap dump - 3x2 EUR; -2x0.2 EUR;\"";
        // The dump runs from the largest denomination down, the reverse of the map's own order.
        QTest::newRow("largest first") << Counts { { "0.5 EUR", 3 }, { "5 EUR", 2 }, { "1 EUR", 0 } } << 5 << 11.5
                                       << "\"BanknoteMap dump - 2x5 EUR; 3x0.5 EUR;\"";
        // One piece too many and one too few cancel to 0 pieces, yet the value is 10 - 5 = 5 EUR,
        // so a count of 0 does not mean a value of 0.
        QTest::newRow("cancelling") << Counts { { "5 EUR", -1 }, { "10 EUR", 1 } } << 0 << 5.0
                                    << "\"BanknoteMap dump - 1x10 EUR; -1x5 EUR;\"";
        QTest::newRow("empty") << Counts() << 0 << 0.0 << "\"BanknoteMap dump -\"";
        QTest::newRow("all zero") << Counts { { "1 EUR", 0 } } << 0 << 0.0 << "\"BanknoteMap dump -\"";
    }
    void totals()
    {
        QFETCH(Counts, counts);
        QFETCH(int, occupied);
        QFETCH(double, value);
        QFETCH(QString, dump);
        const BanknoteMap map = mapOf(counts);
        QCOMPARE(map.occupied(), occupied);
        // The value is a sum of binary fractions, so it is compared within a small tolerance.
        QVERIFY2(qAbs(map.value() - value) < 1e-9, qPrintable(QString::number(map.value())));
        LogCapture log;
        map.dump();
        QCOMPARE(log.messages().size(), 1);
        QCOMPARE(log.messages().first().first, QtDebugMsg);
        QCOMPARE(log.messages().first().second, dump);
    }

    void sameCentsShareOneEntry_data()
    {
        QTest::addColumn<Counts>("added");
        QTest::addColumn<Counts>("entries");
        QTest::newRow("trailing zero") << Counts { { "1.5 EUR", 1 }, { "1.50 EUR", 2 } } << Counts { { "1.5 EUR", 3 } };
        // The currency plays no part in the key: the EUR piece is counted under "1 USD", which
        // came first, making 2 + 1 = 3.
        QTest::newRow("currency") << Counts { { "1 USD", 2 }, { "1 EUR", 1 } } << Counts { { "1 USD", 3 } };
        // Adding zero pieces still makes the entry, which is how a denomination becomes known
        // before it holds any.
        QTest::newRow("zero count creates") << Counts { { "2 EUR", 0 } } << Counts { { "2 EUR", 0 } };
        QTest::newRow("ordered by cents") << Counts { { "10 EUR", 1 }, { "0.05 EUR", 1 }, { "2 EUR", 1 } }
                                          << Counts { { "0.05 EUR", 1 }, { "2 EUR", 1 }, { "10 EUR", 1 } };
    }
    void sameCentsShareOneEntry()
    {
        QFETCH(Counts, added);
        QFETCH(Counts, entries);
        QCOMPARE(countsOf(mapOf(added)), entries);
        QVERIFY(!(Banknote("1.5 EUR") == Banknote("1.50 EUR")));
    }

    // Merging adds count to count by cents and also takes over entries whose count is zero.
    void merges_data()
    {
        QTest::addColumn<Counts>("into");
        QTest::addColumn<Counts>("other");
        QTest::addColumn<Counts>("entries");
        QTest::newRow("adds and keeps zero") << Counts { { "5 EUR", 1 }, { "10 EUR", 0 } } << Counts { { "5 EUR", 2 } }
                                             << Counts { { "5 EUR", 3 }, { "10 EUR", 0 } };
        QTest::newRow("zero entry created") << Counts() << Counts { { "1 EUR", 0 } } << Counts { { "1 EUR", 0 } };
        // 0.50 USD and 0.5 EUR are both 50 cents, so the count goes to 1 + 1 = 2 under the key the
        // receiving map already had.
        QTest::newRow("own key kept") << Counts { { "0.5 EUR", 1 } } << Counts { { "0.50 USD", 1 }, { "2 EUR", -1 } }
                                      << Counts { { "0.5 EUR", 2 }, { "2 EUR", -1 } };
    }
    void merges()
    {
        QFETCH(Counts, into);
        QFETCH(Counts, other);
        QFETCH(Counts, entries);
        BanknoteMap map = mapOf(into);
        map.merge(mapOf(other));
        QCOMPARE(countsOf(map), entries);
    }

    // The counts go to zero but the entries stay, so code that walks the map after a clear still
    // meets each denomination it held.
    void clearKeepsTheDenominations()
    {
        BanknoteMap map = mapOf({ { "5 EUR", 2 }, { "0.2 EUR", -1 } });
        map.clear();
        QCOMPARE(countsOf(map), (Counts { { "0.2 EUR", 0 }, { "5 EUR", 0 } }));
        QCOMPARE(map.value(), 0.0);
        // A zero count equals a missing entry, so the cleared map with two entries equals an empty
        // one.
        QVERIFY(map == BanknoteMap());
    }

    void equality_data()
    {
        QTest::addColumn<Counts>("a");
        QTest::addColumn<Counts>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("missing counts as zero") << Counts { { "1 EUR", 0 } } << Counts() << true;
        QTest::newRow("same counts") << Counts { { "1 EUR", 2 }, { "2 EUR", 1 } }
                                     << Counts { { "2 EUR", 1 }, { "1 EUR", 2 } } << true;
        QTest::newRow("other count") << Counts { { "1 EUR", 2 } } << Counts { { "1 EUR", 1 } } << false;
        QTest::newRow("extra key in b") << Counts { { "1 EUR", 2 } } << Counts { { "1 EUR", 2 }, { "5 EUR", 1 } }
                                        << false;
    }
    void equality()
    {
        QFETCH(Counts, a);
        QFETCH(Counts, b);
        QFETCH(bool, equal);
        // Compared both ways round, since a key present on one side only must be noticed from
        // either side.
        QCOMPARE(mapOf(a) == mapOf(b), equal);
        QCOMPARE(mapOf(b) == mapOf(a), equal);
        QCOMPARE(mapOf(a) != mapOf(b), !equal);
    }
};

QTEST_MAIN(TestBanknoteMap)
#include "tst_banknotemap.moc"
