/*
 * Tests a list of peer addresses given as comma-separated text: the text it returns, whether it
 * reports a change and which peers it admits. Each case starts from a new list, sets a text and
 * then asks for the result. An empty list admits every peer, but an item that is not an address
 * still counts as an entry, so a list made up of such items admits nobody.
 */
#include "io/ports/tcp/acceptlist.h"

#include <QTest>

class TestAcceptList : public QObject
{
    Q_OBJECT

private slots:
    void textForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<bool>("changed");

        QTest::newRow("empty on a new list") << QString() << QString() << false;
        QTest::newRow("two IPv4") << "10.0.0.5,10.0.0.6"
                                  << "10.0.0.5,10.0.0.6" << true;
        // The text splits into five parts, three of them empty. The empty ones are dropped and do
        // not become entries.
        QTest::newRow("empty items skipped") << ",10.0.0.5,,::1,"
                                             << "10.0.0.5,::1" << true;
        // The returned text is written from the parsed addresses and need not repeat the input:
        // the long form comes back as "::1".
        QTest::newRow("IPv6 in canonical form") << "0:0:0:0:0:0:0:1"
                                                << "::1" << true;
        QTest::newRow("host name gives empty item") << "localhost,10.0.0.5"
                                                    << ",10.0.0.5" << true;
        QTest::newRow("mapped form kept") << "::ffff:10.0.0.5"
                                          << "::ffff:10.0.0.5" << true;
    }

    void textForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QFETCH(bool, changed);

        AcceptList list;
        QCOMPARE(list.setText(text), changed);
        QCOMPARE(list.text(), canonical);
    }

    void sameTextChangesNothing()
    {
        AcceptList list;
        QVERIFY(list.setText(QStringLiteral("10.0.0.5,::1")));
        QVERIFY(!list.setText(QStringLiteral("10.0.0.5,::1")));
        // The new text replaces the old list rather than adding to it, so dropping "::1" counts as
        // a change.
        QVERIFY(list.setText(QStringLiteral("10.0.0.5")));
        QCOMPARE(list.text(), QStringLiteral("10.0.0.5"));
    }

    void admits_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("admitted");

        QTest::newRow("empty list admits all") << ""
                                               << "10.0.0.7" << true;
        QTest::newRow("listed") << "10.0.0.5,10.0.0.6"
                                << "10.0.0.6" << true;
        QTest::newRow("not listed") << "10.0.0.5,10.0.0.6"
                                    << "10.0.0.7" << false;
        // A socket that serves both IPv4 and IPv6 reports an IPv4 peer in this mapped form, so it
        // must match the plain entry.
        QTest::newRow("IPv4 entry, mapped peer") << "127.0.0.1"
                                                 << "::ffff:127.0.0.1" << true;
        QTest::newRow("mapped entry, mapped peer") << "::ffff:127.0.0.1"
                                                   << "::ffff:127.0.0.1" << true;
        // The match works in the other direction too, although text() keeps the mapped form as it
        // was given.
        QTest::newRow("mapped entry, IPv4 peer") << "::ffff:127.0.0.1"
                                                 << "127.0.0.1" << true;
        QTest::newRow("IPv4 entry, other mapped peer") << "127.0.0.1"
                                                       << "::ffff:127.0.0.2" << false;
        // Both are loopback addresses, but they are compared as addresses, not by their role.
        QTest::newRow("IPv4 loopback is not IPv6 loopback") << "127.0.0.1"
                                                            << "::1" << false;
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "::1" << true;
        QTest::newRow("host name admits nobody") << "localhost"
                                                 << "127.0.0.1" << false;
        // An invalid item matches no peer and does not affect the valid entries beside it.
        QTest::newRow("bad item beside a good one") << "nohost,10.0.0.5"
                                                    << "10.0.0.5" << true;
    }

    void admits()
    {
        QFETCH(QString, list);
        QFETCH(QString, peer);
        QFETCH(bool, admitted);

        AcceptList accept;
        accept.setText(list);
        QCOMPARE(accept.admits(QHostAddress(peer)), admitted);
    }

    void listOfBadEntriesCanBeCleared()
    {
        AcceptList list;
        QVERIFY(list.setText(QStringLiteral("localhost")));
        // One invalid entry gives the same empty text as no entry at all, so the texts cannot tell
        // the two lists apart. isEmpty() and admits() do.
        QCOMPARE(list.text(), QString());
        QVERIFY(!list.admits(QHostAddress(QStringLiteral("127.0.0.1"))));
        // Same text as before, but a different list: it must take effect.
        QVERIFY(list.setText(QString()));
        QVERIFY(list.isEmpty());
        QVERIFY(list.admits(QHostAddress(QStringLiteral("127.0.0.1"))));
    }
};

// No widgets are used, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestAcceptList)
#include "tst_acceptlist.moc"
