/*
 * Feeds status bytes and raw data fields to the DatecsReply parsers and compares the decoded
 * values. Besides ordinary replies, the rows fix what comes out of short, empty, unreadable or
 * overflowing input: zero, an empty text or the nearest limit instead of a failure. The parsers
 * take plain bytes without a frame around them, so no sequence number or checksum matters here.
 */
#include "datecsframes.h"
#include "fiscal/drivers/datecsreply.h"

#include <QTest>

#include <limits>

// The status rows and the reply fields of the Datecs printers.
class TestDatecsReply : public QObject
{
    Q_OBJECT

private slots:
    void statusBits_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QList<int>>("rows");
        // Rows count from the lowest bit of the first byte: row = 8 * byte + bit. So 0x20 in byte
        // 0 is row 5, and 0x81 in byte 2, as in the next case, is rows 16 and 23.
        QTest::newRow("general error only") << QByteArray::fromHex("200000000000") << QList<int> { 5 };
        QTest::newRow("no paper, fixed bits set")
            << QByteArray::fromHex("808081008080") << QList<int> { 7, 15, 16, 23, 39, 47 };
        QTest::newRow("fiscal and non-fiscal receipt open")
            << DatecsFrames::status({ 19, 21 }) << QList<int> { 19, 21 };
        QTest::newRow("short status: the rest is zero") << QByteArray::fromHex("04") << QList<int> { 2 };
        QTest::newRow("none") << QByteArray() << QList<int>();
    }
    void statusBits()
    {
        QFETCH(QByteArray, status);
        QFETCH(QList<int>, rows);
        // All 48 rows are tried, so a bit that should be clear but reads as set fails the test
        // too.
        QList<int> set;
        for (int row = 0; row < 48; ++row)
            if (DatecsReply::statusBit(status, row))
                set.append(row);
        QCOMPARE(set, rows);
    }

    void statusNames()
    {
        const QStringList &names = DatecsReply::statusNames();
        QCOMPARE(names.value(5), QStringLiteral("Opšta greška"));
        QCOMPARE(names.value(16), QStringLiteral("Nema papira"));
        QCOMPARE(names.value(19), QStringLiteral("Otvoren fiskalni račun"));
        QCOMPARE(names.value(21), QStringLiteral("Otvoren nefiskalni račun"));
        QCOMPARE(names.value(46), QStringLiteral("Dodijeljen poreski broj "));
        // Bits without a row.
        QVERIFY(names.value(6).isEmpty());
        QVERIFY(names.value(23).isEmpty());
        QVERIFY(names.value(47).isEmpty());
    }

    void fields()
    {
        const QList<QByteArray> list = DatecsReply::fields("P,,12");
        // Fields are counted from 1, and an empty one keeps its place; numbers outside the list
        // give empty bytes.
        QCOMPARE(DatecsReply::field(list, 1), QByteArray("P"));
        QCOMPARE(DatecsReply::field(list, 2), QByteArray());
        QCOMPARE(DatecsReply::field(list, 3), QByteArray("12"));
        QCOMPARE(DatecsReply::field(list, 0), QByteArray());
        QCOMPARE(DatecsReply::field(list, 4), QByteArray());
    }

    void closeNumber_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("number");
        // The number is the second field, with blanks trimmed and later fields ignored. A missing,
        // zero or unreadable one gives 0, so 0 stands for no number.
        QTest::newRow("12,345") << QByteArray("12,345") << 345;
        QTest::newRow("blanks around") << QByteArray("12, 346 ,x") << 346;
        QTest::newRow("one field") << QByteArray("12") << 0;
        QTest::newRow("number 0") << QByteArray("12,0") << 0;
        QTest::newRow("not a number") << QByteArray("12,abc") << 0;
        QTest::newRow("nothing") << QByteArray() << 0;
    }
    void closeNumber()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, number);
        QCOMPARE(DatecsReply::closeNumber(data), number);
    }

    void receiptInfo_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("hundredths");
        // The first field is a flag and stays out of the sum: 150 + 250 = 400.
        QTest::newRow("open, two groups") << QByteArray("1,150,250") << qint64(400);
        QTest::newRow("closed, nothing") << QByteArray("0,0,0,0") << qint64(0);
        QTest::newRow("negative group") << QByteArray("0, -100,40") << qint64(-60);
        QTest::newRow("flag only") << QByteArray("1") << qint64(0);
        QTest::newRow("past 32 bits") << QByteArray("0,3000000000,1") << qint64(3000000001);
        // One more than the largest qint64 would be signed overflow, undefined in C++; the sum
        // stops at the limit instead.
        QTest::newRow("a sum past 64 bits saturates")
            << QByteArray("0,9223372036854775807,1") << std::numeric_limits<qint64>::max();
        QTest::newRow("a sum below 64 bits saturates")
            << QByteArray("0,-9223372036854775808,-1") << std::numeric_limits<qint64>::min();
    }
    void receiptInfo()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, hundredths);
        QCOMPARE(DatecsReply::receiptInfoHundredths(data), hundredths);
    }

    void taxTotals_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<double>>("totals");
        // Amounts arrive in hundredths. With nine fields the first is dropped, so 1000 is the
        // first group at 10.00 and 250 the eighth at 2.50; with eight, the first already is a
        // group.
        QTest::newRow("nine fields: the first is no group")
            << QByteArray("P,1000,0,0,0,0,0,0,250") << QList<double> { 10, 0, 0, 0, 0, 0, 0, 2.5 };
        QTest::newRow("eight fields all count")
            << QByteArray("1000,1,0,0,0,0,0,5") << QList<double> { 10, 0.01, 0, 0, 0, 0, 0, 0.05 };
        QTest::newRow("one field") << QByteArray(" 99 ") << QList<double> { 0.99 };
    }
    void taxTotals()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<double>, totals);
        QCOMPARE(DatecsReply::taxTotals(data), totals);
    }

    // Rates arrive in percent, so unlike the totals they are not divided by 100.
    void taxRates() { QCOMPARE(DatecsReply::taxRates("21.00, 7.00,0.00"), (QList<double> { 21, 7, 0 })); }

    void article_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<int>("group");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("name");
        QTest::newRow("found") << QByteArray("P,42,C,1.20,0.000,Kafa") << false << 2 << 1.2 << "Kafa";
        // The name is all that follows the fifth comma, so its own commas and blanks survive.
        QTest::newRow("name with commas") << QByteArray("P,42,A,3.50,1,Sok, 0,2l") << false << 0 << 3.5 << "Sok, 0,2l";
        // Here the result and the number share a field, which leaves one comma fewer before the
        // name.
        QTest::newRow("no comma after the result") << QByteArray("P42,H,0.99,2,Hljeb") << false << 7 << 0.99 << "Hljeb";
        QTest::newRow("group past H is H") << QByteArray("P,42,Z,1,0,X") << false << 7 << 1.0 << "X";
        QTest::newRow("no group letter") << QByteArray("P,42,,1,0,X") << false << 0 << 1.0 << "X";
        QTest::newRow("name cut to the article size")
            << QByteArray("P,42,B,2,0,Coca-Cola Zero") << false << 1 << 2.0 << "Coca-Cola";
        QTest::newRow("not there") << QByteArray("N") << true << 0 << 0.0 << QString();
        QTest::newRow("refused") << QByteArray("F") << true << 0 << 0.0 << QString();
        // F counts as missing when it stands alone. With fields behind it the flag is false, yet
        // price and name stay zero and empty.
        QTest::newRow("refused with more") << QByteArray("F,42,A,1,0,X") << false << 0 << 0.0 << QString();
    }
    void article()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, missing);
        QFETCH(int, group);
        QFETCH(double, price);
        QFETCH(QString, name);
        // Starts as the opposite of the expected value, so a parser that leaves the flag untouched
        // fails.
        bool none = !missing;
        const FPItem item = DatecsReply::article(42, data, 9, &none);
        QCOMPARE(none, missing);
        // The number comes from the argument: a reply such as N does not hold it.
        QCOMPARE(item.id, 42);
        QCOMPARE(item.taxGroup, group);
        QCOMPARE(item.price, price);
        QCOMPARE(item.name, name);
    }

    void operatorName_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("name");
        // A semicolon goes before a comma: splitting at the last comma here would give
        // 0000;Ana;Marko.
        QTest::newRow("after the last ;") << QByteArray("1,0000;Ana;Marko") << "Marko";
        QTest::newRow("last field") << QByteArray("1,x,Ana Kasa") << "Ana Kasa";
        // The size is given because the literal holds a zero byte, where a plain conversion would
        // stop.
        QTest::newRow("up to a zero byte") << QByteArray("1,Ana\0junk", 10) << "Ana";
        QTest::newRow("nothing") << QByteArray() << QString();
    }
    void operatorName()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, name);
        QCOMPARE(DatecsReply::operatorName(data), name);
    }
};

QTEST_GUILESS_MAIN(TestDatecsReply)
#include "tst_datecsreply.moc"
