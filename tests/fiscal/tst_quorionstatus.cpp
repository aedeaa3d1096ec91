/*
 * Parses made-up status replies with QuorionStatus and checks the rows and getters that come out.
 * reply() builds a reply of a chosen length, the tests overwrite single fields or append counters,
 * and ids() and value() pick the rows apart. Fields sit at fixed offsets up to byte 50, while the
 * counters are text separated by '|' from byte 52 on. A field that the reply does not hold in full
 * gets no row.
 */
#include "fiscal/drivers/quorionstatus.h"

#include <QTest>

namespace {

// A status reply of the given length: ACK, error code, state 'R', the rest counting up from 0x20.
QByteArray reply(int length, int error = 0)
{
    QByteArray data;
    // These three bytes are appended whatever the length; the cut at the end makes replies of one
    // or two bytes possible.
    data.append(char(0x06)).append(char(error)).append('R');
    // Each filler byte differs from its neighbours, and its value gives its offset away: byte 11
    // is 0x2B.
    for (int i = 3; i < length; ++i)
        data.append(char(0x20 + i));
    return data.left(length);
}

QList<int> ids(const QuorionStatus &status)
{
    QList<int> list;
    for (const QuorionStatus::Row &row : status.rows())
        list.append(row.id);
    return list;
}

// An id without a row gives an invalid QVariant, so a missing field does not pass for a value of 0
// or an empty text.
QVariant value(const QuorionStatus &status, int id)
{
    for (const QuorionStatus::Row &row : status.rows())
        if (row.id == id)
            return row.value;
    return QVariant();
}

} // namespace

// A Quorion status reply read on its own: which rows a reply of each length fills, the counters behind byte
// 52, and the receipt number and error code it carries.
class TestQuorionStatus : public QObject
{
    Q_OBJECT

private slots:
    void rowsByLength_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("hasReceipt");
        QTest::addColumn<int>("error");
        // Below 50 a row's id is the offset of its first byte. Byte 0, the ACK, has no row, so a
        // reply of one byte gives none.
        QTest::newRow("ACK alone") << reply(1) << QList<int> {} << false << 0;
        QTest::newRow("error code only") << reply(2, 6) << QList<int> { 1 } << false << 6;
        // Row 7 takes bytes 7 and 8, and an eight-byte reply ends at byte 7.
        QTest::newRow("eight bytes: ProgNumber does not fit")
            << reply(8) << QList<int> { 1, 2, 3, 4, 5, 6 } << false << 0;
        // The receipt number takes bytes 11 to 14, so 15 bytes is the shortest reply that has one.
        QTest::newRow("fourteen bytes: no receipt number")
            << reply(14) << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10 } << false << 0;
        QTest::newRow("fifteen bytes") << reply(15, 172) << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11 } << true
                                       << 172;
        // The time starts at 46 and is five bytes long, which makes 51 the shortest reply with all
        // the fixed rows.
        QTest::newRow("up to the time") << reply(51)
                                        << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 18, 35, 46 } << true
                                        << 0;
        // Byte 51 is present here but adds no row.
        QTest::newRow("52 bytes: no counters yet")
            << reply(52) << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 18, 35, 46 } << true << 0;
        // Counter rows are numbered from 50 in order, no longer by their offset.
        QTest::newRow("one counter byte")
            << reply(52) + "7" << QList<int> { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 18, 35, 46, 50 } << true << 0;
    }
    void rowsByLength()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<int>, rows);
        QFETCH(bool, hasReceipt);
        QFETCH(int, error);
        const QuorionStatus status(data);
        QCOMPARE(ids(status), rows);
        QCOMPARE(status.hasReceiptNumber(), hasReceipt);
        QCOMPARE(status.errorCode(), error);
        // Names are compared by place, so rows() has to keep the order of initialRows(). A short
        // reply fills only the start of that list, hence the double bound.
        const QList<QPair<int, QString>> &known = QuorionStatus::initialRows();
        for (int i = 0; i < status.rows().size() && i < known.size(); ++i)
            QCOMPARE(status.rows().at(i).name, known.at(i).second);
    }

    void fieldValues_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QVariant>("expected");
        // As a signed char, 200 would come out as -56.
        QTest::newRow("error code unsigned") << 1 << QVariant(200);
        QTest::newRow("printer state as a letter") << 2 << QVariant(QStringLiteral("O"));
        QTest::newRow("transaction state signed") << 3 << QVariant(-1);
        QTest::newRow("ProgNumber as hex") << 7 << QVariant(QStringLiteral("12ab"));
        // Leading zeros stay: four bytes always make eight hex digits.
        QTest::newRow("receipt number as hex") << 11 << QVariant(QStringLiteral("0000012c"));
        QTest::newRow("model as text") << 16 << QVariant(QStringLiteral("FM"));
        QTest::newRow("time as text") << 46 << QVariant(QStringLiteral("10:05"));
    }
    void fieldValues()
    {
        QFETCH(int, id);
        QFETCH(QVariant, expected);
        // Every replacement below is as long as the bytes it replaces, so the offsets of the later
        // fields do not shift.
        QByteArray data = reply(51);
        data[1] = char(200);
        data[2] = 'O';
        data[3] = char(0xFF);
        data.replace(7, 2, QByteArray::fromHex("12ab"));
        data.replace(11, 4, QByteArray::fromHex("0000012c"));
        data.replace(16, 2, "FM");
        data.replace(46, 5, "10:05");
        const QuorionStatus status(data);
        QCOMPARE(value(status, id), expected);
    }

    void receiptNumber_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<int>("expected");
        // The high byte comes first: 0x012C is 1 x 256 + 44 = 300.
        QTest::newRow("300") << QByteArray::fromHex("0000012c") << 300;
        QTest::newRow("largest int") << QByteArray::fromHex("7fffffff") << 2147483647;
        // 0x80000000 is one more than an int can hold. The number then reads as 0, although
        // hasReceiptNumber() stays true because the bytes are there.
        QTest::newRow("past the int range") << QByteArray::fromHex("80000000") << 0;
    }
    void receiptNumber()
    {
        QFETCH(QByteArray, number);
        QFETCH(int, expected);
        QByteArray data = reply(15);
        data.replace(11, 4, number);
        const QuorionStatus status(data);
        QVERIFY(status.hasReceiptNumber());
        QCOMPARE(status.receiptNumber(), expected);
    }

    void counters_data()
    {
        QTest::addColumn<QByteArray>("counters");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<bool>("hasZ");
        QTest::addColumn<int>("lastZ");
        QTest::addColumn<bool>("hasAmount");
        QTest::addColumn<double>("amount");
        // The third counter is the last Z number. The amount adds the seventh to tenth counters,
        // in hundredths: 1000 + 180 + 0 + 0 = 1180, so 11.80.
        QTest::newRow("all fourteen") << QByteArray("5|120|37|4|0|2|1000|180|0|0|0|0|0|0") << 14 << true << 37 << true
                                      << 11.8;
        // Counters after the fourteenth get no row.
        QTest::newRow("more than fourteen")
            << QByteArray("5|120|37|4|0|2|1000|180|0|0|0|0|0|0|9|9") << 14 << true << 37 << true << 11.8;
        QTest::newRow("up to the Z number") << QByteArray("5|120|37") << 3 << true << 37 << false << 0.0;
        // Without the third counter lastZNumber() gives 0, so callers need hasLastZNumber() to
        // tell this from a real 0.
        QTest::newRow("two only") << QByteArray("5|120") << 2 << false << 0 << false << 0.0;
        // The seventh counter is enough for an amount; those missing after it add nothing.
        QTest::newRow("first taxable amount alone") << QByteArray("0|0|1|0|0|0|1000") << 7 << true << 1 << true << 10.0;
        // 100 + 21 + 300 + 63 = 484, so 4.84; the 999s lie past the tenth counter.
        QTest::newRow("later counters add nothing")
            << QByteArray("0|0|1|0|0|0|100|21|300|63|999|999|999|1") << 14 << true << 1 << true << 4.84;
    }
    void counters()
    {
        QFETCH(QByteArray, counters);
        QFETCH(int, rowCount);
        QFETCH(bool, hasZ);
        QFETCH(int, lastZ);
        QFETCH(bool, hasAmount);
        QFETCH(double, amount);
        const QuorionStatus status(reply(52) + counters);
        // The 52 fixed bytes give 15 rows. With 14 counters that makes 29, and the last id is 50 +
        // 14 - 1 = 63.
        QCOMPARE(status.rows().size(), 15 + rowCount);
        QCOMPARE(status.rows().last().id, 50 + rowCount - 1);
        QCOMPARE(status.hasLastZNumber(), hasZ);
        QCOMPARE(status.lastZNumber(), lastZ);
        QCOMPARE(status.hasAmount(), hasAmount);
        QCOMPARE(status.amount(), amount);
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 1 << "Invalid Entry";
        QTest::newRow("gap in the register's codes") << 26 << QString();
        QTest::newRow("last of the register") << 75 << "Enter Lease Code";
        QTest::newRow("between the ranges") << 100 << QString();
        QTest::newRow("first of the fiscal module") << 129 << "the fiscal memory is full.";
        QTest::newRow("last") << 176 << "Battery to low";
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        // The size pins the whole table, so a text added or lost is noticed even if its code is
        // not among the rows.
        QCOMPARE(QuorionStatus::errorTexts().size(), 118);
        QCOMPARE(QuorionStatus::errorTexts().value(code), text);
    }
};

QTEST_MAIN(TestQuorionStatus)
#include "tst_quorionstatus.moc"
