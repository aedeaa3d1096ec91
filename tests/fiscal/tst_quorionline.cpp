#include "fakequorion.h"
#include "fiscal/drivers/quorion.h"
#include "io/ports/serial/serialport.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Receipts from a CR21 in its own thread over a serial port at 57600 baud to the fake Quorion printer.
class TestQuorionLine : public QObject
{
    Q_OBJECT

private slots:
    void receiptGetsThePrintersNumber_data()
    {
        QTest::addColumn<QByteArray>("refused");
        QTest::addColumn<int>("fiscalId");
        QTest::newRow("printed") << QByteArray() << 300;
        QTest::newRow("payment refused") << QByteArray("F2;2;;1") << 0;
    }
    void receiptGetsThePrintersNumber()
    {
        QFETCH(QByteArray, refused);
        QFETCH(int, fiscalId);
        FakeQuorion printer;
        printer.printMs = 20;
        if (!refused.isEmpty())
            printer.errors.insert(refused, 10);
        FakeDeviceLine line(57600, printer.answerer());
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        port.setObjectName(QStringLiteral("fp-port"));
        port.setAddress(line.path());
        port.setBaudRate(57600);
        port.start();
        auto fp = std::make_unique<CR21>();
        connect(&port, &SerialPort::received, fp.get(), &QUORION::read);
        connect(fp.get(), &QUORION::sent, &port, &SerialPort::write);
        fp->start();

        FPReceipt receipt;
        receipt.id = 31;
        receipt.user.id = 1;
        receipt.user.name = QStringLiteral("Ana");
        FPSale line1;
        line1.item = 5;
        line1.quantity = 2;
        line1.price = 1.5;
        FPSale line2 = line1;
        line2.item = 6;
        receipt.sales = { line1, line2 };
        FPPayment cash;
        cash.received = 10;
        receipt.payments = { cash };
        QSignalSpy done(&receipt, &FPReceipt::completed);
        QSignalSpy failed(&receipt, &FPReceipt::failed);
        fp->printReceipt(&receipt);
        QTRY_COMPARE_WITH_TIMEOUT(done.count() + failed.count(), 1, 30000);
        QCOMPARE(done.count(), fiscalId > 0 ? 1 : 0);
        QCOMPARE(receipt.fiscalId(), fiscalId);
        const auto requests = line.with([&printer]() { return printer.requests; });
        QCOMPARE(requests.first(), QByteArray("F0"));
        QCOMPARE(requests.last(), QByteArray("F2;2;;1"));
        fp.reset();
        line.stop();
    }
};

QTEST_MAIN(TestQuorionLine)
#include "tst_quorionline.moc"
