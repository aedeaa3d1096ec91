#include "cash/cashhostframer.h"
#include "logcapture.h"

#include <QTest>

// How a host's byte stream is cut into requests, whatever chunks the transport makes of it.
class TestCashHostFramer : public QObject
{
    Q_OBJECT

private slots:
    void cutsRequests_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("requests");
        using L = QList<QByteArray>;
        QTest::newRow("two in one chunk") << L { "{\"a\":1} {\"b\":[2]}" } << L { "{\"a\":1}", "{\"b\":[2]}" };
        QTest::newRow("one byte a chunk") << L { "{", "\"", "a", "\"", ":", "1", "}" } << L { "{\"a\":1}" };
        QTest::newRow("brackets and an escaped quote inside a text")
            << L { "{\"a\":\"}]\\\"{\"}", "[]" } << L { "{\"a\":\"}]\\\"{\"}", "[]" };
        QTest::newRow("an escaped backslash ends before the quote")
            << L { "{\"a\":\"\\\\\"}" } << L { "{\"a\":\"\\\\\"}" };
        QTest::newRow("line ends and blanks between requests") << L { "\r\n {}\n\t", " {}" } << L { "{}", "{}" };
        QTest::newRow("no request in the chunk") << L { "pin=1\n" } << L { "pin=1\n" };
        QTest::newRow("unfinished waits") << L { "{\"a\":" } << L {};
    }
    void cutsRequests()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, requests);
        CashHostFramer framer;
        QList<QByteArray> got;
        for (const QByteArray &chunk : chunks)
            got += framer.feed(chunk);
        QCOMPARE(got, requests);
        QCOMPARE(framer.isIdle(), requests.size() > 0 || chunks.isEmpty());
    }

    // Past the bound the request is handed on cut (its answer says it is unreadable), the rest of it is passed
    // over, and the next request is whole again.
    void longRequestIsCutOnce()
    {
        CashHostFramer framer;
        LogCapture log;
        const QByteArray head = "{\"a\":\"";
        const QByteArray filler(CashHostFramer::MaxRequestBytes, 'x');
        const QList<QByteArray> cut = framer.feed(head + filler);
        QCOMPARE(cut.size(), 1);
        QCOMPARE(cut.first().size(), CashHostFramer::MaxRequestBytes);
        QCOMPARE(log.count(QStringLiteral("Zahtjev hosta duzi od"), QtWarningMsg), 1);
        QCOMPARE(framer.feed(filler + "\"}{\"b\":2}"), (QList<QByteArray> { "{\"b\":2}" }));
        QVERIFY(framer.isIdle());
    }
};

QTEST_MAIN(TestCashHostFramer)
#include "tst_cashhostframer.moc"
