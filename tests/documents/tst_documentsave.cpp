/*
 * Qt Test suite for the life of a sale document in memory and in the database: its JSON form,
 * change tracking, version comparison, saving, deleting and the rounding of stored amounts. The
 * database tests run per driver and follow one path: open the catalogue database, call init()
 * again by hand, store the base rows, build a sale and save it, then count rows with plain SQL
 * instead of asking the document. The failure tests break a save at a chosen point, check that
 * neither the tables nor the objects claim a stored sale, then repair the cause and save the same
 * object again. Document 1 from the base rows is in the table before a test saves anything, so a
 * failed save leaves a count of 1.
 */
#include "core/clock.h"
#include "database/contact.h"
#include "documentlines.h"
#include "documentlists.h"
#include "documents/accessmodel.h"
#include "documents/address.h"
#include "documents/document.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/installmentmodel.h"
#include "logcapture.h"
#include "paymentlists.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>

#include <functional>

namespace {

// Reads the first value as an int, so it also serves for MAX(id) or a link column such as
// contact_id; a NULL or non-numeric value comes back as 0.
int countRows(const QString &statement)
{
    return TestDatabase::value(statement).toInt();
}

bool isMysql()
{
    return Baza::dbType == QLatin1String("QMYSQL");
}

// Catalogue rows, document 1 and payment type 1 in the database.
bool storeRows()
{
    // The steps stop at the first failure, so a true result means the catalogue, the contact table
    // and the payment type are all there. Payment type 1 is the one fillSale() puts on its
    // payment.
    return storeLineCatalogue() && contactTable()
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference, client, contact, "
                              "installment) VALUES (1, 'Gotovina', 0, 0, 0, 0, 0, 0)"));
}

// Gives an item with no id, so a save has to insert it; after a save that was rolled back, its id
// is expected to be 0 again.
DocumentItem *line(double price, double quantity)
{
    auto *item = new DocumentItem();
    item->setDescription(QStringLiteral("Stavka"));
    item->setPrice(price);
    item->setQuantity(quantity);
    return item;
}

// A new sale: two lines (the second with a discount row), a cash payment and an instalment.
void fillSale(Document &document)
{
    // The status matters beyond display: an open document takes a new issue date on save, which
    // issueDateAndContact() relies on.
    document.setStatus(QStringLiteral("open"));
    document.setDescription(QStringLiteral("Prodaja"));
    document.items->add(line(3.0, 2));
    DocumentItem *second = line(20.0, 1);
    // The amounts agree with each other: 3.0 × 2 is 6.0, the second line is 20.0 less the discount
    // of 2.0, and together they give the 24.0 used for the payment and the instalment.
    addDiscountRow(*second, 10, 2.0, 1);
    document.items->add(second);
    auto *payment = new DocumentPayment();
    payment->setPaymentType(seededType(1));
    payment->setReceived(24.0);
    payment->setAmount(24.0);
    document.payments->add(payment);
    document.installments->add(fromJson<Installment>(
        QJsonObject { { "amount", 24.0 }, { "due_date", "2026-04-01 00:00:00" }, { "note", "prva" } }));
}

// Rows of the document in each table, as "table:count"; discount rows counted over all lines.
QString storedRows(int documentId)
{
    // The parts are joined in a fixed order, because the result is compared as one string with the
    // constants below; a table added here has to be added to those strings too.
    QStringList counts;
    counts.append(QStringLiteral("document:%1")
                      .arg(countRows(QStringLiteral("SELECT COUNT(*) FROM document WHERE id = %1").arg(documentId))));
    for (const char *table : { "document_item", "payment", "installment" })
        counts.append(QStringLiteral("%1:%2")
                          .arg(QLatin1String(table))
                          .arg(countRows(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE document_id = %2")
                                             .arg(QLatin1String(table))
                                             .arg(documentId))));
    // This count has no document filter, so with two sales from fillSale() stored it is 2 for
    // either document, and "discount:0" can match only while no other document has discount rows.
    counts.append(
        QStringLiteral("discount:%1").arg(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item_discount"))));
    return counts.join(QLatin1Char(' '));
}

// Expected result for an id that left no rows; usable only when no discount rows of other
// documents are stored.
const QString nothing = QStringLiteral("document:0 document_item:0 payment:0 installment:0 discount:0");
// Mirrors fillSale(): two lines, one of them with one discount row, one payment and one
// instalment. Changing that sale means changing these counts.
const QString whole = QStringLiteral("document:1 document_item:2 payment:1 installment:1 discount:1");

// The transaction statements the server logged for the test's connection.
QStringList transactionStatements(const QString &connectionId)
{
    // Asked over the root connection, so reading the log does not add statements under the thread
    // id being examined.
    QSqlQuery query(TestDatabase::rootConnection());
    query.exec(QStringLiteral("SELECT argument FROM mysql.general_log WHERE thread_id = %1 AND command_type = "
                              "'Query' ORDER BY event_time")
                   .arg(connectionId));
    // Collected in the order of the log, since the caller checks statements by position: a start,
    // its commit, the next start, its commit.
    QStringList found;
    while (query.next()) {
        // Trimming and upper case make the comparison independent of how the driver writes the
        // statement; with the cut at the semicolon, "commit;" is recorded as "COMMIT".
        const QString statement = query.value(0).toString().trimmed().toUpper();
        if (statement.startsWith(QLatin1String("START TRANSACTION")) || statement.startsWith(QLatin1String("BEGIN"))
            || statement.startsWith(QLatin1String("COMMIT")) || statement.startsWith(QLatin1String("ROLLBACK")))
            found.append(statement.section(QLatin1Char(';'), 0, 0));
    }
    return found;
}

// A contact whose save runs a hook afterwards: the last step of a document save before the commit.
class HookedContact : public Contact
{
public:
    // May be left empty, in which case the save behaves like that of a plain contact. Setting it
    // to nullptr switches the hook off again before a retry.
    std::function<void()> afterSave;
    // The result is taken before the hook runs and returned unchanged, so a connection killed by
    // the hook does not turn this step into a failure; the document save goes on to its commit and
    // meets the loss there. The hook also runs when the contact's own save failed.
    bool dbSave() override
    {
        const bool saved = Contact::dbSave();
        if (afterSave)
            afterSave();
        return saved;
    }
};

// Ends the test's own connection from the server side. A failed check in here returns from this
// helper only, so the calling test goes on and has to notice by its own checks.
void killConnection()
{
    // CONNECTION_ID() answers for the connection that asks, so it must be read over the test's
    // connection, while the KILL goes over the root connection.
    const QString id = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
    QVERIFY(!id.isEmpty() && TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(id)));
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, once per data row, so rows do not
// share a clock setting or an open connection. The functions ending in _data supply the rows for
// the function of the same name.
class TestDocumentSave : public QObject
{
    Q_OBJECT

private slots:
    // Besides the call by Qt Test, the database tests call this again once their database is open,
    // so it has to stand being run twice before one cleanup().
    void init()
    {
        installLineCatalogue();
        installPaymentLists();
    }
    // Also runs after a failed check, which returns early from the test; a clock fixed by setNow()
    // therefore does not reach the next test.
    void cleanup()
    {
        Clock::reset();
        resetDocumentLists();
        resetCatalogue();
        TestDatabase::closeAll();
    }

    // Works without opening a database: rows that should look stored are built from JSON by
    // fromRow().
    void jsonForm()
    {
        Document document;
        document.insert(QStringLiteral("id"), 3);
        QJsonObject object = document.toJsonObject();
        // Empty lists must appear as empty arrays, not be left out or null, so a reader can loop
        // over them without a special case. The key doubles as the failure message.
        for (const char *key : { "documentItem", "documentPayment", "documentInstallment", "access" }) {
            QVERIFY2(object.value(QLatin1String(key)).isArray(), key);
            QVERIFY(object.value(QLatin1String(key)).toArray().isEmpty());
        }
        // A missing address or contact is written as an empty object, not as null.
        QCOMPARE(object.value(QStringLiteral("deliveryAddress")), QJsonValue(QJsonObject()));
        QCOMPARE(object.value(QStringLiteral("contact")), QJsonValue(QJsonObject()));

        // The id makes this a line that is already known, which is what the reload below matches
        // on.
        DocumentItem *held = fromRow<DocumentItem>(QJsonObject { { "id", 7 }, { "quantity", 1.0 }, { "price", 3.0 } });
        document.items->add(held);
        addDiscountRow(*held, 10, 0.3, 1);
        object = document.toJsonObject();
        const QJsonArray lines = object.value(QStringLiteral("documentItem")).toArray();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).toObject().value(QStringLiteral("documentItemDiscount")).toArray().size(), 1);

        // A known line id reloads that line; another id is a new line.
        document.loadJsonObject(QJsonObject { { "description", "Iz mreze" },
                                              { "documentItem",
                                                QJsonArray { QJsonObject { { "id", 7 }, { "quantity", 3.0 } },
                                                             QJsonObject { { "id", 9 }, { "quantity", 1.0 } } } } });
        QCOMPARE(document.items->rowCount(), 2);
        // Compares pointers: the known line is updated in place, so whoever holds a pointer to it
        // still sees the current line.
        QCOMPARE(document.items->at(0), held);
        // The quantity went from 1.0 to the 3.0 of the incoming object.
        QCOMPARE(held->value(QStringLiteral("quantity")).toDouble(), 3.0);
        QCOMPARE(document.items->at(1)->id(), 9);
        QCOMPARE(document.description(), QStringLiteral("Iz mreze"));

        // An empty object changes nothing.
        document.revert();
        // The revert just before drops the description loaded above, so the check that follows
        // measures the empty load alone.
        document.loadJsonObject(QJsonObject());
        // The qualified call asks the header record about its own fields and bypasses the
        // document's version, which also takes the children into account.
        QVERIFY(!document.Record::isModified());
    }

    // Follows a change through two levels: a discount row belongs to a line, and the line to the
    // document.
    void modified()
    {
        Document document;
        // Loading an empty record gives a clean starting point, as the check right after it shows.
        document.loadRecord(QSqlRecord());
        QVERIFY(!document.isModified());
        DocumentItem *held = fromRow<DocumentItem>(QJsonObject { { "id", 7 }, { "quantity", 1.0 }, { "price", 3.0 } });
        // Adding a row that came from storage is loading, not editing, so it must not mark the
        // document as changed. The same holds for the discount row added next.
        document.items->add(held);
        QVERIFY(!document.isModified());
        held->discountModel()->add(fromRow<DocumentItemDiscount>(QJsonObject { { "id", 1 }, { "percent", 5.0 } }));
        QVERIFY(!document.isModified());
        // Changing the percent from 5.0 to 10.0 in a stored discount row is a real edit, and the
        // document has to report it although neither its header nor the line's own fields changed.
        held->discountModel()->at(0)->insert(QStringLiteral("percent"), 10.0);
        QVERIFY(document.isModified());
    }

    // Each row gives two id and version pairs and the expected answer of the greater-than operator
    // in both directions.
    void changeTest_data()
    {
        QTest::addColumn<int>("firstId");
        QTest::addColumn<QVariant>("firstVersion");
        QTest::addColumn<int>("secondId");
        QTest::addColumn<QVariant>("secondVersion");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("backward");
        QTest::newRow("newer") << 1 << QVariant(3) << 1 << QVariant(2) << true << false;
        QTest::newRow("same version") << 1 << QVariant(2) << 1 << QVariant(2) << false << false;
        // An invalid QVariant stands for a document without a version member. It counts as 0, so
        // version 1 is newer.
        QTest::newRow("absent is 0") << 1 << QVariant(1) << 1 << QVariant() << true << false;
        // Version 3 is above 2, yet neither side is greater, because versions are compared only
        // between documents with the same id.
        QTest::newRow("other ids") << 1 << QVariant(3) << 2 << QVariant(2) << false << false;
    }
    void changeTest()
    {
        QFETCH(int, firstId);
        QFETCH(QVariant, firstVersion);
        QFETCH(int, secondId);
        QFETCH(QVariant, secondVersion);
        QFETCH(bool, forward);
        QFETCH(bool, backward);
        Document first;
        Document second;
        first.insert(QStringLiteral("id"), firstId);
        second.insert(QStringLiteral("id"), secondId);
        // The member is left out entirely when the row has no version, instead of being stored as
        // a null value.
        if (firstVersion.isValid())
            first.insert(QStringLiteral("version"), firstVersion);
        if (secondVersion.isValid())
            second.insert(QStringLiteral("version"), secondVersion);
        // Both directions are needed: "same version" and "other ids" expect false twice, which a
        // single comparison could not tell from "less than".
        QCOMPARE(first > second, forward);
        QCOMPARE(second > first, backward);
    }

    // The header first, then every child with the new id, in one transaction; a second save inserts nothing.
    void savesTheWholeSale_data() { TestDatabase::driverRows(); }
    // Saves the same object twice and checks the tables, the ids in memory and the transaction
    // statements.
    void savesTheWholeSale()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        // Taken before the logging starts and over the connection that will do the save, so the
        // log can be filtered down to this test.
        QString connectionId;
        if (isMysql()) {
            connectionId = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            // Sends the general log to the table mysql.general_log, which transactionStatements()
            // reads. The setting is global to the server, hence the filter by connection id.
            QVERIFY(TestDatabase::rootExec(QStringLiteral("SET GLOBAL log_output = 'TABLE'")));
            QVERIFY(TestDatabase::rootExec(QStringLiteral("SET GLOBAL general_log = 1")));
        }
        Document document;
        fillSale(document);
        // A member that is no column never reaches the statement.
        document.loadJsonObject(QJsonObject { { "name) VALUES(1);--", 1 } });
        QVERIFY(document.dbSave());
        const int id = document.id();
        // Id 1 belongs to the document from storeRows(), so a fresh insert has to be above it.
        QVERIFY(id > 1);
        QCOMPARE(storedRows(id), whole);
        // The discount row must carry the new id of its line, which exists only after the line was
        // inserted; this shows that the id is handed down a second level.
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item_discount WHERE document_item_id = %1")
                               .arg(document.items->at(1)->id())),
                 1);
        // The new header id is also set on the payment in memory, not just in the table.
        QCOMPARE(document.payments->at(0)->value(QStringLiteral("document_id")).toInt(), id);
        QVERIFY(!document.isModified());
        // Lines, payment and instalment now have ids, so this save must leave the row counts as
        // they were.
        QVERIFY(document.dbSave());
        QCOMPARE(storedRows(id), whole);
        // The document from storeRows() and this one.
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document")), 2);
        if (isMysql()) {
            TestDatabase::rootExec(QStringLiteral("SET GLOBAL general_log = 0"));
            const QStringList statements = transactionStatements(connectionId);
            // Two saves with a start and a commit each make four. More would mean that a child
            // opened a transaction of its own or that something was rolled back.
            QCOMPARE(statements.size(), 4);
            QVERIFY(statements.at(0).startsWith(QLatin1String("START TRANSACTION"))
                    || statements.at(0).startsWith(QLatin1String("BEGIN")));
            QCOMPARE(statements.at(1), QStringLiteral("COMMIT"));
            QCOMPARE(statements.at(3), QStringLiteral("COMMIT"));
        } else {
            // Without a server log, the depth at least shows that each transaction begun was also
            // ended.
            QCOMPARE(Baza::instance()->transactionDepth(), 0);
        }
    }

    // A line that cannot be written: the whole sale is rolled back and can be saved whole later.
    void failingLineLeavesNothing_data() { TestDatabase::driverRows(); }
    void failingLineLeavesNothing()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        Document document;
        fillSale(document);
        // The second line is chosen, the one with the discount row, so the sale also contains a
        // line that is in order.
        DocumentItem *broken = document.items->at(1);
        broken->insert(QStringLiteral("price"), QVariant());
        // The payment and instalment models signal when they are given the new header id, which
        // shows how far the save went although a line failed.
        QSignalSpy paymentIds(document.payments, &DocumentPaymentModel::documentIdChanged);
        QSignalSpy installmentIds(document.installments, &InstallmentModel::documentIdChanged);
        {
            // The inner block limits the capture to this one save.
            LogCapture log;
            QVERIFY(!document.dbSave());
            QVERIFY(log.contains(QStringLiteral(" greska cuvanja stavki za dokument "), QtCriticalMsg));
        }
        // Payments and instalments were still saved before the rollback.
        QVERIFY(paymentIds.count() >= 1);
        QVERIFY(installmentIds.count() >= 1);
        // With just document 1 left this is 2, the id following it, under which leftovers of the
        // failed save would be looked for.
        const int next = countRows(QStringLiteral("SELECT MAX(id) FROM document")) + 1;
        QCOMPARE(storedRows(next), nothing);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document")), 1);
        QCOMPARE(Baza::instance()->transactionDepth(), 0);
        // Nothing in memory claims to be stored.
        QCOMPARE(document.id(), 0);
        // Ids must go back to 0 in the children as well: an object that kept its id would be taken
        // as stored, and the next save would not insert it.
        QCOMPARE(document.items->at(0)->id(), 0);
        QCOMPARE(document.payments->at(0)->id(), 0);

        // Repairs the one broken value; the rest of the sale is saved from the same objects.
        broken->setPrice(20.0);
        QVERIFY(document.dbSave());
        QCOMPARE(storedRows(document.id()), whole);
    }

    // The connection drops in the middle of the save (MariaDB), or writes are refused (SQLite).
    void droppedConnectionLeavesNothing_data() { TestDatabase::driverRows(); }
    void droppedConnectionLeavesNothing()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        Document document;
        fillSale(document);
        // Makes the break happen once. The signal can come again, at the latest in the second
        // save, which has to succeed.
        bool dropped = false;
        // The lines are told their document id once the header has one, so breaking here hits the
        // save after the header insert and with children still to be written.
        connect(document.items, &DocumentItemModel::documentIdChanged, this, [&]() {
            if (dropped)
                return;
            dropped = true;
            // Two ways to the same effect: the server closes the connection, while SQLite keeps it
            // open but refuses writes.
            if (isMysql())
                killConnection();
            else
                QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = 1")));
        });
        QVERIFY(!document.dbSave());
        // Guards against a save that failed for another reason before the signal came; the test
        // would then prove nothing about a break in the middle.
        QVERIFY(dropped);
        // query_only stays set on the connection until it is lifted, and a killed connection has
        // to be reopened, before the counts and the second save can work.
        if (!isMysql())
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA query_only = 0")));
        else
            QVERIFY(Baza::instance()->reopenIfLost(Baza::instance()->threadConnection()));
        // Document 1 is the one that remains; the child tables were empty before the save.
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document")), 1);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item")), 0);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM payment")), 0);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM installment")), 0);
        QCOMPARE(document.id(), 0);
        QVERIFY(document.dbSave());
        QCOMPARE(storedRows(document.id()), whole);
    }

    // The commit itself fails: logged, rolled back, false.
    void failedCommitLeavesNothing_data() { TestDatabase::driverRows(); }
    void failedCommitLeavesNothing()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        // Stored beforehand, so the contact loaded below has a row to match and its save gives the
        // hook its moment.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO contact (id, name) VALUES (4, 'Ana')")));
        Document document;
        fillSale(document);
        auto *contact = new HookedContact();
        contact->dbSelect(4);
        document.setContact(contact);
        document.setContactId(4);
        // Both branches let the writes of the document succeed and make the commit fail.
        if (isMysql()) {
            // Gone after the last write: only the commit meets it.
            contact->afterSave = []() { killConnection(); };
        } else {
            // A deferred constraint is checked by the commit.
            QVERIFY(TestDatabase::exec(QStringLiteral("PRAGMA foreign_keys = ON")));
            // This table stays empty on purpose, so no value in guard can have a parent.
            QVERIFY(TestDatabase::exec(QStringLiteral("CREATE TABLE guard_parent (id INTEGER PRIMARY KEY)")));
            // Being deferred, the constraint lets the insert pass and is counted as broken until
            // the end of the transaction; an immediate one would fail the header insert instead.
            QVERIFY(TestDatabase::exec(QStringLiteral(
                "CREATE TABLE guard (x INTEGER REFERENCES guard_parent (id) DEFERRABLE INITIALLY DEFERRED)")));
            // Inserting a document puts 99 into guard, which has no parent 99, so the commit is
            // refused. SQLite leaves the transaction open in that case, and an explicit rollback
            // has to follow.
            QVERIFY(TestDatabase::exec(QStringLiteral(
                "CREATE TRIGGER guard_document AFTER INSERT ON document BEGIN INSERT INTO guard VALUES (99); END")));
        }
        {
            LogCapture log;
            QVERIFY(!document.dbSave());
            QVERIFY(log.contains(QStringLiteral("greska unosa racuna u bazu (commit)"), QtCriticalMsg));
            // The link broke at the commit: the save read back on a new link that nothing of it was stored.
            if (isMysql())
                QVERIFY(log.contains(QStringLiteral("Potvrda izgubljena, zapisi nisu sacuvani"), QtWarningMsg));
        }
        QCOMPARE(Baza::instance()->transactionDepth(), 0);
        // After the save the thread must have a usable connection again without help from the
        // test, unlike the reopening in droppedConnectionLeavesNothing().
        QVERIFY(!Baza::instance()->isLost(Baza::instance()->threadConnection()));
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document")), 1);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM document_item")), 0);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM payment")), 0);
        QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM installment")), 0);
        QCOMPARE(document.id(), 0);
        // Without this, the retry would kill its connection again; dropping the trigger serves the
        // same purpose on SQLite.
        contact->afterSave = nullptr;
        if (!isMysql())
            QVERIFY(TestDatabase::exec(QStringLiteral("DROP TRIGGER guard_document")));
        QVERIFY(document.dbSave());
        QCOMPARE(storedRows(document.id()), whole);
    }

    // An open document takes the save's time; a finished one keeps its date. A new contact is linked at once.
    void issueDateAndContact_data() { TestDatabase::driverRows(); }
    void issueDateAndContact()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        // Fixed times make the stored issue date predictable; the later saves are set 60, 120 and
        // 600 seconds after this one.
        const QDateTime first(QDate(2026, 3, 15), QTime(10, 0));
        Clock::setNow(first);
        Document document;
        fillSale(document);
        auto *contact = new Contact();
        contact->insert(QStringLiteral("name"), QStringLiteral("Ana"));
        document.setContact(contact);
        QVERIFY(document.dbSave());
        const int id = document.id();
        // The contact had no id before; the document save inserted it and took over its id.
        QVERIFY(contact->id() > 0);
        QCOMPARE(document.contactId(), contact->id());
        // Checks the stored header, not just the object: the link must be written by the same save
        // that creates the contact.
        QCOMPARE(countRows(QStringLiteral("SELECT contact_id FROM document WHERE id = %1").arg(id)), contact->id());
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT issue_date FROM document WHERE id = %1").arg(id)).toDateTime(),
            first);
        // A second save of the still open document moves the date along to 10:01.
        Clock::setNow(first.addSecs(60));
        QVERIFY(document.dbSave());
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT issue_date FROM document WHERE id = %1").arg(id)).toDateTime(),
            first.addSecs(60));
        // Told to, an open document keeps its date.
        document.keepsIssueDate = true;
        // Gives the save a real change to write, while the clock at 10:02 must not reach the
        // stored date.
        document.setDescription(QStringLiteral("Ulaznica"));
        Clock::setNow(first.addSecs(120));
        QVERIFY(document.dbSave());
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT issue_date FROM document WHERE id = %1").arg(id)).toDateTime(),
            first.addSecs(60));

        // Changed directly in the table, so the status reaches the test only through the fresh
        // document loaded next.
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE document SET status = 'ok' WHERE id = %1").arg(id)));
        Document stored;
        // Loading by id also has to bring the lines, the payment and the contact, as the next
        // checks show.
        stored.dbSelect(id);
        QCOMPARE(stored.items->rowCount(), 2);
        QCOMPARE(stored.payments->rowCount(), 1);
        QVERIFY(stored.contact());
        // This object never sets keepsIssueDate, so it is the status that keeps the date at 10:01
        // although the clock says 10:10.
        Clock::setNow(first.addSecs(600));
        QVERIFY(stored.dbSave());
        QCOMPARE(
            TestDatabase::value(QStringLiteral("SELECT issue_date FROM document WHERE id = %1").arg(id)).toDateTime(),
            first.addSecs(60));
        const QJsonObject json = stored.toJsonObject();
        QCOMPARE(json.value(QStringLiteral("contact")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ana"));
        QCOMPARE(json.value(QStringLiteral("documentItem")).toArray().size(), 2);
    }

    // A new delivery address is linked in the same save; the JSON form reads it back with its city's name.
    void deliveryAddressAndCity_data() { TestDatabase::driverRows(); }
    void deliveryAddressAndCity()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        // The country comes first because the city row refers to it. Both are stored before the
        // first toJsonObject(), which must find city 1 by its id.
        QVERIFY(TestDatabase::exec(QStringLiteral(
            "INSERT INTO country (id, name, iso_alpha_2, iso_alpha_3) VALUES (1, 'Crna Gora', 'ME', 'MNE')")));
        QVERIFY(
            TestDatabase::exec(QStringLiteral("INSERT INTO city (id, country_id, name) VALUES (1, 1, 'Podgorica')")));
        Document document;
        fillSale(document);
        auto *address = new Address();
        address->insert(QStringLiteral("name"), QStringLiteral("Ana"));
        address->insert(QStringLiteral("address"), QStringLiteral("Njegoseva 1"));
        address->insert(QStringLiteral("country_id"), 1);
        address->insert(QStringLiteral("city_id"), 1);
        document.setDeliveryAddress(address);
        auto *contact = new Contact();
        contact->insert(QStringLiteral("name"), QStringLiteral("Ana"));
        contact->insert(QStringLiteral("city_id"), 1);
        document.setContact(contact);
        QVERIFY(document.dbSave());
        QVERIFY(address->id() > 0);
        // As with a new contact, the id exists only after the address was inserted and has to be
        // in the header after one call of dbSave().
        QCOMPARE(document.deliveryAddressId(), address->id());
        QCOMPARE(countRows(QStringLiteral("SELECT delivery_address_id FROM document WHERE id = %1").arg(document.id())),
                 address->id());
        QJsonObject json = document.toJsonObject();
        QCOMPARE(json.value(QStringLiteral("deliveryAddress")).toObject().value(QStringLiteral("city")).toString(),
                 QStringLiteral("Podgorica"));
        QCOMPARE(json.value(QStringLiteral("contact")).toObject().value(QStringLiteral("city")).toString(),
                 QStringLiteral("Podgorica"));

        // Unsaved changes of the address do not show; a city missing from the list gives an empty name (the list
        // was read before city 2 existed).
        address->insert(QStringLiteral("name"), QStringLiteral("Neko drugi"));
        // City 2 now exists in the table but not in the list already read, which is what makes the
        // lookup below fail.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO city (id, country_id, name) VALUES (2, 1, 'Bar')")));
        // The stored address is changed behind the object's back. The JSON form shows the stored
        // row, so it meets city 2 while the name is still "Ana".
        QVERIFY(TestDatabase::exec(QStringLiteral("UPDATE address SET city_id = 2 WHERE id = %1").arg(address->id())));
        {
            LogCapture log;
            json = document.toJsonObject();
            QVERIFY(log.contains(QStringLiteral("NIje pronadjen gradu id "), QtCriticalMsg));
        }
        const QJsonObject delivery = json.value(QStringLiteral("deliveryAddress")).toObject();
        // A null and an empty QString compare as equal, so this accepts either form.
        QCOMPARE(delivery.value(QStringLiteral("city")).toString(), QString());
        QCOMPARE(delivery.value(QStringLiteral("name")).toString(), QStringLiteral("Ana"));
    }

    // Deleting a document takes its lines, their discounts, payments and instalments, and only its own.
    void deleteTakesItsRows_data()
    {
        // "broken" names a table to put out of reach during the delete; an empty string means that
        // nothing is disturbed.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("broken");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "whole document") << driver.second << QString();
            QTest::newRow(driver.first + "payments cannot be deleted") << driver.second << QStringLiteral("payment");
        }
    }
    void deleteTakesItsRows()
    {
        QFETCH(QString, broken);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        // A second, identical sale, there to show that deleting one leaves the other's rows alone.
        Document kept;
        fillSale(kept);
        QVERIFY(kept.dbSave());
        Document document;
        fillSale(document);
        QVERIFY(document.dbSave());
        const int id = document.id();
        // A log row tied to the document, which a successful delete must remove and a failed one
        // must bring back.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO item_log (at, document_id, count) VALUES ('2026-05-01 "
                                                  "10:00:00', %1, 2)")
                                       .arg(id)));
        // Renaming the table makes statements on "payment" fail; both places of %1 are filled by
        // the one argument, giving payment_old.
        if (!broken.isEmpty())
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_old").arg(broken)));
        const bool deleted = document.dbDelete();
        // The name has to be restored before storedRows() counts the payments.
        if (!broken.isEmpty())
            QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE %1_old RENAME TO %1").arg(broken)));
        QCOMPARE(Baza::instance()->transactionDepth(), 0);
        const int logRows = countRows(QStringLiteral("SELECT COUNT(*) FROM item_log WHERE document_id = %1").arg(id));
        if (broken.isEmpty()) {
            QVERIFY(deleted);
            // The kept document's discount row is the one left.
            QCOMPARE(storedRows(id), QStringLiteral("document:0 document_item:0 payment:0 installment:0 discount:1"));
            QCOMPARE(logRows, 0);
        } else {
            // Nothing or all: the lines deleted before the failure come back.
            QVERIFY(!deleted);
            QCOMPARE(storedRows(id), QStringLiteral("document:1 document_item:2 payment:1 installment:1 discount:2"));
            QCOMPARE(logRows, 1);
            // After a failed delete the object still stands for a stored document, so it keeps its
            // id.
            QCOMPARE(document.id(), id);
        }
        // Discounts are counted over both sales: after a delete the kept one accounts for the
        // single row, and after a failed delete there are two again.
        QCOMPARE(storedRows(kept.id()),
                 deleted ? whole
                         : QStringLiteral("document:1 document_item:2 payment:1 "
                                          "installment:1 discount:2"));
    }

    // Sums with float noise are stored as the cents they stand for.
    void amountsStoredInCents_data()
    {
        // "parts" are added up at run time in the test, while "cents" is the number the stored
        // value must equal exactly.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QList<double>>("parts");
        QTest::addColumn<double>("cents");
        for (const auto &driver : TestDatabase::drivers()) {
            const auto row = [&](const char *name, QList<double> parts, double cents) {
                QTest::newRow(driver.first + name) << driver.second << parts << cents;
            };
            // As doubles these add up to 5.699999999999999, so cutting off after two places would
            // store 5.69.
            row("5.6 + 0.1", { 5.6, 0.1 }, 5.7);
            row("0.1 + 0.2", { 0.1, 0.2 }, 0.3);
            row("three times 1.1", { 1.1, 1.1, 1.1 }, 3.3);
            row("0.7 + 0.1", { 0.7, 0.1 }, 0.8);
            // The same noise below zero: the amount must go to -5.7, not to -5.69.
            row("negative", { -5.6, -0.1 }, -5.7);
            // The double nearest to 2.675 lies slightly below it, so rounding its exact value to
            // two places would give 2.67.
            row("half a cent rounds up", { 2.675 }, 2.68);
            // Both parts and their sum are exact in binary; such a value must pass through
            // unchanged.
            row("exact cents", { 12.25, 0.5 }, 12.75);
            // The sum is 0.9999999999999999, so cutting off would lose a whole cent and give 0.99.
            row("noise under a whole amount", { 0.7, 0.2, 0.1 }, 1.0);
        }
    }
    void amountsStoredInCents()
    {
        QFETCH(QList<double>, parts);
        QFETCH(double, cents);
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        init();
        QVERIFY(storeRows());
        // The unrounded sum goes into the line, the payment and the instalment, so rounding is
        // expected from the save and not from the caller.
        double sum = 0;
        for (double part : parts)
            sum += part;
        Document document;
        document.setStatus(QStringLiteral("open"));
        document.items->add(line(sum, 1));
        auto *payment = new DocumentPayment();
        payment->setPaymentType(seededType(1));
        payment->setReceived(sum);
        payment->setAmount(sum);
        document.payments->add(payment);
        document.installments->add(
            fromJson<Installment>(QJsonObject { { "amount", sum }, { "due_date", "2026-04-01 00:00:00" } }));
        QVERIFY(document.dbSave());
        // The document has one row in each of the three tables, so filtering by document is enough
        // to find the value.
        const auto stored = [&](const char *column, const char *table) {
            return TestDatabase::value(QStringLiteral("SELECT %1 FROM %2 WHERE document_id = %3")
                                           .arg(QLatin1String(column), QLatin1String(table))
                                           .arg(document.id()))
                .toDouble();
        };
        // Compared exactly: a fuzzy comparison would take the noise for the cents.
        const auto exact = [&](double value, const char *what) {
            // Seventeen significant digits tell two different doubles apart in the message. A
            // failure returns from the lambda only, so the remaining columns are still checked.
            QVERIFY2(value == cents,
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(QLatin1String(what))
                                    .arg(value, 0, 'g', 17)
                                    .arg(cents, 0, 'g', 17)));
        };
        exact(stored("price", "payment"), "payment price");
        exact(stored("received", "payment"), "payment received");
        exact(stored("price", "document_item"), "line price");
        exact(stored("amount", "installment"), "instalment");
    }
};

// Supplies main() and runs the test class. Since the class is declared in a .cpp file, its
// generated meta-object code has to be included after it.
QTEST_MAIN(TestDocumentSave)
#include "tst_documentsave.moc"
