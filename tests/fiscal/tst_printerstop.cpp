#include "core/serviceowner.h"
#include "fakedeviceline.h"
#include "fakefiscalprinter.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/fiscalclosuremodel.h"
#include "io/ports/serial/serialport.h"
#include "logcapture.h"
#include "printerline.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Printers whose device never answers, or whose thread is stuck, are stopped within the bound and deleted.
class TestPrinterStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ServiceOwner::install(FiscalClosureModel::one, new FiscalClosureModel(), ServiceOwner::Table);
    }
    void cleanupTestCase() { ServiceOwner::resetTables(); }

    void silentDeviceDriverGoes_data()
    {
        QTest::addColumn<bool>("ownerStops");
        QTest::newRow("stopped by its owner") << true;
        QTest::newRow("deleted while it runs") << false;
    }
    void silentDeviceDriverGoes()
    {
        QFETCH(bool, ownerStops);
        FakeDeviceLine line(115200, [](const QByteArray &) { return QList<FakeDeviceLine::Output>(); });
        QVERIFY(line.isValid());
        line.start();
        SerialPort port;
        openPrinterPort(port, line.path(), 115200);
        auto fp = startPrinterOn<FP700>(port);
        FPReceipt receipt;
        receipt.id = 5;
        receipt.user.id = 1;
        FPSale line1;
        line1.item = 3;
        line1.quantity = 1;
        line1.price = 2.5;
        receipt.sales = { line1 };
        FPPayment cash;
        receipt.payments = { cash };
        fp->printReceipt(&receipt);
        // The first frame is on the line and waits for its reply.
        QTRY_VERIFY_WITH_TIMEOUT(line.heard().contains(char(0x03)), 60000);
        QVERIFY(fp->thread() != QThread::currentThread());
        if (ownerStops) {
            QVERIFY(fp->stop());
            QCOMPARE(fp->thread(), QThread::currentThread());
        }
        fp.reset();
        port.close();
        line.stop();
    }

    // A printer thread that does not end in time is logged and left; it ends once it is free again.
    void wedgedThreadIsLeft()
    {
        LogCapture log;
        FakeFiscalPrinter printer;
        printer.start();
        QTRY_VERIFY_WITH_TIMEOUT(printer.workTimer != nullptr, 60000);
        QSemaphore entered;
        QSemaphore release;
        QMetaObject::invokeMethod(
            &printer,
            [&entered, &release]() {
                entered.release();
                release.acquire();
            },
            Qt::QueuedConnection);
        QVERIFY(entered.tryAcquire(1, 10000));
        QVERIFY(!printer.stop(50));
        QVERIFY(log.contains(QStringLiteral("FakeFiscalPrinter nit se nije zaustavila za 50 ms, ostavljam je")));
        QVERIFY(printer.thread() != QThread::currentThread());
        release.release();
        // The loop ends by itself once the stuck call returns, and the printer comes back.
        QTRY_COMPARE_WITH_TIMEOUT(printer.thread(), QThread::currentThread(), 60000);
        QVERIFY(printer.stop());
    }
};

} // namespace

QTEST_MAIN(TestPrinterStop)
#include "tst_printerstop.moc"
