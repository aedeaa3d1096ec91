/*
 * Checks how FieldLayouts merges field maps and lets maps of the same names share storage.
 * shared() returns one stored list for equal lists of names, nulls() builds a map of NULLs on such
 * a layout, and isSharedNulls() tells whether a map still has those untouched values. knownOrder()
 * matches a JSON object's members against layouts seen before. Sharing is judged by storage and
 * not by equal content, so the tests also build equal copies by hand.
 */
#include "database/fieldlayouts.h"

#include <QJsonObject>
#include <QTest>

namespace {

// A map of "key=value" items given in key order.
FieldMap mapOf(const QStringList &pairs)
{
    // An item is cut at its first "=": "a=1" becomes key a with the text "1", and a further "="
    // would stay in the value.
    FieldMap map;
    for (const QString &pair : pairs)
        map.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return map;
}

} // namespace

class TestFieldLayouts : public QObject
{
    Q_OBJECT

private slots:
    void merged_data()
    {
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("over");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("both empty") << QStringList() << QStringList() << QStringList();
        QTest::newRow("base only") << QStringList { "a=1", "b=2" } << QStringList() << QStringList { "a=1", "b=2" };
        QTest::newRow("over only") << QStringList() << QStringList { "a=1" } << QStringList { "a=1" };
        // Keys from both sides alternate here, so the result is right just when the merge keeps
        // key order instead of appending one map to the other.
        QTest::newRow("disjoint, interleaved") << QStringList { "a=1", "c=3" } << QStringList { "b=2", "d=4" }
                                               << QStringList { "a=1", "b=2", "c=3", "d=4" };
        // A shared key appears once in the result, with the value 20 from over.
        QTest::newRow("shared key takes over's value")
            << QStringList { "a=1", "b=2", "c=3" } << QStringList { "b=20" } << QStringList { "a=1", "b=20", "c=3" };
        QTest::newRow("same keys") << QStringList { "a=1", "b=2" } << QStringList { "a=10", "b=20" }
                                   << QStringList { "a=10", "b=20" };
        // What is left of over after base has run out must still be added.
        QTest::newRow("over past the end")
            << QStringList { "a=1" } << QStringList { "z=26" } << QStringList { "a=1", "z=26" };
    }
    void merged()
    {
        QFETCH(QStringList, base);
        QFETCH(QStringList, over);
        QFETCH(QStringList, expected);
        const FieldMap merged = FieldLayouts::merged(mapOf(base), mapOf(over));
        // The names are compared first because QCOMPARE reports how the lists differ; the check
        // below covers the values as well.
        QCOMPARE(merged.keys(), mapOf(expected).keys());
        QVERIFY(merged == mapOf(expected));
    }

    void sharesNamesOfOneLayout()
    {
        const QVector<QString> first { QStringLiteral("id"), QStringLiteral("name") };
        const QVector<QString> second { QStringLiteral("id"), QStringLiteral("name") };
        // The lists are equal but have separate storage, so any sharing seen next comes from
        // shared().
        QVERIFY(!first.isSharedWith(second));
        QVERIFY(FieldLayouts::shared(first).isSharedWith(FieldLayouts::shared(second)));
        QVERIFY(FieldLayouts::shared(QVector<QString>()).isEmpty());
    }

    void sharedNulls_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("shared");
        QTest::newRow("fresh") << QStringList { "id", "name" } << false << true;
        // Writing one value gives the map its own values, and it stops counting as the shared
        // NULLs.
        QTest::newRow("a value written") << QStringList { "id", "name" } << true << false;
        // An empty map is not reported as shared, although it has no value that differs.
        QTest::newRow("no fields") << QStringList() << false << false;
    }
    void sharedNulls()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, written);
        QFETCH(bool, shared);
        FieldMap values = FieldLayouts::nulls(keys.toVector());
        QCOMPARE(values.size(), keys.size());
        for (int at = 0; at < values.size(); ++at)
            QVERIFY(values.valueAt(at).isNull());
        if (written)
            values.setValueAt(0, 7);
        QCOMPARE(FieldLayouts::isSharedNulls(values), shared);
        // Values of the same names made by hand are no layout's NULLs.
        QVERIFY(!FieldLayouts::isSharedNulls(FieldMap(keys.toVector(), QVector<QVariant>(keys.size()))));
    }

    // A layout matches when its names are exactly those of the object. One more, one less or a
    // different one gives an empty list, which stands for "no known layout".
    void knownOrder_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the known layout")
            << QStringList { "code", "id", "price" } << QStringList { "code", "id", "price" };
        QTest::newRow("one member more") << QStringList { "code", "id", "name", "price" } << QStringList();
        QTest::newRow("one member less") << QStringList { "code", "id" } << QStringList();
        QTest::newRow("another member") << QStringList { "code", "id", "qty" } << QStringList();
    }
    void knownOrder()
    {
        QFETCH(QStringList, members);
        QFETCH(QStringList, expected);
        // Layouts become known by passing through shared(), so this must come before knownOrder().
        // Doing it again for a later row adds nothing new.
        FieldLayouts::shared({ QStringLiteral("code"), QStringLiteral("id"), QStringLiteral("price") });
        QJsonObject object;
        // The values do not matter, as the match is made on the member names.
        for (const QString &member : qAsConst(members))
            object.insert(member, 1);
        QCOMPARE(QStringList(FieldLayouts::knownOrder(object).toList()), expected);
    }
};

QTEST_APPLESS_MAIN(TestFieldLayouts)
#include "tst_fieldlayouts.moc"
