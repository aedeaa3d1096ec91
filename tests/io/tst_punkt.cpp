/*
 * Checks that a shorter form of the prolaz signal reaches a listener of the three-argument form
 * with the absent values filled in, and that ulaz and izlaz carry their number on. The signals are
 * raised by name through the meta-object. The time stamp comes from Clock, which is pinned before
 * the object is made and reset after each row.
 */
#include "io/punkt.h"

#include <QSignalSpy>
#include <QTest>

class TestPunkt : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::reset(); }

    void passageForms_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<long>("koliko");
        QTest::addColumn<long>("ko");

        // Left-out arguments arrive as 1 for koliko and 0 for ko; passing 3 alone still gives 0
        // for ko.
        QTest::newRow("no arguments") << "prolaz()" << QVariantList() << 1L << 0L;
        QTest::newRow("how many") << "prolaz(long)" << QVariantList { QVariant::fromValue(3L) } << 3L << 0L;
        QTest::newRow("how many and who")
            << "prolaz(long,long)" << QVariantList { QVariant::fromValue(2L), QVariant::fromValue(77L) } << 2L << 77L;
    }

    void passageForms()
    {
        QFETCH(QString, signature);
        QFETCH(QVariantList, args);
        QFETCH(long, koliko);
        QFETCH(long, ko);

        const QDateTime moment(QDate(2021, 3, 4), QTime(10, 20, 30, 400));
        Clock::setNow(moment);
        Punkt punkt;
        // Listeners of the full form hear every shorter form.
        QSignalSpy spy(&punkt, SIGNAL(prolaz(long, long, QDateTime)));
        // An unknown signature gives index -1 and with it an invalid QMetaMethod, so a form that
        // disappears fails at the check below and not at the invoke.
        const QMetaMethod method = punkt.metaObject()->method(
            punkt.metaObject()->indexOfSignal(QMetaObject::normalizedSignature(qPrintable(signature))));
        QVERIFY(method.isValid());
        bool ok = false;
        // The number of arguments has to fit the form looked up, and their type has to be long
        // exactly, as Q_ARG is matched by type name.
        if (args.isEmpty())
            ok = method.invoke(&punkt, Qt::DirectConnection);
        else if (args.size() == 1)
            ok = method.invoke(&punkt, Qt::DirectConnection, Q_ARG(long, args.at(0).value<long>()));
        else
            ok = method.invoke(&punkt, Qt::DirectConnection, Q_ARG(long, args.at(0).value<long>()),
                               Q_ARG(long, args.at(1).value<long>()));
        QVERIFY(ok);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<long>(), koliko);
        QCOMPARE(spy.at(0).at(1).value<long>(), ko);
        QCOMPARE(spy.at(0).at(2).toDateTime(), moment);
    }

    void entryAndExit()
    {
        Punkt punkt;
        QCOMPARE(punkt.id(), -1);
        QCOMPARE(punkt.name(), QStringLiteral("-"));
        QSignalSpy in(&punkt, &Punkt::ulaz);
        QSignalSpy out(&punkt, &Punkt::izlaz);
        QVERIFY(QMetaObject::invokeMethod(&punkt, "ulaz", Q_ARG(long, 2)));
        QVERIFY(QMetaObject::invokeMethod(&punkt, "izlaz", Q_ARG(long, 1)));
        QCOMPARE(in.count(), 1);
        QCOMPARE(in.at(0).at(0).value<long>(), 2L);
        QCOMPARE(out.count(), 1);
        QCOMPARE(out.at(0).at(0).value<long>(), 1L);
    }
};

QTEST_GUILESS_MAIN(TestPunkt)
#include "tst_punkt.moc"
