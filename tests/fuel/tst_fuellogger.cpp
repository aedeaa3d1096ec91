/*
 * Feeds sale records to a FuelLogger and follows each one to its end: the rows in document,
 * document_item and payment, the receipt at the fiscal printer, the log messages, and the freeing
 * of the Receipt object. The selling tests share an order: openShop fills a new database,
 * startPrinter files a fake printer under "/fp", logger makes the object under test, then come
 * setPrinter, addFuelItem and read. The save is finished when read returns, while printing is
 * waited for with the QTRY macros. After each run cleanup takes down the printer and the database.
 */
#include "../sale/enginedatabase.h"
#include "commitdropproxy.h"
#include "fakedatecs.h"
#include "fakedeviceline.h"
#include "fakefiscalprinter.h"
#include "fiscal/drivers/datecs.h"
#include "fuel/fuellogger.h"
#include "io/ports/serial/portserial.h"
#include "io/ports/serial/serialport.h"
#include "logcapture.h"
#include "pseudoterminal.h"
#include "registry/objectmodel.h"
#include "sale/receipt.h"
#include "testdatabase.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Tax group 2 at 21 %; diesel (1) at 1.50, petrol (2) at 1.60, an additive (3) at 0.10, an item whose tax is
// missing (4); the store "Pumpa" (2); the payment type cash.
bool storeCatalogue()
{
    // Item 4 points at tax 99, which has no row here; the refused test relies on that gap.
    const QStringList statements = {
        QStringLiteral("INSERT INTO tax (id, name, percent, tax_group) VALUES (1, 'PDV 21', 21, 2)"),
        QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES (1, 'D', 'Eurodizel', 1.5, 1), "
                       "(2, 'B', 'Benzin 95', 1.6, 1), (3, 'A', 'Aditiv', 0.1, 1), (4, 'X', 'Bez poreza', 1, 99)"),
        QStringLiteral("INSERT INTO subject (id, type, name) VALUES (2, 'store', 'Pumpa')"),
        QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id) VALUES (1, 'Gotovina', 0)"),
    };
    // Stops at the first statement that fails and leaves the earlier rows in place; openShop then
    // fails the test.
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

// A table name cannot be a bound value in SQL, so it is put into the text itself; pass fixed names
// only.
int count(const QString &table)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Keeps the printer's recorded entries that contain this call, so the size of the list is the
// number of receipts handed to the printer.
QStringList loadedReceipts(const FakeFiscalPrinter &printer)
{
    return printer.recorded().filter(QStringLiteral("loadReceipt("));
}

// A fuel dispenser on a serial line that prints its sale record each time it hears a byte.
struct PrintingDispenser
{
    QByteArray record;
    int prints = 0;
    // The value of a byte does not matter, just the number of bytes: one "?" gives one printout,
    // two in the same call give two.
    QList<FakeDeviceLine::Output> feed(const QByteArray &bytes)
    {
        QList<FakeDeviceLine::Output> out;
        for (int i = 0; i < bytes.size(); ++i) {
            ++prints;
            out.append({ 20, record });
        }
        return out;
    }
};

} // namespace

// Fuel sale records into receipts: framing, the checks of a record, the receipt saved and printed, the bound
// printer and fuel keys; a dispenser printing on a serial line.
class TestFuelLogger : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_database;
    // The test keeps ownership; the object model is given a bare pointer.
    std::unique_ptr<FakeFiscalPrinter> m_printer;

    // On false the skip or the failure is already recorded, but only this helper has ended, so the
    // caller must return at once.
    bool openShop(const QString &driver = QStringLiteral("QSQLITE"))
    {
        if (!TestDatabase::available(driver)) {
            // The functions are called directly because the QSKIP and QFAIL macros contain a plain
            // return, which does not compile in a function that returns bool.
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        enginedatabase::resetTables();
        TestDatabase::closeAll();
        m_database = std::make_unique<TestDatabase>(driver);
        // The catalogue is stored only if the open succeeded; a failure of either gives the same
        // message.
        if (!m_database->open() || !storeCatalogue()) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

    // Returns null if the printer is not up within 10 seconds, so callers check the pointer before
    // they use it. A workTimer that is no longer null is taken as the sign that it runs.
    FakeFiscalPrinter *startPrinter()
    {
        m_printer = std::make_unique<FakeFiscalPrinter>();
        // Filed before start(), the same order that printsThroughADriver keeps and explains.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), m_printer.get());
        m_printer->start();
        if (!QTest::qWaitFor([this] { return m_printer->workTimer != nullptr; }, 10000))
            return nullptr;
        return m_printer.get();
    }

    static std::unique_ptr<FuelLogger> logger()
    {
        auto made = std::make_unique<FuelLogger>();
        // This name stands in quotes at the head of the logger's messages, and the tests search
        // for it there; a new name has to be changed in the expected texts too.
        made->setObjectName(QStringLiteral("pumpa"));
        return made;
    }

private slots:
    // The sale test looks for a debug message, so debug output of these categories has to be on.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    // Runs after each test and each data row, failed and skipped ones included, so the next one
    // starts without a printer or a database. The printer goes first, while the database still
    // exists.
    void cleanup()
    {
        m_printer.reset();
        enginedatabase::resetTables();
        m_database.reset();
        TestDatabase::closeAll();
    }

    // One sale, whole, byte by byte or split: one saved invoice of the store with the fuel line and one
    // payment of its total, printed once and then freed.
    void sale_data()
    {
        QTest::addColumn<QString>("driver");
        // The number of bytes given to each read; 0 stands for the whole record in a single call.
        QTest::addColumn<int>("chunk");
        QTest::newRow("sqlite, whole") << QStringLiteral("QSQLITE") << 0;
        QTest::newRow("sqlite, byte by byte") << QStringLiteral("QSQLITE") << 1;
        // The ten bytes arrive as "d30", "*2+", "A!!" and "!", so the terminator itself is split
        // between two calls.
        QTest::newRow("sqlite, in threes") << QStringLiteral("QSQLITE") << 3;
        QTest::newRow("mysql, whole") << QStringLiteral("QMYSQL") << 0;
        QTest::newRow("mysql, byte by byte") << QStringLiteral("QMYSQL") << 1;
    }
    void sale()
    {
        QFETCH(QString, driver);
        QFETCH(int, chunk);
        if (!openShop(driver))
            return;
        FakeFiscalPrinter *printer = startPrinter();
        QVERIFY(printer);
        auto fuel = logger();
        fuel->setPrinter(QStringLiteral("/fp"));
        QCOMPARE(fuel->printer(), QStringLiteral("/fp"));
        // The id of the store "Pumpa", expected below as the supplier of the document.
        fuel->setHomeId(QStringLiteral("2"));
        // The first argument is the key as it appears in a record, the second the id of the item
        // it sells.
        fuel->addFuelItem(QStringLiteral("2"), 2);
        QVERIFY(fuel->hasFuel(QStringLiteral("2")));
        // "d" opens the record, 30 is the quantity, the 2 after "*" is the fuel key, "A" is text
        // after the "+", and "!!!" closes it. Petrol at 1.60 makes 30 × 1.60 = 48.00, the payment
        // checked below.
        const QByteArray record("d30*2+A!!!");
        LogCapture log;
        if (chunk == 0) {
            fuel->read(record);
        } else {
            for (int at = 0; at < record.size(); at += chunk)
                fuel->read(record.mid(at, chunk));
        }
        // State 0 with an empty buffer means the logger has finished this record and waits for the
        // next "d".
        QCOMPARE(fuel->state(), 0);
        QVERIFY(fuel->buffer().isEmpty());
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT type FROM document")).toString(),
                 QStringLiteral("invoice"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT description FROM document")).toString(),
                 QStringLiteral("Fiskalni račun"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status FROM document")).toString(), QStringLiteral("ok"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT supplier_id FROM document")).toInt(), 2);
        QCOMPARE(count(QStringLiteral("document_item")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity FROM document_item")).toDouble(), 30.0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT item_id FROM document_item")).toInt(), 2);
        QCOMPARE(count(QStringLiteral("payment")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT price FROM payment")).toDouble(), 48.0);
        QTRY_COMPARE_WITH_TIMEOUT(loadedReceipts(*printer).size(), 1, 60000);
        // Freed once printed.
        QTRY_VERIFY_WITH_TIMEOUT(fuel->findChildren<Receipt *>().isEmpty(), 60000);
        // The text handed on for processing keeps the leading "d" but has lost the three closing
        // marks.
        QVERIFY(log.contains(QStringLiteral("\"pumpa\" obrada podataka  \"d30*2+A\""), QtDebugMsg));
        QVERIFY(!log.contains(QStringLiteral("odbaceni podaci")));
    }

    // The companion key "0" adds its line with the same quantity to every sale; a sale under "0" itself sells
    // that line twice, merged.
    void companion_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<double>("paid");
        // 10 × 1.50 for diesel and 10 × 0.10 for the additive: 15.00 + 1.00 = 16.00.
        QTest::newRow("diesel") << QStringLiteral("d10*1+!!!") << QList<double> { 10, 10 } << 16.0;
        // The additive is added once as the fuel and once as the companion: 10 + 10 = 20 in a
        // single line, and 20 × 0.10 = 2.00.
        QTest::newRow("the companion itself") << QStringLiteral("d10*0+!!!") << QList<double> { 20 } << 2.0;
    }
    void companion()
    {
        QFETCH(QString, record);
        QFETCH(QList<double>, quantities);
        QFETCH(double, paid);
        if (!openShop())
            return;
        FakeFiscalPrinter *printer = startPrinter();
        QVERIFY(printer);
        auto fuel = logger();
        fuel->setPrinter(QStringLiteral("/fp"));
        fuel->addFuelItem(QStringLiteral("1"), 1);
        fuel->addFuelItem(QStringLiteral("0"), 3);
        fuel->read(record.toLatin1());
        QList<double> stored;
        QSqlQuery query(Baza::instance()->threadConnection());
        // One row for each stored line, so this tells two lines of 10 from one merged line of 20.
        QVERIFY(query.exec(QStringLiteral("SELECT quantity FROM document_item ORDER BY id")));
        while (query.next())
            stored.append(query.value(0).toDouble());
        QCOMPARE(stored, quantities);
        // 0.1 has no exact binary form, so the sum is compared with a small tolerance.
        QVERIFY(qAbs(TestDatabase::value(QStringLiteral("SELECT price FROM payment")).toDouble() - paid) < 1e-9);
        // No store: no supplier.
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT supplier_id FROM document")).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(loadedReceipts(*printer).size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(fuel->findChildren<Receipt *>().isEmpty(), 60000);
    }

    // Records that make no receipt, each with its one message, the checks in the order quantity, key, printer.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity not a number")
            << QByteArray("dabc*2+!!!") << true << QStringLiteral("Neispravna kolicina  \"abc\"");
        QTest::newRow("quantity 0") << QByteArray("d0*2+!!!") << true << QStringLiteral("Neispravna kolicina  \"0\"");
        QTest::newRow("negative quantity")
            << QByteArray("d-3*2+!!!") << true << QStringLiteral("Neispravna kolicina  \"-3\"");
        // With no "*" and no "+" the quantity comes out as empty text and fails the first check.
        QTest::newRow("nothing in the record")
            << QByteArray("d!!!") << true << QStringLiteral("Neispravna kolicina  \"\"");
        // All three checks would fail here; the single message about the quantity shows that it is
        // tested first.
        QTest::newRow("bad quantity and an unbound key, no printer")
            << QByteArray("dx*7+!!!") << false << QStringLiteral("Neispravna kolicina  \"x\"");
        // The quantity is good now, so the key is reported although the printer is missing as
        // well.
        QTest::newRow("unbound key, no printer")
            << QByteArray("d4.5*7+x!!!") << false << QStringLiteral("Nije podesena vrsta goriva  \"7\"");
        // Quantity and key are both good, which leaves the printer as the last thing to fail.
        QTest::newRow("no printer") << QByteArray("d4.5*2+x!!!") << false
                                    << QStringLiteral("Nije podesen fiskalni stampac");
        QTest::newRow("key of an item without a tax")
            << QByteArray("d1*4+!!!") << true << QStringLiteral("Nije podesena vrsta goriva  \"4\"");
    }
    void refused()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, printer);
        QFETCH(QString, message);
        if (!openShop())
            return;
        auto fuel = logger();
        if (printer) {
            QVERIFY(startPrinter());
            fuel->setPrinter(QStringLiteral("/fp"));
        }
        fuel->addFuelItem(QStringLiteral("2"), 2);
        fuel->addFuelItem(QStringLiteral("4"), 4);
        // Key 4 was given an item without a tax, so it was not bound, and a sale under it is
        // refused like one under an unknown key.
        QVERIFY(!fuel->hasFuel(QStringLiteral("4")));
        // Capturing starts after the setup, so messages from binding the printer and the keys are
        // not counted.
        LogCapture log;
        fuel->read(record);
        QCOMPARE(log.count(QStringLiteral("\"pumpa\" ") + message, QtCriticalMsg), 1);
        // No text is asked for, so this counts the critical messages of any wording: the first
        // failed check ends the work on the record.
        QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
        QCOMPARE(count(QStringLiteral("document")), 0);
        QVERIFY(fuel->findChildren<Receipt *>().isEmpty());
    }

    // Text outside records and abandoned records are dropped, with what was dropped, at the next "d".
    void dropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<int>("state");
        // The "q" after two marks breaks the terminator. The record is abandoned, back to state 0,
        // and the dropped text holds the "q" but not the marks.
        QTest::newRow("broken terminator") << QByteArray("d1*2+z!!q") << QStringLiteral("d1*2+zq") << 0;
        // As the log line shows them.
        QTest::newRow("line end after a record") << QByteArray("d1*5+!!!\r\n") << QStringLiteral("\\r\\n") << 0;
        // After one mark the logger is in state 2, still inside the terminator; the "d" sent by
        // the test then opens a new record.
        QTest::newRow("record cut by a new one") << QByteArray("d1*2+z!") << QStringLiteral("d1*2+z") << 2;
    }
    void dropped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, dropped);
        QFETCH(int, state);
        // No shop is opened: the one complete record among the rows uses key 5, which is not
        // bound, so it is refused before anything is saved.
        auto fuel = logger();
        LogCapture log;
        fuel->read(bytes);
        QCOMPARE(fuel->state(), state);
        // Nothing is reported yet; the dropped text is held back until the next "d" arrives.
        QCOMPARE(log.count(QStringLiteral("odbaceni podaci")), 0);
        fuel->readChar('d');
        QCOMPARE(log.count(QStringLiteral("odbaceni podaci"), QtWarningMsg), 1);
        QVERIFY2(log.contains(QStringLiteral("\"pumpa\" odbaceni podaci \"%1\"").arg(dropped), QtWarningMsg),
                 qPrintable(log.text()));
        QCOMPARE(fuel->state(), 1);
        // The new record starts clean, with none of the dropped text in front of it.
        QCOMPARE(fuel->buffer(), QStringLiteral("d"));
    }

    // Only a fiscal printer binds; a printer destroyed later reads as none.
    void printerBinding()
    {
        auto fuel = logger();
        QObject other;
        ObjectModel::instance()->registerObject(QStringLiteral("/other"), &other);
        QSignalSpy changed(fuel.get(), &FuelLogger::printerChanged);
        LogCapture log;
        fuel->setPrinter(QStringLiteral("/nema"));
        QVERIFY(log.contains(QStringLiteral("\"pumpa\" Nije pronadjen objekat \"/nema\""), QtCriticalMsg));
        // This object exists but is of the wrong kind, so the message differs from the one for an
        // unknown path. Neither attempt binds or emits.
        fuel->setPrinter(QStringLiteral("/other"));
        QVERIFY(log.contains(QStringLiteral("\"pumpa\" Objekat   \"/other\" nije fiskalni stampac"), QtCriticalMsg));
        QVERIFY(fuel->printer().isEmpty());
        QVERIFY(changed.isEmpty());
        auto printer = std::make_unique<FakeFiscalPrinter>();
        ObjectModel::instance()->registerObject(QStringLiteral("/fp2"), printer.get());
        fuel->setPrinter(QStringLiteral("/fp2"));
        QCOMPARE(changed.count(), 1);
        // Binding the same path again changes nothing, so the count stays at 1.
        fuel->setPrinter(QStringLiteral("/fp2"));
        QCOMPARE(changed.count(), 1);
        // The printer is destroyed while still bound; the logger must notice this by itself, as
        // nobody calls setPrinter again.
        printer.reset();
        if (!openShop())
            return;
        // The key has to be bound, or the record below would fail at the key check and never reach
        // the one for the printer.
        fuel->addFuelItem(QStringLiteral("2"), 2);
        log.clear();
        // Called directly, without read, so the record comes without its "!!!".
        fuel->processData(QStringLiteral("d5*2+"));
        QVERIFY(log.contains(QStringLiteral("\"pumpa\" Nije podesen fiskalni stampac"), QtCriticalMsg));
        QCOMPARE(count(QStringLiteral("document")), 0);
    }

    // The logger going away while its receipt is at the printer: the receipt lives until the printer is done.
    void destroyedWhilePrinting()
    {
        if (!openShop())
            return;
        FakeFiscalPrinter *printer = startPrinter();
        QVERIFY(printer);
        auto fuel = logger();
        fuel->setPrinter(QStringLiteral("/fp"));
        fuel->addFuelItem(QStringLiteral("2"), 2);
        fuel->read("d2*2+!!!");
        // While it prints, the receipt is a child of the logger. The QPointer turns null when the
        // receipt is deleted, so it can be tested afterwards.
        QPointer<Receipt> receipt = fuel->findChild<Receipt *>();
        QVERIFY(receipt);
        fuel.reset();
        // A QObject deletes its children, so a receipt still alive here was released from the
        // logger before the logger went.
        QVERIFY(receipt);
        QTRY_VERIFY_WITH_TIMEOUT(receipt.isNull(), 60000);
        QCOMPARE(loadedReceipts(*printer).size(), 1);
    }

    // A sale printed by a real printer driver on its serial line: the printer closes one receipt of the total.
    void printsThroughADriver()
    {
        if (!openShop())
            return;
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // The fake printer holds one end of the pseudoterminal and the port opens the other, both
        // at the same speed.
        FakeDatecsLine line(pty.master(), 115200);
        line.start();
        SerialPort port;
        port.setObjectName(QStringLiteral("fp-port"));
        port.setAddress(pty.otherEnd());
        port.setBaudRate(115200);
        port.start();
        FP700 driver;
        driver.setObjectName(QStringLiteral("fp700"));
        // Both directions are joined before the driver starts: bytes from the line go to the
        // driver, its commands go back to the port.
        connect(&port, &SerialPort::received, &driver, &Datecs::read);
        connect(&driver, &Datecs::sent, &port, &SerialPort::write);
        // Filed before it starts: its thread then makes children of its own, which filing reads.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp700"), &driver);
        driver.start();
        auto fuel = logger();
        fuel->setPrinter(QStringLiteral("/fp700"));
        fuel->addFuelItem(QStringLiteral("2"), 2);
        fuel->read("d30*2+A!!!");
        // The inner lambda returns by value, so each poll gets a copy of the list and not a
        // reference into the fake printer.
        const auto printed = [&line] { return line.with([](FakeDatecs &printer) { return printer.printed; }); };
        QTRY_COMPARE_WITH_TIMEOUT(printed().size(), 1, 60000);
        // The printer counts in hundredths: 30 × 1.60 = 48.00 is 4800.
        QCOMPARE(printed().first().second, qint64(4800));
        QTRY_VERIFY_WITH_TIMEOUT(fuel->findChildren<Receipt *>().isEmpty(), 60000);
        // The logger goes first, while the driver it is bound to still exists, and then the line
        // is stopped.
        fuel.reset();
        line.stop();
    }

    // The save's commit cut on the way (MariaDB): the sale is printed once all the same, and stored at most once.
    void cutCommit_data() { CommitDropProxy::cutRows(); }
    void cutCommit()
    {
        QFETCH(QString, driver);
        QFETCH(int, cut);
        if (!openShop(driver))
            return;
        FakeFiscalPrinter *printer = startPrinter();
        QVERIFY(printer);
        auto fuel = logger();
        fuel->setPrinter(QStringLiteral("/fp"));
        fuel->addFuelItem(QStringLiteral("2"), 2);
        // The catalogue and payment types are read before the link is cut.
        fuel->read("d1*2+!!!");
        // The first receipt is waited for here, so the count of 2 further down can come only from
        // the sale whose commit is cut.
        QTRY_COMPARE_WITH_TIMEOUT(loadedReceipts(*printer).size(), 1, 60000);

        // The proxy stands between the client and the server's socket; the rows choose at which
        // point of a commit it cuts.
        CommitDropProxy proxy(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
        QVERIFY(proxy.isListening());
        Baza *baza = Baza::instance();
        QSqlDatabase db = baza->threadConnection();
        CommitDropProxy::route(db, proxy.path());
        // The new route takes effect with a new connection. A made-up connection error marks the
        // present one as lost, so reopenIfLost connects again, now through the proxy.
        QVERIFY(
            baza->noteError(db, QSqlError(QString(), QString(), QSqlError::ConnectionError, QStringLiteral("2006"))));
        QVERIFY(baza->reopenIfLost(db));
        // Armed only after the reconnect, so that the next commit is the one of the sale below.
        proxy.cutNextCommit();
        fuel->read("d30*2+!!!");
        QCOMPARE(proxy.cuts(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(loadedReceipts(*printer).size(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(fuel->findChildren<Receipt *>().isEmpty(), 60000);
        // The cut commit must not leave a transaction open on this connection.
        QCOMPARE(baza->transactionDepth(db), 0);
        // The cut link is opened again for the check.
        db = baza->threadConnection();
        baza->noteError(db, QSqlError(QString(), QString(), QSqlError::ConnectionError, QStringLiteral("2006")));
        QVERIFY(baza->reopenIfLost(db));
        // The earlier sale had quantity 1, so the filter on 30 counts just the one whose commit
        // was cut.
        const int stored
            = TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM document_item WHERE quantity = 30")).toInt();
        // If the cut came after the server's answer, the commit had gone through and the line is
        // there; for the other cuts nothing was stored, though the receipt was still printed.
        QCOMPARE(stored, cut == CommitDropProxy::AfterAnswer ? 1 : 0);
    }

    // A failed print frees the receipt too; its save stands.
    void failedPrint()
    {
        if (!openShop())
            return;
        FakeFiscalPrinter *printer = startPrinter();
        QVERIFY(printer);
        // Set before the sale is read, so that its receipt is the one to fail.
        printer->failReceipts = true;
        auto fuel = logger();
        fuel->setPrinter(QStringLiteral("/fp"));
        fuel->addFuelItem(QStringLiteral("2"), 2);
        fuel->read("d2*2+!!!");
        // The sale is stored before the print is known to have failed, and the failure does not
        // take it back.
        QCOMPARE(count(QStringLiteral("document")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(loadedReceipts(*printer).size(), 1, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(fuel->findChildren<Receipt *>().isEmpty(), 60000);
    }

    // A dispenser printing at 9600 baud on a serial line, the port wired to the logger: each printout one receipt.
    void overPseudoTerminal_data() { TestDatabase::driverRows(); }
    void overPseudoTerminal()
    {
        QFETCH(QString, driver);
        if (!openShop(driver))
            return;
        FakeFiscalPrinter *printer = startPrinter();
        QVERIFY(printer);
        PrintingDispenser dispenser;
        // The real record sits between line ends, which are text outside it. Quantity 12.50 under
        // key 1 is diesel at 1.50, which gives the 18.75 in the printout.
        dispenser.record = QByteArray("\r\nd12.50*1+0001 EURODIZEL 18.75!!!\r\n");
        // The lambda holds a reference to dispenser, so dispenser is declared first and outlives
        // the line.
        FakeDeviceLine line(9600, [&dispenser](const QByteArray &bytes) { return dispenser.feed(bytes); });
        QVERIFY(line.isValid());
        line.start();
        PortSerial port;
        port.setObjectName(QStringLiteral("pumpa-port"));
        port.setAddress(line.path());
        port.setBaudRate(9600);
        auto fuel = logger();
        fuel->setPrinter(QStringLiteral("/fp"));
        fuel->addFuelItem(QStringLiteral("1"), 1);
        connect(&port, &PortSerial::received, fuel.get(), &FuelLogger::read);
        port.start();
        // The port opens some time after start(), so the test waits for that before it writes the
        // first byte.
        QTRY_COMPARE_WITH_TIMEOUT(port.state(), PortSerial::StateOpen, 60000);
        port.write("?");
        // The first sale must be stored before the second is asked for, so the two printouts do
        // not overlap.
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("document")), 1, 60000);
        port.write("?");
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("document")), 2, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(loadedReceipts(*printer).size(), 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(fuel->findChildren<Receipt *>().isEmpty(), 60000);
        // Two printouts of 12.50 each make 25.0; a lost or doubled record would change the sum.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT SUM(quantity) FROM document_item")).toDouble(), 25.0);
        port.close();
        line.stop();
    }
};

// No widgets here, so an application without a GUI is enough; it still gives the event loop that
// the waits and signals need.
QTEST_GUILESS_MAIN(TestFuelLogger)
#include "tst_fuellogger.moc"
