/*
 * Checks a sorted map from text keys to QVariant values whose copies share their data until one of
 * them changes. The tests fill a map, read it back by position through items() and compare the
 * "key=value" list, so order, keys and values are checked together. Lookup, removal, independence
 * of copies and the comparison operators each have a test of their own, and no state passes
 * between them.
 */
#include "database/fieldmap.h"

#include <QTest>

#include <algorithm>

namespace {

// The map as "key=value" items in its order.
QStringList items(const FieldMap &map)
{
    QStringList list;
    for (int at = 0; at < map.size(); ++at)
        list.append(map.keyAt(at) + QLatin1Char('=') + map.valueAt(at).toString());
    return list;
}

} // namespace

class TestFieldMap : public QObject
{
    Q_OBJECT

private slots:
    void insertKeepsKeyOrder_data()
    {
        // Each key is inserted with itself as its value, so an expected item such as "b=b" shows
        // that the value moved together with its key when a later insert shifted it.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ascending") << QStringList { "a", "b", "c" } << QStringList { "a=a", "b=b", "c=c" };
        QTest::newRow("descending") << QStringList { "c", "b", "a" } << QStringList { "a=a", "b=b", "c=c" };
        QTest::newRow("into the middle") << QStringList { "a", "d", "b" } << QStringList { "a=a", "b=b", "d=d" };
        // A key given again takes its new value, in the place it had.
        QTest::newRow("key again") << QStringList { "b", "a", "b" } << QStringList { "a=a", "b=b" };
        // An empty key is an ordinary key that sorts before the others; with its empty value it
        // reads as a lone "=".
        QTest::newRow("empty key first") << QStringList { "x", "" } << QStringList { "=", "x=x" };
        // A long list is searched otherwise than a short one.
        QStringList many;
        QStringList sorted;
        // 17 and 40 share no factor, so (i * 17) % 40 visits each number from 0 to 39 once, out of
        // order: 0, 17, 34, 11 and so on. The two-digit padding makes text order equal number
        // order, since "k02" sorts before "k10" while "k2" would not.
        for (int i = 0; i < 40; ++i)
            many.append(QStringLiteral("k%1").arg((i * 17) % 40, 2, 10, QLatin1Char('0')));
        for (const QString &key : qAsConst(many))
            sorted.append(key + QLatin1Char('=') + key);
        std::sort(sorted.begin(), sorted.end());
        QTest::newRow("many keys") << many << sorted;
    }
    void insertKeepsKeyOrder()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, expected);
        FieldMap map;
        for (const QString &key : keys)
            map.insert(key, key);
        QCOMPARE(items(map), expected);
        for (const QString &key : keys) {
            QVERIFY(map.contains(key));
            QCOMPARE(map.value(key).toString(), key);
        }
        // Both absent keys lie at the edges of a search: "zz" sorts after every key used in the
        // rows, and "0" sorts before all of them but the empty one. The default 7 comes back
        // because "zz" is missing.
        QVERIFY(!map.contains(QStringLiteral("zz")));
        QVERIFY(!map.find(QStringLiteral("0")));
        QCOMPARE(map.value(QStringLiteral("zz"), 7).toInt(), 7);
    }

    void removeTakesOnlyItsKey()
    {
        FieldMap map;
        map.insert(QStringLiteral("a"), 1);
        map.insert(QStringLiteral("b"), 2);
        map.insert(QStringLiteral("c"), 3);
        const FieldMap copy = map;
        // A key that is not there leaves the blocks shared with the copy.
        QVERIFY(!map.remove(QStringLiteral("x")));
        // Removal reports whether the key was there, and a failed one must not detach the map. The
        // removal of "b" below does change it, while the copy still holds three items.
        QVERIFY(map.isSharedWith(copy));
        QVERIFY(map.remove(QStringLiteral("b")));
        QCOMPARE(items(map), (QStringList { "a=1", "c=3" }));
        QCOMPARE(items(copy), (QStringList { "a=1", "b=2", "c=3" }));
        map.clear();
        QVERIFY(map.isEmpty());
        QCOMPARE(map.keys(), QStringList());
    }

    void changeOfACopyLeavesTheOriginal()
    {
        const QVector<QString> keys { QStringLiteral("id"), QStringLiteral("name") };
        FieldMap original(keys, { 1, QStringLiteral("Hljeb") });
        FieldMap copy = original;
        // The value is changed before the insert because positions move: "name" is at 1 now and at
        // 2 once "code" stands at 0. Position 0 is right for "code", which sorts before "id".
        copy.setValueAt(1, QStringLiteral("Mlijeko"));
        copy.insertAt(0, QStringLiteral("code"), QStringLiteral("7"));
        QCOMPARE(items(original), (QStringList { "id=1", "name=Hljeb" }));
        QCOMPARE(items(copy), (QStringList { "code=7", "id=1", "name=Mlijeko" }));
    }

    void comparesKeysAndValues_data()
    {
        QTest::addColumn<QStringList>("leftKeys");
        QTest::addColumn<QVariantList>("leftValues");
        QTest::addColumn<QStringList>("rightKeys");
        QTest::addColumn<QVariantList>("rightValues");
        QTest::addColumn<bool>("sameKeys");
        QTest::addColumn<bool>("equal");
        QTest::newRow("equal") << QStringList { "a", "b" } << QVariantList { 1, 2 } << QStringList { "a", "b" }
                               << QVariantList { 1, 2 } << true << true;
        QTest::newRow("other value") << QStringList { "a", "b" } << QVariantList { 1, 2 } << QStringList { "a", "b" }
                                     << QVariantList { 1, 3 } << true << false;
        QTest::newRow("other key") << QStringList { "a", "b" } << QVariantList { 1, 2 } << QStringList { "a", "c" }
                                   << QVariantList { 1, 2 } << false << false;
        // A missing key is not the same as a key whose value was never set, so the extra "b" makes
        // both the keys and the maps differ.
        QTest::newRow("one key more") << QStringList { "a" } << QVariantList { 1 } << QStringList { "a", "b" }
                                      << QVariantList { 1, QVariant() } << false << false;
        // NULL is not an empty text.
        QTest::newRow("null and empty") << QStringList { "a" } << QVariantList { QVariant() } << QStringList { "a" }
                                        << QVariantList { QString() } << true << false;
        QTest::newRow("both empty") << QStringList() << QVariantList() << QStringList() << QVariantList() << true
                                    << true;
    }
    void comparesKeysAndValues()
    {
        QFETCH(QStringList, leftKeys);
        QFETCH(QVariantList, leftValues);
        QFETCH(QStringList, rightKeys);
        QFETCH(QVariantList, rightValues);
        QFETCH(bool, sameKeys);
        QFETCH(bool, equal);
        FieldMap left;
        for (int i = 0; i < leftKeys.size(); ++i)
            left.insert(leftKeys.at(i), leftValues.at(i));
        FieldMap right;
        for (int i = 0; i < rightKeys.size(); ++i)
            right.insert(rightKeys.at(i), rightValues.at(i));
        QCOMPARE(left.sameKeys(right), sameKeys);
        QCOMPARE(left == right, equal);
        QCOMPARE(right == left, equal);
        QCOMPARE(left != right, !equal);
    }
};

QTEST_APPLESS_MAIN(TestFieldMap)
#include "tst_fieldmap.moc"
