/*
 * Saves receipts through Receipt::savea() and compares the rows left in the tables with the
 * receipt in memory. The tests with a database open one for the driver of the current data row,
 * leave early if there is none, install the payment lists and seed the referenced rows, and only
 * then fill and save a receipt. Failures are provoked by a renamed table, a connection broken in
 * mid-save or a commit cut by a proxy; afterwards the tables must hold the whole receipt or
 * nothing of it. Log messages show which path a save took and, through LogTrigger, also set the
 * moment of the break. Clearing, the completeness check and the sample data are tested on a
 * receipt in memory.
 */
#include "commitdropproxy.h"
#include "core/clock.h"
#include "database/baza.h"
#include "documents/documentitemdiscountmodel.h"
#include "documents/paymenttypemodel.h"
#include "logcapture.h"
#include "receiptlines.h"
#include "sale/receipt.h"
#include "sale/receiptitemsmodel.h"
#include "sale/receiptpaymentsmodel.h"

#include <QLoggingCategory>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

// The type number is also the payment_type id: a payment made with type 1 is read back from the
// payment table with payment_type_id 1.
Payment payment(int type, double amount)
{
    Payment paid;
    paid.paymentType = seededType(type);
    paid.setAmount(amount);
    return paid;
}

// Counts the whole table, so the expected figures cover everything a test has stored so far. The
// name goes into the statement as text because SQL can't bind a table name.
int count(const QString &table)
{
    return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// The rows the saves refer to: payment types, a tax, a discount and the stores.
bool seed(const QString &driver)
{
    // MySQL and MariaDB read a 0 inserted into an AUTO_INCREMENT column as a request for the next
    // number, so subject 0 would get another id. The mode holds for one session, so it must be set
    // on the connection that inserts, and CONCAT keeps the modes already on.
    const bool server = driver == QLatin1String("QMYSQL");
    // The difference document of a stocktaking names customer 0.
    if (server
        && !TestDatabase::exec(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO')")))
        return false;
    // The chain stops at the first statement that fails, and the false result ends the calling
    // test at its QVERIFY. The ids are fixed because the tests name them: subjects 3 and 4 as
    // supplier and customer, tax 1, payment type 1.
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (0, 'Popis'), (3, 'Magacin'), "
                                             "(4, 'Prodavnica')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name) VALUES (1, 'Gotovina'), (3, "
                                             "'Kartica'), (6, 'Cek')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO tax (id, name, percent) VALUES (1, 'PDV 21', 21)"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO discount (id, name) VALUES (5, 'Akcija')"));
}

// A paid receipt of two lines: item 9 at 2.20 with tax 1 and an importer's line of item 8, 2 × 3.00.
void fill(Receipt &receipt)
{
    ReceiptItem coffee = plainLine(9, 2.20, 1, QStringLiteral("Kafa"));
    // Only this line gets a tax record; the second one stays without, which the first test reads
    // back as a NULL tax_id.
    coffee.taxId = 1;
    coffee.taxPercent = 21;
    receipt.append(coffee);
    receipt.append(plainLine(8, 3.00, 2, QStringLiteral("Sok")));
    // 1 × 2.20 + 2 × 3.00 = 8.20, so the payment covers the two lines exactly.
    receipt.appendPayment(payment(1, 8.20));
}

// Runs the action once, when a message containing the text is logged.
class LogTrigger
{
public:
    // Text and action are static, so only one trigger can be in use at a time. Both are set before
    // the handler is installed, so the first message it gets already finds them.
    LogTrigger(const QString &text, std::function<void()> action)
    {
        s_text = text;
        s_action = std::move(action);
        m_previous = qInstallMessageHandler(&LogTrigger::handle);
        s_previous = m_previous;
    }
    ~LogTrigger()
    {
        // Puts back the handler found at construction, so nested handlers must go in reverse
        // order. A trigger declared after a LogCapture in the same block is destroyed first and
        // keeps to that.
        qInstallMessageHandler(m_previous);
        s_action = nullptr;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The message is passed on before the action runs, so a LogCapture installed earlier still
        // records it, ahead of anything the action causes.
        if (s_previous)
            s_previous(type, context, message);
        if (s_action && message.contains(s_text)) {
            // Taken out and emptied before the call, so later messages with the same text find no
            // action. The explicit nullptr is needed because a moved-from std::function is left in
            // an unspecified state.
            const auto action = std::move(s_action);
            s_action = nullptr;
            action();
        }
    }

    QtMessageHandler m_previous = nullptr;
    // Qt takes a plain function as message handler, with no object behind it, so whatever handle()
    // needs has to be static. The member copy serves the destructor.
    inline static QtMessageHandler s_previous = nullptr;
    inline static QString s_text;
    inline static std::function<void()> s_action;
};

} // namespace

// Qt Test runs initTestCase() once and init() and cleanup() around every data row. A slot named
// like a test with _data added builds the rows of that test, so the two names must change
// together.
class TestReceiptSave : public QObject
{
    Q_OBJECT

private slots:
    // Some tests look for debug messages such as the one about the rollback. A category whose
    // debug level is off drops them before a message handler sees them.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    void init()
    {
        installReceiptCatalogue();
        installPaymentLists();
    }
    // Runs also when a failed QVERIFY has left the test early, so the cleanup needs no repeating
    // in the tests.
    void cleanup() { TestDatabase::closeAll(); }

    void savesDocumentLinesAndPayment_data() { TestDatabase::driverRows(); }
    void savesDocumentLinesAndPayment()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        Receipt receipt;
        fill(receipt);
        receipt.type = QStringLiteral("sale");
        receipt.description = QStringLiteral("Uvoz");
        receipt.supplierId = 3;
        LogCapture log;
        QVERIFY(receipt.savea());
        QVERIFY(receipt.documentId != 0);
        QVERIFY(log.contains(QStringLiteral("Racun unesen u bazu id:"), QtDebugMsg));
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(count(QStringLiteral("payment")), 1);
        const QString document = QStringLiteral(" FROM document WHERE id = %1").arg(receipt.documentId);
        // Fields the receipt left unset must arrive as NULL, not as an empty string or 0.
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT code") + document).isNull());
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT note") + document).isNull());
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT customer_id") + document).isNull());
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT delivery_date") + document).isNull());
        // A NULL also converts to 0, so this comparison alone would accept a missing number; the
        // isNull() check after it tells the two apart.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT number") + document).toInt(), 0);
        QVERIFY(!TestDatabase::value(QStringLiteral("SELECT number") + document).isNull());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT supplier_id") + document).toInt(), 3);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT type") + document).toString(), QStringLiteral("sale"));
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT issue_date") + document).toDateTime().isValid());

        const QList<ReceiptItem> &lines = receipt.items()->lines;
        // savea() writes the ids of the new rows back into the lines, which is how each stored row
        // is found here without relying on row order.
        const QString first = QStringLiteral(" FROM document_item WHERE id = %1").arg(lines.at(0).lineId);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT document_id") + first).toUInt(), receipt.documentId);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT item_id") + first).toInt(), 9);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT tax_id") + first).toInt(), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT description") + first).toString(), QStringLiteral("Kafa"));
        // The importer's line: its own item id, no tax record.
        const QString second = QStringLiteral(" FROM document_item WHERE id = %1").arg(lines.at(1).lineId);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT item_id") + second).toInt(), 8);
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT tax_id") + second).isNull());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity") + second).toDouble(), 2.0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT price") + second).toDouble(), 3.0);

        // The amount of the one payment is stored twice, as price and as received.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT price FROM payment")).toDouble(), 8.20);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT received FROM payment")).toDouble(), 8.20);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT payment_type_id FROM payment")).toInt(), 1);
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT terminal_id FROM payment")).isNull());
    }

    void savesDiscountRows_data() { TestDatabase::driverRows(); }
    void savesDiscountRows()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        Receipt receipt;
        ReceiptItem line = plainLine(9, 8.40, 1);
        // 25 percent of 8.40 is 2.10. The line carries its discount as a negative amount, hence
        // -2.10 below, and 8.40 - 2.10 = 6.30 is left to pay.
        addRow(line, 25, 0, 1);
        line.calculateDiscount();
        receipt.append(line);
        receipt.appendPayment(payment(1, 6.30));
        QVERIFY(receipt.savea());
        const quint32 lineId = receipt.items()->lines.at(0).lineId;
        // QCOMPARE allows doubles a small relative difference, so the value needn't come back from
        // the database bit for bit.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT discount FROM document_item WHERE id = %1").arg(lineId))
                     .toDouble(),
                 -2.10);
        QCOMPARE(count(QStringLiteral("document_item_discount")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT document_item_id FROM document_item_discount")).toUInt(),
                 lineId);
    }

    // Nothing of a receipt stays behind when one of its statements fails.
    void failureLeavesNothing_data()
    {
        // Each driver gets two rows, one per table to break. A discount row carries the id of its
        // line, so that insert can only fail once the document and a line have been written and
        // there is something to roll back.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("table");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "payment insert") << driver.second << QStringLiteral("payment");
            QTest::newRow(driver.first + "discount row") << driver.second << QStringLiteral("document_item_discount");
        }
    }
    void failureLeavesNothing()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        QFETCH(QString, table);
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        Receipt receipt;
        fill(receipt);
        // fill() adds no discount row. Without this one the save wouldn't need
        // document_item_discount, and renaming that table would break nothing.
        addRow(receipt.items()->lines[0], 10, 0, 1);
        // Renaming makes the insert fail but keeps the table, so its rows can still be counted
        // under the new name and it can be put back for the second try. It is done before the save
        // because ALTER TABLE on MySQL commits an open transaction.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)));
        LogCapture log;
        QVERIFY(!receipt.savea());
        // The id given out by the undone insert must not stay on the receipt, which would then
        // name a document that doesn't exist.
        QCOMPARE(receipt.documentId, 0u);
        QVERIFY(log.contains(QStringLiteral("DB ROLLBACK"), QtDebugMsg));
        QVERIFY(!log.contains(QStringLiteral("Racun unesen u bazu id:")));
        QCOMPARE(count(QStringLiteral("document")), 0);
        QCOMPARE(count(QStringLiteral("document_item")), 0);
        QCOMPARE(count(QStringLiteral("gone")), 0);

        // Tried again once the table is back, the receipt is written whole.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE gone RENAME TO %1").arg(table)));
        // The same object is saved again, so a failed save must also leave the receipt in memory
        // fit for another try, with its lines, discount row and payment.
        QVERIFY(receipt.savea());
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(count(QStringLiteral("document_item_discount")), 1);
        QCOMPARE(count(QStringLiteral("payment")), 1);
    }

    // The link breaks after the lines are written: the payment insert fails and nothing stays.
    void droppedConnectionLeavesNothing_data() { TestDatabase::driverRows(); }
    void droppedConnectionLeavesNothing()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        const bool server = database->driver() == QLatin1String("QMYSQL");
        Receipt receipt;
        fill(receipt);
        addRow(receipt.items()->lines[0], 10, 0, 1);
        // Asked for before the save, on the connection of this thread. Once the save is running,
        // the id is needed by another connection to end this one.
        const QString connectionId
            = server ? TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString() : QString();
        bool dropped = false;
        {
            LogCapture log;
            // The action runs inside the message handler, in the middle of savea(). SQLite has no
            // link to cut, so query_only makes the writes that follow on the connection fail
            // instead.
            LogTrigger drop(QStringLiteral("Kreiran zapis"), [&]() {
                dropped = server ? TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(connectionId))
                                 : TestDatabase::exec(QStringLiteral("PRAGMA query_only = ON"));
            });
            QVERIFY(!receipt.savea());
            // Shows that the message came and the break succeeded. Without it, a save that failed
            // for some other reason would pass as well.
            QVERIFY(dropped);
            QCOMPARE(receipt.documentId, 0u);
            // Over a dead link the ROLLBACK itself can fail, so either message will do. The server
            // discards an uncommitted transaction when its connection ends.
            QVERIFY(log.contains(QStringLiteral("DB ROLLBACK"))
                    || log.contains(QStringLiteral("Greska poziva Rollback")));
            QVERIFY(!log.contains(QStringLiteral("Racun unesen u bazu id:")));
        }
        // The tables can be counted only over a working connection: the server's has to be opened
        // again, while the SQLite one is still open and only needs its writes allowed.
        QSqlDatabase db = Baza::instance()->threadConnection();
        if (server)
            Baza::instance()->reopenIfLost(db);
        else
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = OFF")));
        // The failed save must not leave a transaction counted as open on the connection.
        QCOMPARE(Baza::instance()->transactionDepth(db), 0);
        QCOMPARE(count(QStringLiteral("document")), 0);
        QCOMPARE(count(QStringLiteral("document_item")), 0);
        QCOMPARE(count(QStringLiteral("document_item_discount")), 0);
        QCOMPARE(count(QStringLiteral("payment")), 0);
    }

    // A commit cut on its way (MariaDB): a commit the server made counts as the save, once; one it never saw
    // leaves nothing, and the next save stores the receipt once.
    void cutCommit_data() { CommitDropProxy::cutRows(); }
    void cutCommit()
    {
        // Each row cuts the link at another point of the commit; only AfterAnswer is expected to
        // end in a stored receipt.
        QFETCH(int, cut);
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        CommitDropProxy proxy(qEnvironmentVariable("MYSQL_UNIX_PORT"), CommitDropProxy::Cut(cut));
        QVERIFY(proxy.isListening());
        Baza *baza = Baza::instance();
        QSqlDatabase db = baza->threadConnection();
        // A new socket path takes effect only when the connection is opened again. The connection
        // is still healthy here, so a made-up error 2006, MySQL's "server has gone away", is noted
        // to make reopenIfLost() do that. The single link counted by the proxy shows that the
        // traffic now runs through it.
        CommitDropProxy::route(db, proxy.path());
        QVERIFY(
            baza->noteError(db, QSqlError(QString(), QString(), QSqlError::ConnectionError, QStringLiteral("2006"))));
        QVERIFY(baza->reopenIfLost(db));
        QCOMPARE(proxy.links(), 1);

        Receipt receipt;
        fill(receipt);
        addRow(receipt.items()->lines[0], 10, 0, 1);
        const bool committed = cut == CommitDropProxy::AfterAnswer;
        // Armed only now, after the seeding and the new connection, so that the commit it cuts is
        // the one of savea(). The count of cuts below confirms that it happened.
        proxy.cutNextCommit();
        {
            LogCapture log;
            QCOMPARE(receipt.savea(), committed);
            QCOMPARE(proxy.cuts(), 1);
            QCOMPARE(log.contains(QStringLiteral("greska unosa racuna u bazu (commit)"), QtCriticalMsg), !committed);
        }
        // Scales the expected counts: a stored receipt gives 1 document, 2 lines, 1 discount row
        // and 1 payment, a lost one gives 0 of each.
        const int rows = committed ? 1 : 0;
        QCOMPARE(count(QStringLiteral("document")), rows);
        QCOMPARE(count(QStringLiteral("document_item")), 2 * rows);
        QCOMPARE(count(QStringLiteral("document_item_discount")), rows);
        QCOMPARE(count(QStringLiteral("payment")), rows);
        QCOMPARE(baza->transactionDepth(db), 0);
        if (committed) {
            // The client lost the link during the commit, yet the receipt must carry the id of the
            // very row the server kept, and its line ids must lead to that document.
            QVERIFY(receipt.documentId != 0);
            QCOMPARE(TestDatabase::value(QStringLiteral("SELECT id FROM document")).toUInt(), receipt.documentId);
            const quint32 lineId = receipt.items()->lines.at(0).lineId;
            QCOMPARE(
                TestDatabase::value(QStringLiteral("SELECT document_id FROM document_item WHERE id = %1").arg(lineId))
                    .toUInt(),
                receipt.documentId);
            return;
        }
        QCOMPARE(receipt.documentId, 0u);
        // Saving again after a commit that never took effect must give one document, not two, and
        // the receipt takes the id of that one.
        QVERIFY(receipt.savea());
        QCOMPARE(count(QStringLiteral("document")), 1);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(count(QStringLiteral("document_item_discount")), 1);
        QCOMPARE(count(QStringLiteral("payment")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT id FROM document")).toUInt(), receipt.documentId);
    }

    void savesFromAWorkerThread_data() { TestDatabase::driverRows(); }
    void savesFromAWorkerThread()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        bool saved = false;
        quint32 id = 0;
        bool ownConnection = false;
        // The receipt is made inside the worker because a QObject belongs to the thread that
        // creates it, and Qt allows a database connection to be used only in its own thread. The
        // results go out through locals captured by reference.
        QThread *worker = QThread::create([&]() {
            Receipt receipt;
            fill(receipt);
            addRow(receipt.items()->lines[0], 10, 0, 1);
            saved = receipt.savea();
            id = receipt.documentId;
            // The save must have used a connection named after the worker, not the default one.
            ownConnection = Baza::instance()->threadConnection().connectionName() == Baza::threadName()
                && Baza::threadName() != QLatin1String(QSqlDatabase::defaultConnection);
            // Closed here because the connection belongs to this thread and has to go before the
            // thread ends.
            Baza::instance()->closeThreadConnection();
        });
        worker->start();
        // The captured results may be read only after wait() has returned true; until then the
        // worker can still be writing them.
        QVERIFY(worker->wait(20000));
        delete worker;
        QVERIFY(saved);
        QVERIFY(ownConnection);
        QVERIFY(id != 0);
        QCOMPARE(count(QStringLiteral("document_item")), 2);
        QCOMPARE(count(QStringLiteral("document_item_discount")), 1);
        QCOMPARE(count(QStringLiteral("payment")), 1);
    }

    void incompleteReceiptWritesNothing()
    {
        Receipt receipt;
        receipt.setObjectName(QStringLiteral("Uvoz"));
        fill(receipt);
        // The guarantor makes the difference: the same filled receipt without one is saved in the
        // other tests.
        receipt.guarantorId = 2;
        LogCapture log;
        QVERIFY(!receipt.savea());
        QVERIFY(log.contains(QStringLiteral("Račun nije kompletan... popunite potrebna polja"), QtWarningMsg));
        // The check must come before any database work, so no insert may show up in the log.
        QVERIFY(!log.contains(QStringLiteral("INSERT")));
        QCOMPARE(receipt.documentId, 0u);
    }

    // Store 3 received 10 of item 1, 5 of item 2 and 2 of item 3 and issued 3 of item 1; store 4 received item 4.
    // Counted: 7 of item 1, 4 of item 2.
    void stocktakingDifference_data() { TestDatabase::driverRows(); }
    void stocktakingDifference()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (1, 'Hljeb', 1.00), "
                                                  "(2, 'Pivo', 1.60), (3, 'Mlijeko', 1.20), (4, 'Sok', 3.00)")));
        // A store is the customer of incoming documents and the supplier of outgoing ones.
        // Document 103 belongs to store 4 and 104 is still open, so neither may count for store 3.
        // With the 50 pieces of 104, the difference of item 2 would be 51 instead of 1.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO document (id, type, customer_id, supplier_id, issue_date, status) VALUES "
            "(101, 'in', 3, NULL, '2026-01-05 10:00:00', 'ok'), (102, 'out', 4, 3, '2026-01-05 11:00:00', 'ok'), "
            "(103, 'in', 4, NULL, '2026-01-05 12:00:00', 'ok'), (104, 'in', 3, NULL, '2026-01-05 12:00:00', 'open')")));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO document_item (document_id, item_id, quantity, price) VALUES "
                           "(101, 1, 10, 1), (101, 2, 5, 1.6), (101, 3, 2, 1.2), (102, 1, 3, 1), (103, 4, 9, 3), "
                           "(104, 2, 50, 1.6)")));
        Receipt receipt;
        receipt.type = QStringLiteral("inventory");
        receipt.supplierId = 3;
        receipt.setStatus(QStringLiteral("ok"));
        // The quantities are what was counted, not what was sold. Item 3 is left out on purpose.
        receipt.append(plainLine(1, 1.00, 7, QStringLiteral("Hljeb")));
        receipt.append(plainLine(2, 1.60, 4, QStringLiteral("Pivo")));
        receipt.appendPayment(payment(1, 0));
        QVERIFY(receipt.savea());
        // The difference document is a second document made by the same save; its pid holds the id
        // of the stocktaking.
        const QVariant difference
            = TestDatabase::value(QStringLiteral("SELECT id FROM document WHERE pid = %1").arg(receipt.documentId));
        QVERIFY(difference.isValid());
        const QString where = QStringLiteral(" FROM document WHERE id = %1").arg(difference.toInt());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT type") + where).toString(), QStringLiteral("difference"));
        // Customer 0 is a real record here, and NULL would convert to 0 too, so the next check is
        // needed to tell them apart.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT customer_id") + where).toInt(), 0);
        QVERIFY(!TestDatabase::value(QStringLiteral("SELECT customer_id") + where).isNull());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT supplier_id") + where).toInt(), 3);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT description") + where).toString(),
                 QStringLiteral("Razlike sa popisa"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT status") + where).toString(), QStringLiteral("ok"));
        // Item 1 matches its count; item 2 is one short; item 3 was not counted.
        const QString lines = QStringLiteral("SELECT %2 FROM document_item WHERE document_id = %1 ORDER BY item_id")
                                  .arg(difference.toInt());
        // Stock less count: item 1 has 10 - 3 - 7 = 0 and gets no line, item 2 has 5 - 4 = 1 and
        // item 3 has 2 - 0 = 2. A shortage is therefore a positive quantity.
        QCOMPARE(TestDatabase::value(lines.arg(QStringLiteral("COUNT(*)"))).toInt(), 2);
        QCOMPARE(TestDatabase::value(
                     QStringLiteral("SELECT quantity FROM document_item WHERE document_id = %1 AND item_id = 2")
                         .arg(difference.toInt()))
                     .toDouble(),
                 1.0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT quantity FROM document_item WHERE document_id = %1 AND "
                                                    "item_id = 3")
                                         .arg(difference.toInt()))
                     .toDouble(),
                 2.0);
        // The stocktaking has no line for item 3, so this name can't have been copied from the
        // receipt.
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT description FROM document_item WHERE document_id = %1 AND "
                                                    "item_id = 3")
                                         .arg(difference.toInt()))
                     .toString(),
                 QStringLiteral("Mlijeko"));
    }

    void loadGivesTheLinesBack_data() { TestDatabase::driverRows(); }
    void loadGivesTheLinesBack()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        QVERIFY(TestDatabase::exec(
            QStringLiteral("INSERT INTO item (id, name, price, tax_id) VALUES (9, 'Kafa', 2.20, 1)")));
        Receipt saved;
        fill(saved);
        saved.type = QStringLiteral("sale");
        saved.description = QStringLiteral("Sto 4");
        saved.supplierId = 3;
        saved.customerId = 4;
        saved.setStatus(QStringLiteral("ok"));
        // A discount set straight on the line, without discount rows, must survive saving and
        // loading too.
        saved.items()->lines[1].discountAmount = -0.50;
        // Payments of one type add up into one row, so the 8.20 from fill() must be removed first;
        // appending 0 on top would leave it at 8.20.
        saved.payments()->removeRows(0, 1);
        saved.appendPayment(payment(1, 0));
        QVERIFY(saved.savea());

        installReceiptCatalogue();
        // A new object, so none of the values compared below can be left over from the saved one.
        Receipt receipt;
        receipt.load(saved.documentId);
        QCOMPARE(receipt.documentId, saved.documentId);
        QCOMPARE(receipt.type, QStringLiteral("sale"));
        QCOMPARE(receipt.description, QStringLiteral("Sto 4"));
        QCOMPARE(receipt.supplierId, 3u);
        QCOMPARE(receipt.customerId, 4u);
        QCOMPARE(receipt.status(), QStringLiteral("ok"));
        QVERIFY(receipt.issueDate.isValid());
        const QList<ReceiptItem> &lines = receipt.items()->lines;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).itemId, 9u);
        QCOMPARE(lines.at(0).name(), QStringLiteral("Kafa"));
        QCOMPARE(lines.at(0).price(), 2.20);
        QCOMPARE(lines.at(0).quantity(), 1.0);
        QVERIFY(lines.at(0).item);
        QCOMPARE(lines.at(0).item->id(), 9);
        QCOMPARE(lines.at(0).taxPercent, quint8(21));
        QCOMPARE(lines.at(1).itemId, 8u);
        QCOMPARE(lines.at(1).name(), QStringLiteral("Sok"));
        QCOMPARE(lines.at(1).quantity(), 2.0);
        QCOMPARE(lines.at(1).discountAmount, -0.50);

        LogCapture log;
        // The receipt still holds the loaded document. An id that doesn't exist must empty it and
        // reset id and status, not leave the old content under a failed load.
        receipt.load(999);
        QVERIFY(log.contains(QStringLiteral("Greska ucitavanja racuna id = "), QtCriticalMsg));
        QVERIFY(log.contains(QStringLiteral("999"), QtCriticalMsg));
        QVERIFY(receipt.isEmpty());
        QCOMPARE(receipt.documentId, 0u);
        QCOMPARE(receipt.status(), QStringLiteral("open"));
    }

    void clearOpensAndEmitsLast()
    {
        Receipt receipt;
        fill(receipt);
        receipt.setStatus(QStringLiteral("ok"));
        receipt.code = QStringLiteral("K1");
        QSignalSpy empty(&receipt, &Receipt::receiptEmpty);
        QSignalSpy ready(&receipt, &Receipt::receiptReady);
        QSignalSpy items(&receipt, &Receipt::itemsEmpty);
        QStringList order;
        // Separate signal spies can't show the order between different signals, so one shared list
        // records it.
        connect(&receipt, &Receipt::itemsEmpty, this, [&]() { order.append(QStringLiteral("itemsEmpty")); });
        connect(&receipt, &Receipt::receiptReady, this, [&]() { order.append(QStringLiteral("receiptReady")); });
        connect(&receipt, &Receipt::receiptEmpty, this, [&]() { order.append(QStringLiteral("receiptEmpty")); });
        receipt.clear();
        QCOMPARE(receipt.status(), QStringLiteral("open"));
        QVERIFY(receipt.isEmpty());
        QVERIFY(receipt.payments()->payments().isEmpty());
        QVERIFY(receipt.code.isEmpty());
        // The signals may also fire earlier during clear(), so only the last three are compared.
        // The size check keeps the start position of mid() from going negative.
        QVERIFY(order.size() >= 3);
        QCOMPARE(order.mid(order.size() - 3), QStringList({ "itemsEmpty", "receiptReady", "receiptEmpty" }));
        QCOMPARE(empty.count(), 1);
    }

    // The file database has no clock of its own: the dates are the program's local time, also while it is frozen.
    void datesAreTheProgramClock_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("sqlite") << QStringLiteral("QSQLITE");
    }
    void datesAreTheProgramClock()
    {
        auto database = openCatalogueDatabase();
        if (!database)
            return;
        installPaymentLists();
        QVERIFY(seed(database->driver()));
        // Local time just before the new year: a date taken in UTC would differ wherever the zone
        // has an offset. The single-digit second also shows that the stored text is padded to 07.
        const QDateTime moment(QDate(2026, 12, 31), QTime(23, 58, 7), Qt::LocalTime);
        Clock::setNow(moment);
        Receipt receipt;
        fill(receipt);
        receipt.type = QStringLiteral("inventory");
        const bool saved = receipt.savea();
        // Reset before the result is checked, because a failed QVERIFY leaves the function and the
        // later tests would run with a frozen clock.
        Clock::reset();
        QVERIFY(saved);
        // In SQL, joining with NULL gives NULL, so one missing date spoils the whole text and the
        // comparison fails.
        const QStringList dates = TestDatabase::column(
            QStringLiteral("SELECT issue_date || ' ' || receipt_date || ' ' || due_date || ' ' || payment_date "
                           "FROM document ORDER BY id"));
        const QString at = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString four = QStringList({ at, at, at, at }).join(QLatin1Char(' '));
        // The receipt and the difference document of the stocktaking.
        QCOMPARE(dates, QStringList({ four, four }));
    }

    void generateTestData()
    {
        Receipt receipt;
        LogCapture log;
        receipt.generateTestData();
        QCOMPARE(receipt.operatorId, 1);
        QCOMPARE(receipt.operatorText3, QStringLiteral("Test Kasir"));
        QCOMPARE(receipt.operatorText1, QStringLiteral("0"));
        // Payments of one type add up into one row.
        QSet<PaymentType *> types;
        // Several fiscal kinds may share a default payment type. The set keeps each type once: if
        // two of the four kinds shared one, three payment rows would be expected.
        for (int kind = 0; kind < 4; ++kind)
            types.insert(PaymentTypeModel::instance()->defaultPayment(PaymentType::FiscalType(kind)));
        QCOMPARE(receipt.payments()->payments().size(), types.size());
        QCOMPARE(receipt.paymentSum(), 9.6);
        const QList<ReceiptItem> &lines = receipt.items()->lines;
        // The loop below would pass on an empty list without checking anything.
        QVERIFY(!lines.isEmpty());
        for (const ReceiptItem &line : lines)
            QVERIFY(!line.item);
        // The sample operator's password never reaches the log.
        QVERIFY(!log.text().contains(QStringLiteral("7373")));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestReceiptSave)
#include "tst_receiptsave.moc"
