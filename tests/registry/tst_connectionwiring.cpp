/*
 * Checks that ConnectionWiring joins a signal and a slot given as text, on objects named by a path
 * or a number. The test hands it a lookup function, calls connect() with the strings, then emits
 * the signal and reads from the receiving Pinger which slots ran. One test goes through good and
 * bad rows, the other counts how often the lookup function is asked.
 */
#include "registry/connectionwiring.h"

#include <QHash>
#include <QTest>

// Both ends of a wired row: a signal to send and slots that record what arrived.
class Pinger : public QObject
{
    Q_OBJECT

public:
    // Filled in the order in which the slots run, so a test can check the order as well as the
    // arguments.
    QStringList calls;

signals:
    void ping(QString text);

public slots:
    void pong(QString text) { calls << QStringLiteral("pong(%1)").arg(text); }
    void poke() { calls << QStringLiteral("poke()"); }
};

class TestConnectionWiring : public QObject
{
    Q_OBJECT

private slots:
    // The signatures carry the prefix that Qt's macros add: SIGNAL() puts a 2 in front and SLOT()
    // a 1. The last two columns are the expected result of connect() and what the receiver
    // recorded after one ping("x").
    void wire_data()
    {
        QTest::addColumn<QString>("emiter");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("paths") << "/a"
                               << "2ping(QString)"
                               << "/b"
                               << "1pong(QString)" << true << QStringList { "pong(x)" };
        QTest::newRow("ids") << "1"
                             << "2ping(QString)"
                             << "2"
                             << "1pong(QString)" << true << QStringList { "pong(x)" };
        // Qt lets a slot take fewer arguments than the signal sends, so poke() is called and the
        // text is dropped.
        QTest::newRow("slot without the argument") << "/a"
                                                   << "2ping(QString)"
                                                   << "/b"
                                                   << "1poke()" << true << QStringList { "poke()" };
        // A signal can be the receiving end too. The connection succeeds, but nothing listens to
        // the relaying object, so no call is recorded.
        QTest::newRow("signal relayed") << "/a"
                                        << "2ping(QString)"
                                        << "/c"
                                        << "2ping(QString)" << true << QStringList();
        QTest::newRow("signal without its prefix") << "/a"
                                                   << "ping(QString)"
                                                   << "/b"
                                                   << "1pong(QString)" << false << QStringList();
        // Both objects exist here, but Pinger has no stop(), so the connection itself fails.
        QTest::newRow("unknown slot") << "/a"
                                      << "2ping(QString)"
                                      << "/b"
                                      << "1stop()" << false << QStringList();
        QTest::newRow("no sender") << "/x"
                                   << "2ping(QString)"
                                   << "/b"
                                   << "1pong(QString)" << false << QStringList();
        QTest::newRow("no receiver") << "/a"
                                     << "2ping(QString)"
                                     << "9"
                                     << "1pong(QString)" << false << QStringList();
    }

    void wire()
    {
        QFETCH(QString, emiter);
        QFETCH(QString, signal);
        QFETCH(QString, receiver);
        QFETCH(QString, slot);
        QFETCH(bool, connected);
        QFETCH(QStringList, calls);
        Pinger a;
        Pinger b;
        Pinger c;
        // Objects a and b are reachable by path and by number, c by path only. For any other key,
        // such as "/x" or "9", value() returns a null pointer, which stands for an object not
        // found.
        const QHash<QString, QObject *> objects { { "/a", &a }, { "/b", &b }, { "/c", &c }, { "1", &a }, { "2", &b } };
        ConnectionWiring wiring([&](const QString &pathOrId) { return objects.value(pathOrId); });
        QCOMPARE(wiring.connect(5, emiter, signal, receiver, slot), connected);
        // Emitted for the failing rows as well, where the list must stay empty. All objects live
        // in one thread, so the slots have run by the time emit returns.
        emit a.ping(QStringLiteral("x"));
        QCOMPARE(b.calls, calls);
        QVERIFY(a.calls.isEmpty());
    }

    void eachObjectLookedUpOnce()
    {
        Pinger a;
        Pinger b;
        QStringList asked;
        // Records each request before answering it, so requests that find nothing are counted too.
        ConnectionWiring wiring([&](const QString &pathOrId) -> QObject * {
            asked << pathOrId;
            if (pathOrId == QLatin1String("/a"))
                return &a;
            return pathOrId == QLatin1String("7") ? &b : nullptr;
        });
        QVERIFY(wiring.connect(1, QStringLiteral("/a"), QStringLiteral("2ping(QString)"), QStringLiteral("7"),
                               QStringLiteral("1pong(QString)")));
        // The same number written otherwise is the same object.
        QVERIFY(wiring.connect(2, QStringLiteral("/a"), QStringLiteral("2ping(QString)"), QStringLiteral("07"),
                               QStringLiteral("1poke()")));
        // What was not found is asked for again.
        QVERIFY(!wiring.connect(3, QStringLiteral("/a"), QStringLiteral("2ping(QString)"), QStringLiteral("/z"),
                                QStringLiteral("1poke()")));
        QVERIFY(!wiring.connect(4, QStringLiteral("/a"), QStringLiteral("2ping(QString)"), QStringLiteral("/z"),
                                QStringLiteral("1poke()")));
        // Four connect() calls name eight ends but ask only four times: "/a" once for all of them,
        // "7" once because "07" reuses it, and "/z" twice because a failed lookup is not
        // remembered.
        QCOMPARE(asked, (QStringList { "/a", "7", "/z", "/z" }));
        emit a.ping(QStringLiteral("y"));
        // Slots run in the order they were connected. The second entry also shows that "07" led to
        // the same object as "7".
        QCOMPARE(b.calls, (QStringList { "pong(y)", "poke()" }));
    }
};

// Nothing here uses widgets, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestConnectionWiring)
#include "tst_connectionwiring.moc"
