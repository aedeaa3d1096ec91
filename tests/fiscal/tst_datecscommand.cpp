/*
 * Calls the static DatecsCommand builders with fixed arguments and compares the whole result byte
 * for byte, so a changed separator, sign or number of decimals fails. Qt Test runs a slot ending
 * in _data first, then calls the slot it belongs to once per row, where QFETCH takes the columns
 * by name and exact type. No port or printer takes part.
 */
#include "fiscal/drivers/datecscommand.h"

#include <QTest>

// The data fields of the Datecs commands.
class TestDatecsCommand : public QObject
{
    Q_OBJECT

private slots:
    void sale_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discountPrice");
        QTest::addColumn<double>("discountPercent");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("plain") << 2.0 << 1.2 << 0.0 << 0.0 << QByteArray("7#1.20*2.000");
        QTest::newRow("weighed") << 0.1234 << 10.0 << 0.0 << 0.0 << QByteArray("7#10.00*0.123");
        // Reductions are passed in as positive numbers and sent as negative ones; a comma
        // introduces a percentage, a semicolon an amount.
        QTest::newRow("percent off") << 1.0 << 5.0 << 0.0 << 10.0 << QByteArray("7#5.00*1.000,-10.00");
        QTest::newRow("amount off") << 1.0 << 5.0 << 0.5 << 0.0 << QByteArray("7#5.00*1.000;-0.50");
        // The printer takes one reduction: the percentage.
        QTest::newRow("both off") << 1.0 << 5.0 << 0.5 << 10.0 << QByteArray("7#5.00*1.000,-10.00");
        // A negative quantity puts a minus before the article as well and keeps its own sign; the
        // price stays positive.
        QTest::newRow("return") << -2.0 << 1.25 << 0.0 << 0.0 << QByteArray("-7#1.25*-2.000");
    }
    void sale()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, discountPrice);
        QFETCH(double, discountPercent);
        QFETCH(QByteArray, data);
        QCOMPARE(DatecsCommand::sale(7, quantity, price, discountPrice, discountPercent), data);
    }

    void payment_data()
    {
        QTest::addColumn<double>("received");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("cash, the rest") << 0.0 << 0 << QByteArray("\tP");
        QTest::newRow("card 12.50") << 12.5 << 2 << QByteArray("\tC12.50");
        QTest::newRow("last type") << 1.0 << 4 << QByteArray("\tV1.00");
        // Types outside 0 to 4 have no letter, on either side of the range: the amount follows the
        // tab directly.
        QTest::newRow("unknown type") << 3.0 << 5 << QByteArray("\t3.00");
        QTest::newRow("negative type") << 3.0 << -1 << QByteArray("\t3.00");
    }
    void payment()
    {
        QFETCH(double, received);
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QCOMPARE(DatecsCommand::payment(received, type), data);
    }

    void article_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        // The group is sent as a letter counted from A: 0 is A, 2 is C and 7 is H.
        QTest::newRow("group C") << 2 << 1.2 << "Kafa" << QByteArray("PC42,1.20,1.000,Kafa");
        QTest::newRow("no price programs 1.00") << 0 << 0.0 << "Sok" << QByteArray("PA42,1.00,1.000,Sok");
        // The test passes a limit of 9, which leaves the first nine characters of the name.
        QTest::newRow("name cut") << 7 << 3.0 << "Coca-Cola Zero" << QByteArray("PH42,3.00,1.000,Coca-Cola");
        QTest::newRow("letters stay UTF-8") << 1 << 2.0 << "Šećer" << QByteArray("PB42,2.00,1.000,Šećer");
    }
    void article()
    {
        QFETCH(int, group);
        QFETCH(double, price);
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QCOMPARE(DatecsCommand::article(42, group, price, name, 9), data);
    }

    void operatorData()
    {
        QCOMPARE(DatecsCommand::openReceipt(3, "7373"), QByteArray("3,7373,1"));
        QCOMPARE(DatecsCommand::writeUser(3, "7373", "Ana Anić"), QByteArray("3,7373,Ana Anić"));
    }

    void ranges()
    {
        const QDateTime from(QDate(2026, 3, 1), QTime(8, 0, 5));
        const QDateTime to(QDate(2026, 3, 2), QTime(20, 30, 0));
        // Dates are packed as day, month and two-digit year, so 1 March 2026 is 010326. The time
        // of day is dropped here but kept by journalRange.
        QCOMPARE(DatecsCommand::dateRange(from, to, false), QByteArray("010326,020326"));
        QCOMPARE(DatecsCommand::dateRange(from, to, true), QByteArray("*010326,020326"));
        QCOMPARE(DatecsCommand::journalRange('R', from, to), QByteArray("R,A,010326080005,020326203000"));
        QCOMPARE(DatecsCommand::journalRange('P', from, to), QByteArray("P,A,010326080005,020326203000"));
        // The largest unsigned 32-bit number: handled as a signed int it would come out as -1.
        QCOMPARE(DatecsCommand::numberRange(12, 4294967295u), QByteArray("12,4294967295"));
        QCOMPARE(DatecsCommand::dateTime(from), QByteArray("01-03-26 08:00:05"));
    }

    void taxRates_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("eight groups") << 8 << QByteArray("21.00,0.00,7.00,0.00,0.00,0.00,0.00,1.00");
        // A rate past the printer's groups is not sent.
        QTest::newRow("six groups") << 6 << QByteArray("21.00,0.00,7.00,0.00,0.00,0.00");
    }
    void taxRates()
    {
        QFETCH(int, count);
        QFETCH(QByteArray, data);
        // The pairs of group and rate are not in group order, yet the result is: 21 at place 0, 7
        // at place 2, 1 at place 7, and 0.00 where no rate is given.
        QCOMPARE(DatecsCommand::taxRates({ { 0, 21 }, { 2, 7 }, { 7, 1 }, { 6, 0 } }, count), data);
    }

    void barCodeHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("data");
        // The number sent is eight times the height, once that is held within 3 to 30: 15 gives
        // 120, and 99 gives 30 * 8 = 240.
        QTest::newRow("lowest") << 3 << QByteArray("B24");
        QTest::newRow("below the lowest") << 1 << QByteArray("B24");
        QTest::newRow("middle") << 15 << QByteArray("B120");
        QTest::newRow("highest") << 30 << QByteArray("B240");
        QTest::newRow("past the highest") << 99 << QByteArray("B240");
    }
    void barCodeHeight()
    {
        QFETCH(int, height);
        QFETCH(QByteArray, data);
        QCOMPARE(DatecsCommand::barCodeHeight(height), data);
    }

    void deposit()
    {
        QCOMPARE(DatecsCommand::deposit(0), QByteArray());
        QCOMPARE(DatecsCommand::deposit(25.5), QByteArray("25.50"));
        QCOMPARE(DatecsCommand::deposit(-10), QByteArray("-10.00"));
    }

    void logoRows()
    {
        // 17 pixels wide: two whole bytes a row, the pixel left over is not sent.
        QImage image(17, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        // The leftmost pixel is the highest bit: pixel 0 gives 80, and pixel 15 is the lowest bit
        // of the second byte, 01. Grey 100 weighs 32 * 100 = 3200, below 6432, so it counts as
        // dark.
        image.setPixel(15, 0, qRgb(100, 100, 100));
        image.setPixel(16, 0, qRgb(0, 0, 0));
        // Just light enough: 11 r + 16 g + 5 b reaches 6432 at 201 grey.
        image.setPixel(3, 1, qRgb(201, 201, 201));
        // 200 * 32 = 6400 is under the limit, so pixel 4 sets 08 while pixel 3 stays clear, and
        // the row is 0800.
        image.setPixel(4, 1, qRgb(200, 200, 200));
        QCOMPARE(DatecsCommand::logoRows(image), (QList<QByteArray> { "8001", "0800" }));
        QVERIFY(DatecsCommand::logoRows(QImage()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDatecsCommand)
#include "tst_datecscommand.moc"
