#include "core/observable.h"

#include <QTest>

// The holders of a shared object: kept, counted and let go in any order, the last one deleting it.
class TestObservable : public QObject
{
    Q_OBJECT

private slots:
    // Steps of "+k" (register) and "-k" (unregister) for keys a..e; then the holders left.
    void holdersInAnyOrder_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("held");

        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("one") << "+a"
                             << "a";
        QTest::newRow("twice the same") << "+a +a"
                                        << "a";
        QTest::newRow("first of two let go") << "+a +b -a"
                                             << "b";
        QTest::newRow("second of two let go") << "+a +b -b"
                                              << "a";
        QTest::newRow("first of five let go") << "+a +b +c +d +e -a"
                                              << "bcde";
        QTest::newRow("second of four let go") << "+a +b +c +d -b"
                                               << "acd";
        QTest::newRow("a later one let go") << "+a +b +c +d -c"
                                            << "abd";
        QTest::newRow("all let go in turn") << "+a +b +c -a -b -c"
                                            << "";
        QTest::newRow("let go and held again") << "+a +b +c -a -b +a +d"
                                               << "acd";
        QTest::newRow("unknown let go") << "+a +b +c -e"
                                        << "abc";
        QTest::newRow("let go twice") << "+a +b +c -b -b"
                                      << "ac";
    }
    void holdersInAnyOrder()
    {
        QFETCH(QString, steps);
        QFETCH(QString, held);

        int keys[5] = {};
        const auto key = [&keys](QChar name) { return static_cast<void *>(&keys[name.unicode() - 'a']); };
        Observable object;
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step.at(0) == QLatin1Char('+'))
                object.registerObserver(key(step.at(1)));
            else
                object.unregisterObserver(key(step.at(1)));
        }
        QCOMPARE(object.observerCount(), held.size());
        for (const QChar name : QStringLiteral("abcde"))
            QCOMPARE(object.isObserver(key(name)), held.contains(name));
        // A copy has the same holders.
        const Observable copy(object);
        QCOMPARE(copy.observerCount(), held.size());
        for (const QChar name : held)
            QVERIFY(copy.isObserver(key(name)));
    }

    void lastHolderDeletes()
    {
        struct Counted : Observable
        {
            explicit Counted(int *deleted)
                : deleted(deleted)
            {
            }
            ~Counted() { ++*deleted; }
            int *deleted;
        };
        int deleted = 0;
        int keys[3] = {};
        auto *object = new Counted(&deleted);
        for (int &k : keys)
            object->registerObserver(&k);
        QVERIFY(!releaseShared(object, &keys[1]));
        QVERIFY(!releaseShared(object, &keys[0]));
        QCOMPARE(deleted, 0);
        QVERIFY(releaseShared(object, &keys[2]));
        QCOMPARE(deleted, 1);
    }
};

QTEST_GUILESS_MAIN(TestObservable)
#include "tst_observable.moc"
