/*
 * Checks the base class of the fiscal imports through a small subclass that records the calls
 * reaching it. A printer is looked up by its registry path, its busy state is mirrored, and
 * errors, written bytes and receipt outcomes are passed on as signals or virtual calls. The tests
 * run in one thread without a started printer, so results can be compared right after a call.
 */
#include "fakefiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "sale/fiscalimport.h"
#include "sale/receipt.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The base with bodies that only count what reaches them.
class ProbeImport : public FiscalImport
{
public:
    using FiscalImport::FiscalImport;
    // The counters tell the two outcomes apart, so a failure delivered as a completion would show.
    int completedCalls = 0;
    int failedCalls = 0;
    QList<QByteArray> reads;

    void receiptCompleted() override { ++completedCalls; }
    void receiptFailed() override { ++failedCalls; }
    void read(QByteArray data) override { reads.append(data); }
};

// QObject::receivers is protected, so a subclass is needed to count the connections to
// busyChanged.
class CountedPrinter : public FakeFiscalPrinter
{
public:
    int busyReceivers() const { return receivers(SIGNAL(busyChanged(bool))); }
};

} // namespace

class TestFiscalImport : public QObject
{
    Q_OBJECT

private slots:
    // Setting the same path twice must leave one connection, otherwise a busy change of the
    // printer would be handled twice.
    void printerIsConnectedOnce()
    {
        CountedPrinter printer;
        ObjectModel::instance()->registerObject(QStringLiteral("/fi-printer"), &printer);
        ProbeImport import;
        QSignalSpy changed(&import, &FiscalImport::printerChanged);
        QSignalSpy busy(&import, &FiscalImport::busyChanged);
        import.setPrinter(QStringLiteral("/fi-printer"));
        import.setPrinter(QStringLiteral("/fi-printer"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("/fi-printer"));
        QCOMPARE(import.property("printer").toString(), QStringLiteral("/fi-printer"));
        QCOMPARE(import.fiscalPrinter(), &printer);
        QCOMPARE(printer.busyReceivers(), 1);

        // The printer's busy is copied and announced on every change.
        printer.setBusy(true);
        QVERIFY(import.busy());
        printer.setBusy(false);
        QVERIFY(!import.busy());
        // The spy was in place before the printer was set. An idle printer announced nothing, so
        // the two signals are the change to true and the one back.
        QCOMPARE(busy.count(), 2);
    }

    // The printer is busy before it is set, so no later signal would tell the import. The state
    // has to be copied when the printer is set.
    void busyIsTakenAtOnce()
    {
        FakeFiscalPrinter printer;
        printer.setBusy(true);
        ObjectModel::instance()->registerObject(QStringLiteral("/fi-busy"), &printer);
        ProbeImport import;
        QSignalSpy busy(&import, &FiscalImport::busyChanged);
        import.setPrinter(QStringLiteral("/fi-busy"));
        QVERIFY(import.busy());
        QCOMPARE(busy.count(), 1);
    }

    // One path has no object behind it, the other leads to a plain QObject, so both the lookup and
    // the type check are covered.
    void unknownPrinter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("names nothing") << "/fi-nowhere";
        QTest::newRow("not a printer") << "/fi-other";
    }

    void unknownPrinter()
    {
        QFETCH(QString, path);
        QObject other;
        ObjectModel::instance()->registerObject(QStringLiteral("/fi-other"), &other);
        ProbeImport import;
        import.setObjectName(QStringLiteral("hotel"));
        QSignalSpy changed(&import, &FiscalImport::printerChanged);
        LogCapture log;
        import.setPrinter(path);
        // QDebug quotes a QString and puts a space between parts, hence the quoted name and the
        // two spaces before the path.
        QVERIFY(log.contains(QStringLiteral("\"hotel\" Nije pronadjen stampac  \"%1\"").arg(path), QtCriticalMsg));
        QVERIFY(import.printer().isEmpty());
        QVERIFY(!import.fiscalPrinter());
        QCOMPARE(changed.count(), 0);
    }

    void lastError()
    {
        ProbeImport import;
        import.setObjectName(QStringLiteral("hotel"));
        QSignalSpy changed(&import, &FiscalImport::lastErrorChanged);
        LogCapture log;
        import.setLastError(QStringLiteral("Nema papira"));
        QCOMPARE(log.count(QStringLiteral("Nema papira"), QtCriticalMsg), 1);
        QCOMPARE(changed.count(), 1);
        log.clear();
        import.setLastError(QString());
        // Clearing the error is a change and is signalled, but an empty text is not logged.
        // Clearing it again changes nothing and stays silent.
        QCOMPARE(changed.count(), 2);
        QVERIFY(changed.at(1).at(0).toString().isEmpty());
        QVERIFY(log.messages().isEmpty());
        import.setLastError(QString());
        QCOMPARE(changed.count(), 2);
    }

    void writeEmitsSent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("HTTP/1.1 200 OK\r\n");
        // The length is given because the constructor would otherwise stop at the first zero byte
        // and yield an empty array.
        QTest::newRow("zero bytes") << QByteArray("\0\1\0", 3);
    }

    void writeEmitsSent()
    {
        QFETCH(QByteArray, bytes);
        ProbeImport import;
        QSignalSpy sent(&import, &FiscalImport::sent);
        QSignalSpy sentTo(&import, &FiscalImport::sentTo);
        import.write(bytes);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toByteArray(), bytes);
        // Without a numbered client nothing is addressed.
        QCOMPARE(sentTo.count(), 0);
    }

    // The receipt is told its outcome directly, without a printer, so the test covers just the way
    // from receipt to virtual method.
    void outcomeReachesTheImport()
    {
        ProbeImport import;
        import.receipt()->fpReceipt()->notifyCompleted();
        QCOMPARE(import.completedCalls, 1);
        import.receipt()->fpReceipt()->notifyFailed();
        QCOMPARE(import.failedCalls, 1);
        // The byte-stream signal received is never emitted by the import itself.
        QSignalSpy received(&import, &FiscalImport::received);
        import.readFrom("x", 7);
        // readFrom passes the bytes to the overridden read, and the received signal stays silent.
        QCOMPARE(import.reads, QList<QByteArray> { "x" });
        QCOMPARE(received.count(), 0);
    }
};

// Needs no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestFiscalImport)
#include "tst_fiscalimport.moc"
