/*
 * Checks the bytes that EpsonTMT81FCommand builds, with one table row for one set of arguments. Qt
 * Test runs each test slot once per row of the slot with the same name plus _data, and QFETCH
 * pulls the columns by name, so the names on both sides must agree. Prices and quantities go out
 * as scaled whole numbers, high byte first. The later slots look at text: names fitted into a
 * record, a display line of fixed width and letters replaced by plain ones.
 */
#include "fiscal/drivers/epsontmt81fcommand.h"

#include <QTest>

// The data fields of the Epson TM-T81F commands, byte for byte.
class TestEpsonTMT81FCommand : public QObject
{
    Q_OBJECT

private slots:
    void data_data()
    {
        using C = EpsonTMT81FCommand;
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("4 bytes of -1") << C::long32(-1) << QByteArray::fromHex("ffffffff");
        QTest::newRow("4 bytes keep the low 32 bits") << C::long32(0x123456789LL) << QByteArray::fromHex("23456789");
        // -100 is 0xffffff9c in 32 bits; the fifth byte in front must be ff as well, or the value
        // would read as a large positive one.
        QTest::newRow("5 bytes sign-extend") << C::long40(-100) << QByteArray::fromHex("ffffffff9c");
        QTest::newRow("5 bytes of 20.00") << C::long40(2000) << QByteArray::fromHex("00000007d0");
        QTest::newRow("word") << C::word(1000) << QByteArray::fromHex("03e8");
        QTest::newRow("flag on") << C::flag(true) << QByteArray::fromHex("ffff");
        QTest::newRow("flag off") << C::flag(false) << QByteArray::fromHex("0000");
        // The quantity goes in thousandths: 1.5 is 1500, 0x5dc. A price of 0 leaves the price out,
        // so the command ends after 9 bytes.
        QTest::newRow("sale without price") << C::sale(7, 1.5, 0) << QByteArray::fromHex("0200000007000005dc");
        // A price adds six bytes: 2.35 is 235 hundredths, 0xeb.
        QTest::newRow("sale") << C::sale(7, 1, 2.35) << QByteArray::fromHex("0200000007000003e80000000000eb");
        // Only the quantity carries the sign of a return: -1000 is 0xfffffc18, while the price
        // stays at +200, 0xc8.
        QTest::newRow("return of a sale") << C::sale(7, -1, 2) << QByteArray::fromHex("0200000007fffffc180000000000c8");
        // The first byte tells off (05) from up (06). The value is negative in both: 10 percent is
        // -1000 hundredths, 0xfffffc18.
        QTest::newRow("percent off") << C::percentDiscount(10) << QByteArray::fromHex("05fffffc18");
        QTest::newRow("percent up") << C::percentDiscount(-10) << QByteArray::fromHex("06fffffc18");
        // Halves round upward: -12.5 gives -12.
        QTest::newRow("percent off, half") << C::percentDiscount(0.125) << QByteArray::fromHex("05fffffff4");
        // The sign is negative before rounding here too, so -12.5 again gives -12, 0xfffffff4.
        QTest::newRow("percent up, half") << C::percentDiscount(-0.125) << QByteArray::fromHex("06fffffff4");
        QTest::newRow("percent 0") << C::percentDiscount(0) << QByteArray::fromHex("0500000000");
        // Unlike the percent, an amount goes as a positive number: 2.50 is 250, 0xfa, with 04 for
        // off and 03 for up.
        QTest::newRow("amount off") << C::amountDiscount(2.5) << QByteArray::fromHex("04000000fa");
        QTest::newRow("amount up") << C::amountDiscount(-2.5) << QByteArray::fromHex("03000000fa");
        // The value is positive here, so rounding 12.5 upward gives 13, 0x0d.
        QTest::newRow("amount off, half") << C::amountDiscount(0.125) << QByteArray::fromHex("040000000d");
        QTest::newRow("cash 20.00") << C::payment(20, 0) << QByteArray::fromHex("0900000007d0");
        // The first byte is 9 plus the payment type: 3 gives 12, 0x0c.
        QTest::newRow("card, kind 12") << C::payment(6, 3) << QByteArray::fromHex("0c0000000258");
        // Type 9 gives 10, the same byte as 9 + 1, and not 18.
        QTest::newRow("payment type past 7") << C::payment(1, 9) << QByteArray::fromHex("0a0000000064");
        QTest::newRow("withdrawal") << C::deposit(-1, 1) << QByteArray::fromHex("01ffffffff9c");
        QTest::newRow("text line filled") << C::textLine(QStringLiteral("Hvala"), 8) << QByteArray("\x01Hvala   ");
        // The width is a minimum: shorter text is filled with blanks, longer text passes whole.
        QTest::newRow("text line not cut")
            << C::textLine(QStringLiteral("Hvala na posjeti"), 8) << QByteArray("\x01Hvala na posjeti");
        // Day, month and year take two decimal digits to a byte, so 31 is sent as 0x31; a zero
        // byte follows each date.
        QTest::newRow("report days") << C::dateRange(QDateTime(QDate(2018, 12, 1), QTime()),
                                                     QDateTime(QDate(2018, 12, 31), QTime()))
                                     << QByteArray::fromHex("0112180031121800");
        QTest::newRow("report numbers") << C::numberRange(1, 300) << QByteArray::fromHex("000000010000012c");
        // The order is day, month, year, weekday, minute, hour. Weekdays run from Sunday as 1 to
        // Saturday as 7, whereas QDate::dayOfWeek() gives Sunday as 7.
        QTest::newRow("clock on a Sunday")
            << C::dateTime(QDateTime(QDate(2018, 12, 23), QTime(18, 35))) << QByteArray::fromHex("231218013518");
        QTest::newRow("clock on a Saturday")
            << C::dateTime(QDateTime(QDate(2018, 12, 29), QTime(7, 5))) << QByteArray::fromHex("291218070507");
        // Each rate sits in the slot of its index, in hundredths: 21 is 2100, 0x0834, in slot 0
        // and 7 is 700, 0x02bc, in slot 2. Slot 1, which has no rate, is 0. The text is
        // right-aligned in 13 characters.
        QTest::newRow("tax table") << C::taxTable({ { 0, 21 }, { 2, 7 } }, QStringLiteral("02012345"))
                                   << QByteArray::fromHex("ffff0834000002bc000000000000ffffffffffff")
                + QByteArray("     02012345");
        // The name is filled to 40 characters, so the four bytes after it keep their place. The
        // price 1.2 goes as 120, 0x78.
        QTest::newRow("article") << C::article(3, 1.2, 0, QStringLiteral("Djus"))
                                 << QByteArray::fromHex("000000030000007801")
                + QByteArray("Djus").leftJustified(40, ' ') + QByteArray::fromHex("000003e8");
        // The length 20 is given because the bytes start with a zero, which would otherwise end
        // the string. The literal is split before Ana since A is a hex digit and would join the
        // escape.
        QTest::newRow("login, short name") << C::operatorRecord(3, 258, QStringLiteral("Ana"))
                                           << QByteArray("\x00\x03"
                                                         "Ana             "
                                                         "\x01\x02",
                                                         20);
        // Only the low 16 bits of the id are sent: 0x10002 becomes 0x0002.
        QTest::newRow("login, id of 17 bits") << C::operatorRecord(3, 0x10002, QStringLiteral("Ana"))
                                              << QByteArray("\x00\x03"
                                                            "Ana             "
                                                            "\x00\x02",
                                                            20);
    }
    void data()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        QCOMPARE(data.toHex(' '), expected.toHex(' '));
    }

    void operatorName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        QTest::newRow("16 characters") << QStringLiteral("Blagajna Prodaja") << QStringLiteral("Blagajna Prodaja");
        QTest::newRow("17 without a blank")
            << QStringLiteral("Blagajnaprodavnic") << QStringLiteral("Blagajnaprodavni");
        // Two middle words as initials bring the name to 8 + 1 + 7 = 16 characters, so the first
        // word stays whole.
        QTest::newRow("first names to initials")
            << QStringLiteral("Blagajna Jutarnja Smjena Dva") << QStringLiteral("Blagajna J.S.Dva");
        // Even with the initial the name is too long, so its end is cut: 2 + 12 + 2 = 16.
        QTest::newRow("initials and then cut")
            << QStringLiteral("Aleksandra Dragutinovic-Petrovic") << QStringLiteral("A.Dragutinovic-P");
    }
    void operatorName()
    {
        QFETCH(QString, name);
        QFETCH(QString, sent);
        const QByteArray record = EpsonTMT81FCommand::operatorRecord(3, 1, name);
        QCOMPARE(record.size(), 20);
        // The name lies between two bytes of number and two of id. Expected names need exactly 16
        // characters, as a shorter one would come back with its filling blanks.
        QCOMPARE(QString::fromUtf8(record.mid(2, 16)), sent);
    }

    void displayLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("line");
        QTest::newRow("name and price") << QStringLiteral("Sok") << 1.5 << 12 << QStringLiteral("Sok     1.50");
        // The price is kept whole: 12.50 and a blank take 6 of the 12 places, which leaves 6 for
        // the name.
        QTest::newRow("price over a long name")
            << QStringLiteral("Cokoladni keks") << 12.5 << 12 << QStringLiteral("Cokola 12.50");
        QTest::newRow("no name") << QString() << 0.0 << 6 << QStringLiteral("  0.00");
    }
    void displayLine()
    {
        QFETCH(QString, name);
        QFETCH(double, price);
        QFETCH(int, width);
        QFETCH(QString, line);
        QCOMPARE(EpsonTMT81FCommand::displayLine(name, price, width), line);
    }

    void plainLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // The result can be longer than the input: the euro sign becomes three letters, so 16
        // characters turn into 18.
        QTest::newRow("small letters and euro")
            << QStringLiteral("Čokolada šećer €") << QStringLiteral("Cokolada secer EUR");
        QTest::newRow("capitals") << QStringLiteral("ČĆĐŽŠ") << QStringLiteral("CCDjZS");
        QTest::newRow("small dj and z") << QStringLiteral("đžš") << QStringLiteral("djzs");
        QTest::newRow("other letters stay") << QStringLiteral("Ünë") << QStringLiteral("Ünë");
    }
    void plainLetters()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(EpsonTMT81FCommand::plainLetters(text), plain);
    }
};

QTEST_MAIN(TestEpsonTMT81FCommand)
#include "tst_epsontmt81fcommand.moc"
