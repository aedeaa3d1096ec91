/*
 * Checks the functions that turn the payload bytes of a printer reply into numbers, yes/no
 * answers, texts and records. They are static and work on byte arrays alone, so no driver or queue
 * takes part. Where a test slot has a _data partner, Qt Test runs the partner first and then calls
 * the slot once per row, and QFETCH reads that row's columns by name. Short and empty payloads
 * come back in several tests, since they must give fixed default values instead of a read past the
 * end.
 */
#include "epsonframes.h"
#include "fiscal/drivers/epsontmt81freply.h"

#include <QTest>

#include <climits>

using EpsonFrames::number;

// The fields, success rules, error texts and records of the Epson TM-T81F replies.
class TestEpsonTMT81FReply : public QObject
{
    Q_OBJECT

private slots:
    // A field is an unsigned number with its high byte first: 03 E8 is 3 * 256 + 232 = 1000.
    void field_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("value");
        QTest::newRow("word") << QByteArray::fromHex("03e8") << 0 << 2 << 1000;
        QTest::newRow("inside") << QByteArray::fromHex("ff0001ff") << 1 << 2 << 1;
        // A missing byte is read as 0 but still holds its place, so the single byte 01 in a field
        // of two is 01 00 = 256, not 1.
        QTest::newRow("past the end counts as 0") << QByteArray::fromHex("01") << 0 << 2 << 256;
        QTest::newRow("wholly past the end") << QByteArray() << 4 << 4 << 0;
        QTest::newRow("largest int") << QByteArray::fromHex("7fffffff") << 0 << 4 << INT_MAX;
        // 80000000 is one more than INT_MAX. The result is 0 rather than a negative number, so a
        // caller cannot tell it from a real zero.
        QTest::newRow("past an int gives 0") << QByteArray::fromHex("80000000") << 0 << 4 << 0;
        // Five bytes do not fit a 32-bit sum, so the high byte has to count as well: the next row
        // is 2^32, whose low four bytes alone would also look like 0.
        QTest::newRow("5 bytes") << QByteArray::fromHex("00000007d0") << 0 << 5 << 2000;
        QTest::newRow("5 bytes past an int") << QByteArray::fromHex("0100000000") << 0 << 5 << 0;
    }
    void field()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, offset);
        QFETCH(int, size);
        QFETCH(int, value);
        QCOMPARE(EpsonTMT81FReply::field(data, offset, size), value);
    }

    // allSet and zeroWord compare the whole payload, while startsWithZeroWord looks at the first
    // two bytes only. That is why 00 00 00 07 passes just the last of them, and one zero byte or
    // an empty payload passes none.
    void rules_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("allSet");
        QTest::addColumn<bool>("zeroWord");
        QTest::addColumn<bool>("startsWithZeroWord");
        QTest::newRow("FF FF") << QByteArray::fromHex("ffff") << true << false << false;
        QTest::newRow("00 00") << QByteArray::fromHex("0000") << false << true << true;
        QTest::newRow("00 00 and more") << QByteArray::fromHex("00000007") << false << false << true;
        QTest::newRow("FF FF and more") << QByteArray::fromHex("ffff00") << false << false << false;
        QTest::newRow("00 01") << QByteArray::fromHex("0001") << false << false << false;
        QTest::newRow("one zero byte") << QByteArray::fromHex("00") << false << false << false;
        QTest::newRow("empty") << QByteArray() << false << false << false;
    }
    void rules()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, allSet);
        QFETCH(bool, zeroWord);
        QFETCH(bool, startsWithZeroWord);
        QCOMPARE(EpsonTMT81FReply::allSet(payload), allSet);
        QCOMPARE(EpsonTMT81FReply::zeroWord(payload), zeroWord);
        QCOMPARE(EpsonTMT81FReply::startsWithZeroWord(payload), startsWithZeroWord);
    }

    void receiptErrorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("Nema greške");
        QTest::newRow("not paid") << 11 << QStringLiteral("Račun nije plaćen");
        QTest::newRow("last of the table") << 14 << QStringLiteral("Dnevni izveštaj je prekoračen");
        // The fallback text joins the number without a blank, and the expected string has to keep
        // that form.
        QTest::newRow("past the table, no blank") << 15 << QStringLiteral("Nepoznata greska15");
    }
    void receiptErrorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(EpsonTMT81FReply::receiptErrorText(code), text);
    }

    void printerErrorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Printer error codes have a table apart from the receipt errors, with unused codes in
        // between: both 0 and 3 get the fallback text with the number.
        QTest::newRow("reserved 1") << 1 << QStringLiteral("Rezervisano");
        QTest::newRow("reserved 34") << 34 << QStringLiteral("Rezervisano");
        QTest::newRow("paper") << 2 << QStringLiteral("Nema papira");
        QTest::newRow("fiscal memory") << 16 << QStringLiteral("Fiskalna greška 0. Error recording in fiscal memory");
        QTest::newRow("two blanks") << 38 << QStringLiteral("Greska  u memoriji terminala");
        QTest::newRow("last") << 47 << QStringLiteral("Stavljena SD kartica sa drugog FP, dozvoljeno samo citanje");
        QTest::newRow("0") << 0 << QStringLiteral("Nepoznata greska kod: 0");
        QTest::newRow("gap in the table") << 3 << QStringLiteral("Nepoznata greska kod: 3");
    }
    void printerErrorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(EpsonTMT81FReply::printerErrorText(code), text);
    }

    void pib_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("pib");
        // Zero bytes after the digits must not end up in the string, where they would make it
        // differ from the same digits typed by a user.
        QTest::newRow("zero bytes after") << QByteArray("02012345") + QByteArray(5, '\0') << QStringLiteral("02012345");
        QTest::newRow("blanks around") << QByteArray("  02012345   ") << QStringLiteral("02012345");
        // The input has 16 digits, of which the last three are beyond the field and are dropped.
        QTest::newRow("only 13 bytes") << QByteArray("1234567890123456") << QStringLiteral("1234567890123");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void pib()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, pib);
        QCOMPARE(EpsonTMT81FReply::pib(payload), pib);
    }

    void taxRates_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<double>>("rates");
        // Rates are two-byte hundredths of a percent: 09 C4 is 2500 and gives 25, 03 52 is 850 and
        // gives 8.5. Six rates take the first 12 of the 18 bytes.
        QTest::newRow("18 bytes") << QByteArray::fromHex("09c40352") + QByteArray(14, '\0')
                                  << QList<double> { 25, 8.5, 0, 0, 0, 0 };
        QTest::newRow("the last six bytes unused") << QByteArray::fromHex("000100020003000400050006ffffffffffff")
                                                   << QList<double> { 0.01, 0.02, 0.03, 0.04, 0.05, 0.06 };
        // Any length other than 18 gives an empty list, not a list of zero rates; one byte less
        // and one byte more are both tried.
        QTest::newRow("17 bytes") << QByteArray(17, '\x01') << QList<double>();
        QTest::newRow("19 bytes") << QByteArray(19, '\x01') << QList<double>();
    }
    void taxRates()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QList<double>, rates);
        QCOMPARE(EpsonTMT81FReply::taxRates(payload), rates);
    }

    void article_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("taxGroup");
        QTest::addColumn<QString>("name");
        // Four numbers of four bytes fill offsets 0 to 15, with the price 250 in hundredths at
        // offset 12. The tax byte is at 16 and the name, padded to 40 characters, starts at 17.
        const QByteArray record = number(9, 4) + number(0, 4) + number(0, 4) + number(250, 4) + QByteArray(1, 2)
            + QByteArray("Sok").leftJustified(40, ' ') + number(0, 4);
        QTest::newRow("whole record") << record << 2.5 << 1 << QStringLiteral("Sok");
        // 19 bytes leave offsets 17 and 18 for the name, hence "So".
        QTest::newRow("name cut short") << record.left(19) << 2.5 << 1 << QStringLiteral("So");
        // The tax byte 2 above becomes group 1, so the group is the byte less one. Without the
        // byte the expected group is 255, which is 0 less one in an unsigned byte.
        QTest::newRow("no tax byte") << record.left(16) << 2.5 << 255 << QString();
        QTest::newRow("two bytes") << QByteArray::fromHex("0000") << 0.0 << 255 << QString();
    }
    void article()
    {
        QFETCH(QByteArray, payload);
        QFETCH(double, price);
        QFETCH(int, taxGroup);
        QFETCH(QString, name);
        // The id is the one asked for, whatever the record holds.
        const FPItem item = EpsonTMT81FReply::article(12, payload, 40);
        QCOMPARE(item.id, 12);
        QCOMPARE(item.price, price);
        QCOMPARE(item.taxGroup, taxGroup);
        QCOMPARE(item.name, name);
    }

    void reportTotal()
    {
        // The six turnovers are in hundredths: 10000 + 2550 + 50 = 12600, which gives 126.00. The
        // replacement below is as long as the part it overwrites, so the later offsets do not
        // move.
        QByteArray payload = EpsonFrames::reportInfo({ 10000, 2550, 0, 0, 0, 50 }, 41);
        // Turnovers per payment kind do not count.
        payload.replace(32, 5, number(99999, 5));
        QCOMPARE(EpsonTMT81FReply::reportTotal(payload), 126.0);
        QCOMPARE(EpsonTMT81FReply::reportTotal(QByteArray()), 0.0);
    }

    void date_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("summer");
        // Each byte holds two decimal digits, in the order minute, hour, day, month, year: 35 18
        // 23 12 18 is 18:35 on 23 December 2018. The last of the eight bytes is the summer time
        // mark.
        QTest::newRow("winter") << QByteArray::fromHex("3518231218000000")
                                << QDateTime(QDate(2018, 12, 23), QTime(18, 35)) << false;
        QTest::newRow("summer") << QByteArray::fromHex("0507010726000001") << QDateTime(QDate(2026, 7, 1), QTime(7, 5))
                                << true;
        // Only five bytes are given, so the summer time mark is missing too and has to read as
        // false.
        QTest::newRow("not a date") << QByteArray::fromHex("9999999999") << QDateTime() << false;
    }
    void date()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QDateTime, moment);
        QFETCH(bool, summer);
        QCOMPARE(EpsonTMT81FReply::date(payload), moment);
        QCOMPARE(EpsonTMT81FReply::summerTime(payload), summer);
    }
};

QTEST_MAIN(TestEpsonTMT81FReply)
#include "tst_epsontmt81freply.moc"
