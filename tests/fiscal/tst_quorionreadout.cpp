/*
 * Feeds hand-built buffers to the QuorionReadout parsers and checks what they extract; no printer
 * or port takes part. Each test slot runs once per row of its _data slot. The three parsers report
 * short input differently: taxRate counts missing bytes as zero, article returns false, and
 * turnover returns a kind of its own.
 */
#include "fiscal/drivers/quorionreadout.h"

#include <QTest>

namespace {

// A tax read-out buffer: the position byte at 5 and the rate's bytes from 33 on.
QByteArray taxBuffer(int length, char position, const QByteArray &rate)
{
    // Zero filling makes bytes that a row does not set read as a rate of 0. The length check below
    // keeps the position byte from being written past the end of a short buffer.
    QByteArray buffer(length, '\0');
    if (length > 5)
        buffer[5] = position;
    // Rate bytes that do not fit are dropped, which is how a row gets a rate cut short.
    for (int i = 0; i < rate.size() && 33 + i < length; ++i)
        buffer[33 + i] = rate.at(i);
    return buffer;
}

} // namespace

// The data a Quorion read-out collects, read on its own: a tax rate and its position, an article record
// (short ones included), and which system report lines carry the day's turnover.
class TestQuorionReadout : public QObject
{
    Q_OBJECT

private slots:
    void taxRate_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("rate");
        // The rate is stored low byte first in hundredths: 34 08 00 is 0x0834 = 2100, so 21.00.
        // The index is the position less one, 3 - 1 = 2.
        QTest::newRow("21 percent at the third place") << taxBuffer(40, 3, QByteArray::fromHex("340800")) << 2 << 21.0;
        // 0x030201 is 197121, so the third byte counts too.
        QTest::newRow("all three bytes") << taxBuffer(36, 1, QByteArray::fromHex("010203")) << 0 << 1971.21;
        // A length of 34 leaves only 0x34 = 52, read as 0.52.
        QTest::newRow("the rate's first byte only") << taxBuffer(34, 2, QByteArray::fromHex("3408")) << 1 << 0.52;
        QTest::newRow("no rate bytes") << taxBuffer(33, 2, QByteArray()) << 1 << 0.0;
        // A missing position counts as 0, which gives index -1.
        QTest::newRow("no position byte") << taxBuffer(5, 0, QByteArray()) << -1 << 0.0;
        // 0xFF is read as -1, not 255, and so gives -2.
        QTest::newRow("position byte signed") << taxBuffer(36, char(0xFF), QByteArray()) << -2 << 0.0;
    }
    void taxRate()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, index);
        QFETCH(double, rate);
        const QuorionReadout::TaxRate read = QuorionReadout::taxRate(buffer);
        QCOMPARE(read.index, index);
        QCOMPARE(read.rate, rate);
    }

    void article_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("taxGroup");
        QTest::addColumn<double>("price");
        // Counting from 0, field 1 is the id, 2 the quoted name, 4 the tax group and 7 the price
        // with a decimal comma. Tax group 2 becomes 1, as the item counts from 0.
        QTest::newRow("as programmed") << QByteArray("10000;12;\"Kafa\";;2;;;1,50\n") << true << 12 << "Kafa" << 1
                                       << 1.5;
        // The length of 29 has to be given, since QByteArray would otherwise end at the first NUL.
        QTest::newRow("name padded with NUL bytes")
            << QByteArray("10000;12;\"Kafa\"\0\0\0;;1;;;2,00\n", 29) << true << 12 << "Kafa" << 0 << 2.0;
        QTest::newRow("name in UTF-8") << QString::fromUtf8("10000;7;\"Čaj\";;3;;;0,90\n").toUtf8() << true << 7
                                       << QString::fromUtf8("Čaj") << 2 << 0.9;
        QTest::newRow("another article") << QByteArray("10000;13;\"Sok\";;1;;;1,00\n") << true << 13 << "Sok" << 0
                                         << 1.0;
        // The price would be the eighth field. Without it the whole record is refused and the item
        // keeps its defaults, even though id and name could be read.
        QTest::newRow("seven fields") << QByteArray("10000;12;\"Kafa\";;2;;") << false << 0 << QString() << 0 << 0.0;
        QTest::newRow("empty buffer") << QByteArray() << false << 0 << QString() << 0 << 0.0;
    }
    void article()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, complete);
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(int, taxGroup);
        QFETCH(double, price);
        FPItem item;
        QCOMPARE(QuorionReadout::article(buffer, &item), complete);
        QCOMPARE(item.id, id);
        QCOMPARE(item.name, name);
        QCOMPARE(item.taxGroup, taxGroup);
        QCOMPARE(item.price, price);
    }

    void turnover_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::newRow("turnover") << QByteArray("1;1;1;1;1;0;0;0;123,45") << int(QuorionReadout::Turnover) << 123.45;
        // The amount is the ninth field; blanks around it and fields after it do no harm.
        QTest::newRow("turnover with more fields")
            << QByteArray("1;1;1;1;1;0;0;0; 80,00 ;5;6") << int(QuorionReadout::Turnover) << 80.0;
        // The prefix matches but the ninth field is missing, so the line is told apart from an
        // unrelated one.
        QTest::newRow("eight fields") << QByteArray("1;1;1;1;1;0;0;0") << int(QuorionReadout::ShortTurnover) << -1.0;
        QTest::newRow("prefix alone") << QByteArray("1;1;1;1;1;") << int(QuorionReadout::ShortTurnover) << -1.0;
        QTest::newRow("another line") << QByteArray("1;1;1;1;2;0;0;0;9,99") << int(QuorionReadout::OtherLine) << -1.0;
        QTest::newRow("empty line") << QByteArray() << int(QuorionReadout::OtherLine) << -1.0;
    }
    void turnover()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(double, amount);
        // Starting at -1 shows whether turnover() wrote the amount; a start of 0 would look like a
        // day without sales.
        double read = -1;
        QCOMPARE(int(QuorionReadout::turnover(line, &read)), kind);
        QCOMPARE(read, amount);
    }
};

QTEST_MAIN(TestQuorionReadout)
#include "tst_quorionreadout.moc"
