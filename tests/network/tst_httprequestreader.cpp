#include "network/httprequestreader.h"

#include "logcapture.h"

#include <QTest>

using Packets = QList<QByteArray>;

class TestHttpRequestReader : public QObject
{
    Q_OBJECT

private slots:
    void bodies_data()
    {
        QTest::addColumn<Packets>("packets");
        QTest::addColumn<Packets>("bodies");
        const QByteArray head = "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\n";
        QTest::newRow("one packet") << Packets { head + "abcde" } << Packets { "abcde" };
        QTest::newRow("body in two packets") << Packets { head + "abc", "de" } << Packets { "abcde" };
        QTest::newRow("two requests in one packet")
            << Packets { head + "abcde" + head + "fghij" } << Packets { "abcde", "fghij" };
        QTest::newRow("second request split in its header")
            << Packets { head + "abcde" + head.left(10), head.mid(10) + "fghij" } << Packets { "abcde", "fghij" };
        QTest::newRow("without length, all that follows is the body")
            << Packets { "GET / HTTP/1.1\r\n\r\nrest" + head + "abcde" } << Packets { "rest" + head + "abcde" };
        QTest::newRow("without length, nothing follows") << Packets { "GET / HTTP/1.1\r\n\r\n" } << Packets { "" };
        QTest::newRow("length in capitals")
            << Packets { "POST / HTTP/1.1\r\nCONTENT-LENGTH: 5\r\n\r\n12345" } << Packets { "12345" };
        QTest::newRow("length 0 is an empty body, the next request follows")
            << Packets { "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n" + head + "abcde" } << Packets { "", "abcde" };
        QTest::newRow("the same length twice")
            << Packets { "POST / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nab" } << Packets { "ab" };
        QTest::newRow("line feeds alone never end the header")
            << Packets { "POST / HTTP/1.1\nContent-Length: 2\n\nab" } << Packets {};
        QTest::newRow("packet ends inside a header line")
            << Packets { "POST / HTTP/1.1\r\nContent-Le", "ngth: 2\r\n\r\nab" } << Packets { "ab" };
        QTest::newRow("length line in an earlier packet than the blank line")
            << Packets { "POST / HTTP/1.1\r\nContent-Length: 2\r\n", "\r\nabGET" } << Packets { "ab" };
        QTest::newRow("length over the bound is dropped, the next request is read") << Packets {
            "POST / HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n" + QByteArray(16777217, 'x') + head + "abcde"
        } << Packets { "abcde" };
    }

    // A length that is no decimal number fails the connection: the requests before it are handed on, the bytes
    // after it (a pipelined request included) never become a body.
    void invalidLength_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("not a number") << QByteArray("x");
        QTest::newRow("negative") << QByteArray("-5");
        QTest::newRow("with a sign") << QByteArray("+5");
        QTest::newRow("number and text") << QByteArray("5x");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("past int") << QByteArray("99999999999");
        QTest::newRow("two values") << QByteArray("5, 5");
        QTest::newRow("a second line that disagrees") << QByteArray("2\r\nContent-Length: 3");
    }

    void invalidLength()
    {
        QFETCH(QByteArray, value);
        const QByteArray head = "POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
        LogCapture log;
        HttpRequestReader reader(QStringLiteral("collector"));
        const Packets got = reader.feed(head + "abcde" + "POST / HTTP/1.1\r\nContent-Length: " + value + "\r\n\r\nab"
                                        + head + "fghij");
        QCOMPARE(got, Packets { "abcde" });
        QVERIFY(reader.failed());
        QCOMPARE(reader.pendingBytes(), 0);
        QVERIFY(reader.feed(head + "klmno").isEmpty());
        QCOMPARE(log.count(QStringLiteral("neispravan Content-Length"), QtWarningMsg), 1);
    }

    // A header of a great many short lines is logged as one line, cut to its bound.
    void headerLoggedOnceAndCut()
    {
        LogCapture log;
        HttpRequestReader reader(QStringLiteral("collector"));
        QByteArray request = "POST / HTTP/1.1\r\n";
        for (int i = 0; i < 100000; ++i)
            request += "X-a: b\r\n";
        request += "Content-Length: 2\r\n\r\nok";
        QCOMPARE(reader.feed(request), Packets { "ok" });
        int longest = 0;
        for (const auto &message : log.messages())
            longest = qMax(longest, message.second.size());
        QVERIFY2(log.messages().size() <= 5, qPrintable(QString::number(log.messages().size())));
        // The cut header is quoted in the line: an escaped character takes at most six.
        QVERIFY2(longest <= 6 * HttpRequestReader::maxLoggedHeader + 200, qPrintable(QString::number(longest)));
        QCOMPARE(log.count(QStringLiteral("POST / HTTP/1.1"), QtDebugMsg), 1);
        QCOMPARE(log.count(QStringLiteral("skraceno"), QtDebugMsg), 1);
    }

    void bodies()
    {
        QFETCH(Packets, packets);
        QFETCH(Packets, bodies);
        HttpRequestReader reader(QStringLiteral("collector"));
        Packets got;
        for (const QByteArray &packet : packets)
            got += reader.feed(packet);
        QCOMPARE(got, bodies);
    }

    void credentialsNeverLogged_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("secret");
        QTest::newRow("Authorization") << QByteArray("Authorization: Basic bWFya286dGFqbmE=")
                                       << QByteArray("bWFya286dGFqbmE=");
        QTest::newRow("Proxy-Authorization")
            << QByteArray("Proxy-Authorization: Bearer tok.en.xyz") << QByteArray("tok.en.xyz");
        QTest::newRow("Cookie") << QByteArray("Cookie: sid=s3ss10n") << QByteArray("s3ss10n");
        QTest::newRow("Set-Cookie") << QByteArray("Set-Cookie: sid=s3ss10n; HttpOnly") << QByteArray("s3ss10n");
        QTest::newRow("lower-case cookie") << QByteArray("cookie: sid=s3ss10n") << QByteArray("s3ss10n");
        QTest::newRow("X-Auth-Token") << QByteArray("X-Auth-Token: 0ab1cd2ef") << QByteArray("0ab1cd2ef");
        QTest::newRow("folded Authorization")
            << QByteArray("Authorization: Basic\r\n bWFya286dGFqbmE=") << QByteArray("bWFya286dGFqbmE=");
        QTest::newRow("folded Authorization, tab and colon")
            << QByteArray("Authorization: Basic\r\n\tkey: dGFqbmEy") << QByteArray("dGFqbmEy");
        QTest::newRow("bare carriage return in Authorization")
            << QByteArray("Authorization: Basic eA==\rdGFqbmEx") << QByteArray("dGFqbmEx");
        QTest::newRow("password in a Referer url")
            << QByteArray("Referer: http://marko:tajna42@host/") << QByteArray("tajna42");
    }

    void credentialsNeverLogged()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, secret);
        LogCapture log;
        HttpRequestReader reader(QStringLiteral("collector"));
        const QList<QByteArray> bodies = reader.feed("POST /login?password=qu3ry HTTP/1.1\r\nHost: a\r\n" + line
                                                     + "\r\nContent-Length: 2\r\n\r\nok");
        QCOMPARE(bodies, Packets { "ok" });
        const QString text = log.text();
        QVERIFY2(!text.contains(QString::fromLatin1(secret)), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("qu3ry")), qPrintable(text));
        // The field is still logged, without its value.
        QVERIFY2(text.contains(QString::fromLatin1(line.left(line.indexOf(':')))), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Host: a")));
    }

    void warnings()
    {
        LogCapture log;
        HttpRequestReader reader(QStringLiteral("collector"));
        QVERIFY(reader.feed("POST / HTTP/1.1\r\nContent-Le").isEmpty());
        QCOMPARE(log.count(QStringLiteral("header nije zavrsen u ovom paketu"), QtWarningMsg), 1);
        // A client that trickles its header costs one warning, not one per packet.
        QVERIFY(reader.feed("n").isEmpty());
        QVERIFY(reader.feed("g").isEmpty());
        QCOMPARE(log.count(QStringLiteral("header nije zavrsen u ovom paketu"), QtWarningMsg), 1);
        QCOMPARE(reader.feed("th: 2\r\n\r\nab"), Packets { "ab" });
        QVERIFY(log.contains(QStringLiteral("Ceka se ")));
        QVERIFY(log.contains(QStringLiteral("Header zavrsen, ocekuje se ")));

        log.clear();
        QCOMPARE(reader.feed("GET / HTTP/1.1\r\n\r\n"), Packets { "" });
        QCOMPARE(reader.feed("GET / HTTP/1.1\r\n\r\n"), Packets { "" });
        QCOMPARE(log.count(QStringLiteral("Header zavrsen, bez podatka o duzina paketa"), QtWarningMsg), 1);
    }

    // A peer that never ends its header line or announces a huge body does not make the reader keep it.
    void boundsWhatItKeeps()
    {
        LogCapture log;
        HttpRequestReader reader(QStringLiteral("collector"));
        const QByteArray chunk(HttpRequestReader::maxLineSize / 4, 'a');
        for (int i = 0; i < 10; ++i)
            reader.feed(chunk);
        QVERIFY(reader.pendingBytes() <= HttpRequestReader::maxLineSize);
        QCOMPARE(log.count(QStringLiteral("header line longer than")), 1);
        // The rest of the overlong line is dropped with it; the next request is read whole.
        QCOMPARE(reader.feed("aaa\r\nPOST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nok"), Packets { "ok" });

        reader.feed("POST / HTTP/1.1\r\nContent-Length: 2000000000\r\n\r\n");
        QVERIFY(log.contains(QStringLiteral("dropped")));
        for (int i = 0; i < 10; ++i)
            QVERIFY(reader.feed(QByteArray(1024 * 1024, 'b')).isEmpty());
        QCOMPARE(reader.pendingBytes(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpRequestReader)
#include "tst_httprequestreader.moc"
