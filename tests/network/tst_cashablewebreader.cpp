/*
 * Runs a page reader that keeps fetched pages in a database table, and judges it by the bytes
 * returned, the rows left behind and the requests recorded by a loopback server. A read tries the
 * table first, goes to HTTP when no usable row exists or a fresh copy is demanded, and stores the
 * body it gets. Rows whose data is NULL are pages marked for a later bulk fetch, which an
 * application-wide mask can split by id. The tests share the database, the server and the mask, so
 * init() resets them.
 */
#include "network/cashablewebreader.h"

#include "fakehttpserver.h"
#include "logcapture.h"
#include "testdatabase.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>
#include <QTextBrowser>
#include <QtEndian>

#include <memory>

// Pages kept compressed in table "cache" of the MariaDB test server, fetched from a loopback server.
class TestCashableWebReader : public QObject
{
    Q_OBJECT

private:
    // Stays null when the MySQL tests are not enabled, since initTestCase() skips before creating
    // it; reset() on a null pointer does nothing.
    std::unique_ptr<TestDatabase> m_database;
    FakeHttpServer m_server;

    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + QString::fromLatin1(path);
    }
    static bool exec(const QString &statement) { return TestDatabase::exec(statement, QSqlDatabase::database()); }
    // The condition is pasted into the SQL as it stands, so pass only fixed text. The default "1"
    // is true for every row and counts the whole table.
    static int count(const QString &where = QStringLiteral("1"))
    {
        return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM cache WHERE ") + where,
                                   QSqlDatabase::database())
            .toInt();
    }
    // Counts exact path matches among the requests recorded since init() cleared the list, so the
    // numbers add up over one test.
    int hits(const QByteArray &path) const
    {
        int found = 0;
        for (const auto &request : m_server.requests)
            found += request.path() == path ? 1 : 0;
        return found;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() makes Qt Test pass over the test functions of the class, so
        // none of them runs without a database.
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        m_database = std::make_unique<TestDatabase>(QStringLiteral("QMYSQL"));
        QVERIFY(m_database->open());
    }
    void cleanupTestCase() { m_database.reset(); }

    // Clears rows, recorded requests and the mask property. Routes are not cleared here, so a test
    // should use paths of its own.
    void init()
    {
        QVERIFY(exec(QStringLiteral("DELETE FROM cache")));
        m_server.requests.clear();
        qApp->setProperty("mask", QVariant());
    }
    // Deletes windows a test left open, such as the preview browser. topLevelWidgets() returns a
    // list by value, so deleting while looping over it does not disturb the loop.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete widget;
    }

    void secondReadComesFromTable()
    {
        m_server.route("/page", 200, "<html>stranica ž</html>");
        CashableWebReader reader;
        reader.setObjectName(QStringLiteral("WR"));
        LogCapture log;
        QCOMPARE(reader.getCashed(url("/page")), QByteArray("<html>stranica ž</html>"));
        QVERIFY(log.contains(QStringLiteral("ucitana strana")));
        QCOMPARE(count(), 1);
        // Kept in qCompress's layout.
        const QByteArray stored
            = TestDatabase::value(QStringLiteral("SELECT data FROM cache"), QSqlDatabase::database()).toByteArray();
        QCOMPARE(qUncompress(stored), QByteArray("<html>stranica ž</html>"));
        QVERIFY(!TestDatabase::value(QStringLiteral("SELECT updated FROM cache"), QSqlDatabase::database()).isNull());

        // Without this the message of the first fetch would still be in the log and the last check
        // below would fail.
        log.clear();
        QCOMPARE(reader.getCashed(url("/page"), false), QByteArray("<html>stranica ž</html>"));
        // Still the one request of the first read: the second was answered from the table.
        QCOMPARE(hits("/page"), 1);
        QCOMPARE(log.count(QStringLiteral("WR ucitani kesirani podaci ") + url("/page"), QtDebugMsg), 1);
        QVERIFY(!log.contains(QStringLiteral("ucitana strana")));
    }

    void recrawlUpdatesTheSameRow()
    {
        int version = 0;
        // The handler holds a reference to the local counter, so "/again" may be requested only
        // while this method runs.
        m_server.route("/again", [&version](const FakeHttpServer::Request &) {
            FakeHttpServer::Reply reply;
            reply.body = "verzija " + QByteArray::number(++version);
            return reply;
        });
        CashableWebReader reader;
        QCOMPARE(reader.getCashed(url("/again")), QByteArray("verzija 1"));
        // The second argument forces a fetch although a row exists. The single row counted below
        // shows that the new body replaced the old one instead of being added beside it.
        QCOMPARE(reader.getCashed(url("/again"), true), QByteArray("verzija 2"));
        QCOMPARE(hits("/again"), 2);
        QCOMPARE(count(), 1);
        // A plain read now gives version 2 while the hit count stays at 2, so the replaced body
        // came from the table.
        QCOMPARE(reader.getCashed(url("/again")), QByteArray("verzija 2"));
        QCOMPARE(hits("/again"), 2);
    }

    // An empty body is returned as it is but leaves no row. Otherwise later reads would be served
    // an empty page from the table instead of asking the server again.
    void emptyBodyIsNotStored()
    {
        m_server.route("/empty", 200, QByteArray());
        CashableWebReader reader;
        LogCapture log;
        QCOMPARE(reader.getCashed(url("/empty")), QByteArray());
        QCOMPARE(log.count(QStringLiteral("Stranica je prazna, ne moze se sacuvati"), QtCriticalMsg), 1);
        QCOMPARE(count(), 0);
        // Nothing stored, so the next read asks again.
        reader.getCashed(url("/empty"));
        QCOMPARE(hits("/empty"), 2);
    }

    void unusableDataIsFetchedAgain()
    {
        m_server.route("/broken", 200, "nova");
        // The value has no valid zlib stream behind its four length bytes, so the row exists but
        // cannot be unpacked.
        QVERIFY(exec(QStringLiteral("INSERT INTO cache (url, data) VALUES ('%1', 'xx-no-zlib')").arg(url("/broken"))));
        CashableWebReader reader;
        LogCapture log;
        QCOMPARE(reader.getCashed(url("/broken")), QByteArray("nova"));
        QCOMPARE(log.count(QStringLiteral("podaci nisu ucitani"), QtCriticalMsg), 1);
        QCOMPARE(hits("/broken"), 1);
        // The fetched page took over the damaged row, so the next read is served from the table
        // and the hit count stays at 1.
        QCOMPARE(count(), 1);
        QCOMPARE(reader.getCashed(url("/broken")), QByteArray("nova"));
        QCOMPARE(hits("/broken"), 1);
    }

    // A stored value gives its page whatever length it claims in front, unless the claim is more than its data
    // could unpack to: such a row is damaged, and no buffer of the claimed size is taken for it.
    void unpackTrustsNoImpossibleLength_data()
    {
        QTest::addColumn<quint32>("claimed");
        QTest::addColumn<bool>("page");
        // Packed here just to learn its size. The first 4 bytes hold the unpacked length and the
        // rest is the zlib data, hence the "size - 4" below.
        const QByteArray stored = CashableWebReader::pack(QByteArray(5000, 'a'));
        QTest::newRow("its own length") << quint32(5000) << true;
        QTest::newRow("shorter") << quint32(10) << true;
        // Deflate cannot expand data more than about 1032 times. Were 30 bytes stored, 26 would be
        // data, so a claim of 26 * 1032 = 26832 would pass and 26833 would be refused.
        QTest::newRow("the most its data can give") << quint32((stored.size() - 4) * 1032) << true;
        QTest::newRow("one more") << quint32((stored.size() - 4) * 1032 + 1) << false;
        QTest::newRow("2 GiB") << quint32(0x7FFFFFFF) << false;
        QTest::newRow("4 GiB") << quint32(0xFFFFFFFF) << false;
    }
    void unpackTrustsNoImpossibleLength()
    {
        QFETCH(quint32, claimed);
        QFETCH(bool, page);
        QByteArray stored = CashableWebReader::pack(QByteArray(5000, 'a'));
        // Overwrites just the four length bytes at the front, in the big-endian order qCompress
        // uses; the compressed data behind them stays intact. A refused claim shows as an empty
        // result.
        qToBigEndian(claimed, stored.data());
        QCOMPARE(CashableWebReader::unpack(stored), page ? QByteArray(5000, 'a') : QByteArray());
    }

    // Emits the signal by hand in place of a download. The page is then read back with no request
    // made, so storing hangs on received() and not on the path through getCashed().
    void receivedBodyIsStored()
    {
        CashableWebReader reader;
        emit reader.received("<p>poslato</p>", url("/sent"));
        QCOMPARE(reader.getCashed(url("/sent")), QByteArray("<p>poslato</p>"));
        QCOMPARE(hits("/sent"), 0);
    }

    void markAddsOneRow()
    {
        m_server.route("/cached", 200, "ima");
        CashableWebReader reader;
        reader.getCashed(url("/cached"));
        LogCapture log;
        reader.mark(url("/new"));
        QCOMPARE(count(QStringLiteral("data IS NULL")), 1);
        reader.mark(url("/new"));
        // Marking a page that already has data is refused with the same warning as marking one
        // twice, which makes two warnings and still two rows.
        reader.mark(url("/cached"));
        QCOMPARE(log.count(QStringLiteral("stranica je vec oznacena"), QtWarningMsg), 2);
        QCOMPARE(count(), 2);
    }

    // The digits of the mask are the low bits an id must have, and their number decides how many
    // bits are compared. "01" has two digits, so id & 3 must be 1, which fits 1 and 5. Readers
    // given 00, 01, 10 and 11 would thus share the ids without overlap.
    void cacheMarkedTakesItsShare_data()
    {
        QTest::addColumn<QVariant>("mask");
        QTest::addColumn<QList<int>>("fetched");
        QTest::newRow("no mask") << QVariant() << QList<int> { 1, 2, 3, 4, 5, 6, 7, 8 };
        QTest::newRow("01: id & 3 = 1") << QVariant(QStringLiteral("01")) << QList<int> { 1, 5 };
        QTest::newRow("1: odd ids") << QVariant(QStringLiteral("1")) << QList<int> { 1, 3, 5, 7 };
        QTest::newRow("10: id & 3 = 2") << QVariant(QStringLiteral("10")) << QList<int> { 2, 6 };
        // Text that is no binary number counts as 0 but keeps its length: two characters compare
        // two bits, so ids 4 and 8 match.
        QTest::newRow("not binary: value 0") << QVariant(QStringLiteral("2x")) << QList<int> { 4, 8 };
    }
    void cacheMarkedTakesItsShare()
    {
        QFETCH(QVariant, mask);
        QFETCH(QList<int>, fetched);
        for (int id = 1; id <= 8; ++id) {
            const QByteArray path = "/m" + QByteArray::number(id);
            m_server.route(path, 200, "strana " + QByteArray::number(id));
            // The ids are given explicitly because the mask selects by id; automatic numbering
            // would go on from earlier tests.
            QVERIFY(exec(QStringLiteral("INSERT INTO cache (id, url) VALUES (%1, '%2')").arg(id).arg(url(path))));
        }
        // A cached row is no longer marked.
        QVERIFY(exec(QStringLiteral("INSERT INTO cache (id, url, data) VALUES (9, '%1', 'x')").arg(url("/m9"))));
        qApp->setProperty("mask", mask);

        CashableWebReader reader;
        reader.setObjectName(QStringLiteral("WR"));
        LogCapture log;
        reader.cacheMarked();
        QList<int> got;
        for (const auto &request : m_server.requests)
            got.append(request.path().mid(2).toInt());
        // Stripping "/m" leaves the id, so "/m5" gives 5. Comparing lists checks the order of the
        // requests as well as their set.
        QCOMPARE(got, fetched);
        QVERIFY(log.contains(QStringLiteral("WR Zapoceto kesiranje markiranih strana")));
        QVERIFY(log.contains(QStringLiteral("WR Ucitane markirane strane %1").arg(fetched.size())));
        QCOMPARE(log.count(QStringLiteral("Preuzimanje markiranie strane")), fetched.size());
        const QString last = QStringLiteral("Preuzimanje markiranie strane %1 :  100.0 %").arg(fetched.last());
        QVERIFY2(log.contains(last), qPrintable(log.text()));
        // Row 9 has data and is not counted. With mask "01" two pages are fetched and 8 - 2 = 6
        // stay marked.
        QCOMPARE(count(QStringLiteral("data IS NULL")), 8 - fetched.size());
    }

    void cacheMarkedWithoutMarkedRows()
    {
        CashableWebReader reader;
        LogCapture log;
        reader.cacheMarked();
        QVERIFY(log.contains(QStringLiteral("Ucitane markirane strane 0")));
        QCOMPARE(log.count(QStringLiteral("Preuzimanje markiranie strane")), 0);
        QVERIFY(m_server.requests.isEmpty());
    }

    void markedStatement()
    {
        QCOMPARE(CashableWebReader::markedStatement(QVariant()),
                 QStringLiteral("SELECT id, url FROM cache WHERE data IS NULL"));
        QCOMPARE(CashableWebReader::markedStatement(QStringLiteral("01")),
                 QStringLiteral("SELECT id, url FROM cache WHERE data IS NULL AND (id & 3 = 1)"));
        // More digits than a 64-bit selector holds select nothing instead of everything.
        QVERIFY(CashableWebReader::markedStatement(QString(64, QLatin1Char('1'))).isEmpty());
        // Sixty-four zeros have the value 0, yet they are refused too: the number of digits
        // decides, not the value. The marked row added next makes the missing request meaningful,
        // as there is something to fetch.
        qApp->setProperty("mask", QString(64, QLatin1Char('0')));
        QVERIFY(exec(QStringLiteral("INSERT INTO cache (url) VALUES ('%1')").arg(url("/never"))));
        CashableWebReader reader;
        LogCapture log;
        reader.cacheMarked();
        QVERIFY(m_server.requests.isEmpty());
        QVERIFY(log.contains(QStringLiteral("mask ima vise od 63 cifara"), QtCriticalMsg));
    }

    void failedStoreStillReturnsThePage()
    {
        m_server.route("/lost", 200, "tijelo");
        // With the table renamed away, both storing a page and marking one fail in the database.
        QVERIFY(exec(QStringLiteral("RENAME TABLE cache TO cache_away")));
        CashableWebReader reader;
        LogCapture log;
        const QByteArray body = reader.getCashed(url("/lost"));
        reader.mark(url("/other"));
        // The table must be back before the first comparison: a failing QCOMPARE returns at once
        // and would leave the following tests without their table.
        QVERIFY(exec(QStringLiteral("RENAME TABLE cache_away TO cache")));
        QCOMPARE(body, QByteArray("tijelo"));
        QCOMPARE(log.count(QStringLiteral("greska cuvanja stranice u bazu"), QtCriticalMsg), 1);
        QCOMPARE(log.count(QStringLiteral("greska oznacavanja stranice u bazu"), QtCriticalMsg), 1);
        QCOMPARE(count(), 0);
    }

    void previewShowsThePage()
    {
        // The length is given because the constructor would otherwise stop at the zero byte: 45
        // bytes of markup, the zero and 8 letters make 54. The text after the zero must not appear
        // in the browser.
        m_server.route("/preview", 200, QByteArray("<html><body><b>Naslov</b> tekst</body></html>\0skriveno", 54));
        CashableWebReader reader;
        reader.previewPage(url("/preview"));
        QTextBrowser *browser = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<QTextBrowser *>(widget))
                browser = found;
        }
        QVERIFY(browser);
        QVERIFY(browser->isVisible());
        // Nobody holds the browser's pointer here, so closing the window has to free it.
        QVERIFY(browser->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(browser->toPlainText(), QStringLiteral("Naslov tekst"));
    }
};

QTEST_MAIN(TestCashableWebReader)
#include "tst_cashablewebreader.moc"
