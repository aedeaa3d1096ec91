/*
 * Tests the list of payments on a document, from merging them in memory to storing and reloading
 * them. A merge adds a row or raises the cash row, then recomputes amounts against a target so
 * that surplus money is taken from cash as change. Saving needs the document id set first, because
 * it is stamped on the rows and decides where they are stored. The later tests prepare a database,
 * drop the preinstalled lists so that stored ones are read, and check that failed loads and saves
 * leave the rows in memory intact.
 */
#include "documents/documentpaymentmodel.h"
#include "logcapture.h"
#include "paymentlists.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Payment type id and received sum, in the order they are merged.
using Entries = QList<QPair<int, double>>;
using Amounts = QList<double>;

// Builds an unsaved payment on the heap; the tests pass it to merge() and do not delete it
// themselves.
DocumentPayment *payment(int typeId, double received)
{
    auto *dp = new DocumentPayment();
    // The raw id goes in first so that an id without a seeded type, such as 42, still leaves its
    // number in the record while the payment has no type object.
    dp->insert(QStringLiteral("payment_type_id"), typeId);
    if (PaymentType *type = seededType(typeId))
        dp->setPaymentType(type);
    dp->setReceived(received);
    return dp;
}

bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

// Flattens a column to one string, rows separated by '|'. An invalid cell turns into empty text,
// so "|1.60" means two rows with nothing in the first; a test that must tell invalid from empty
// has to ask the model directly.
QString column(const DocumentPaymentModel &model, int column)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells.append(model.data(model.index(row, column)).toString());
    return cells.join(QLatin1Char('|'));
}

// Must run before payments are stored, since those refer to these types, terminals and documents.
// Only types 1, 3 and 5 exist here, and type 5 has no remote id. The && chain stops at the first
// failing statement and returns false.
bool storeTypesAndDocuments()
{
    return TestDatabase::exec(
               QStringLiteral("INSERT INTO payment_type (id, name, fiscal_id, terminal, reference, client, contact, "
                              "installment, remote_id) VALUES (1, 'Gotovina', 0, 0, 0, 0, 0, 0, 11), "
                              "(3, 'Kartica', 3, 1, 1, 0, 0, 0, 13), (5, 'Kartica/Rate', 3, 1, 1, 0, 0, 1, NULL)"))
        && TestDatabase::exec(
               QStringLiteral("INSERT INTO payment_terminal (id, name, deleted) VALUES (1, 'CKB POS', 0)"))
        && TestDatabase::exec(QStringLiteral(
            "INSERT INTO document (id, issue_date) VALUES (1, '2026-03-15 10:00:00'), (2, '2026-03-15 11:00:00')"));
}

// Payments 5 and 3 of document 1, 9 of document 2.
bool storePayments()
{
    // Payment 5 is inserted ahead of 3, so a load giving 3 before 5 does not simply repeat the
    // order of this statement. Payment 9 belongs to another document and shows whether a load or
    // save reaches beyond its own.
    return TestDatabase::exec(QStringLiteral(
        "INSERT INTO payment (id, document_id, terminal_id, payment_type_id, type, received, price, reference) VALUES "
        "(5, 1, NULL, 1, 0, 20.00, 15.30, NULL), (3, 1, 1, 3, 3, 10.00, 10.00, '1234'), "
        "(9, 2, NULL, 5, 3, 50.00, 50.00, '9999')"));
}

// Reads the table with its own query, bypassing the model, so that a save is judged by what was
// really written. Each row becomes type id/type/received/price/reference, and a NULL reference
// leaves nothing after the last slash. Sorting by price gives a fixed order as long as the prices
// within a document differ, as they do in these tests.
QString storedPayments(int documentId)
{
    QSqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT payment_type_id, type, received, price, reference FROM payment WHERE "
                                   "document_id = %1 ORDER BY price")
                        .arg(documentId)))
        return QStringLiteral("unreadable");
    QStringList rows;
    while (query.next())
        rows.append(QStringLiteral("%1/%2/%3/%4/%5")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toInt())
                        .arg(query.value(2).toDouble(), 0, 'f', 2)
                        .arg(query.value(3).toDouble(), 0, 'f', 2)
                        .arg(query.value(4).toString()));
    return rows.join(QLatin1Char(' '));
}

} // namespace

// The declarations let QTest columns carry these types, and the macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(Amounts)

// The payments of a document, the change given from cash, and their rows in the database.
class TestDocumentPaymentModel : public QObject
{
    Q_OBJECT

private slots:
    void init() { installPaymentLists(); }
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
        // Closes the connections after the lists are reset, and runs even when a test fails or
        // returns early, so no database carries over into the next test.
        TestDatabase::closeAll();
    }

    void merge_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<double>("target");
        QTest::addColumn<Amounts>("amounts");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("critical");
        // The surplus 10 - 8.40 = 1.60 is the change; the cash amount drops to 8.40 while the
        // received sum stays 10.
        QTest::newRow("cash 10") << Entries { { 1, 10 } } << 8.40 << Amounts { 8.40 } << "10.00"
                                 << "1.60" << QString();
        // Together 10 is received, so 1.60 goes back. It comes off the cash row, 5 - 1.60 = 3.40,
        // and the card keeps its full 5. The next row swaps the order to show that cash is found
        // by its type, not its position.
        QTest::newRow("card 5 then cash 5")
            << Entries { { 3, 5 }, { 1, 5 } } << 8.40 << Amounts { 5, 3.40 } << "5.00|5.00"
            << "|1.60" << QString();
        QTest::newRow("cash then card") << Entries { { 1, 5 }, { 3, 5 } } << 8.40 << Amounts { 3.40, 5 } << "5.00|5.00"
                                        << "1.60|" << QString();
        // A second cash payment joins the existing cash row: received becomes 10 and one amount is
        // left. Card payments below are not joined in this way.
        QTest::newRow("cash 5 twice") << Entries { { 1, 5 }, { 1, 5 } } << 8.40 << Amounts { 8.40 } << "10.00"
                                      << "1.60" << QString();
        // A card cannot give change. With no cash row the surplus 1.60 is reported as critical and
        // the amount stays at the full 10.
        QTest::newRow("card 10 alone") << Entries { { 3, 10 } } << 8.40 << Amounts { 10 } << "10.00" << QString()
                                       << "Nema gotivine u plaćanjima za proračunat kusur  1.6";
        // The surplus 8.40 + 1 - 8.40 = 1 equals the whole cash payment. Cash has to exceed the
        // change, so this is refused too, and both amounts stay as received.
        QTest::newRow("card 8.40 and cash 1")
            << Entries { { 3, 8.40 }, { 1, 1 } } << 8.40 << Amounts { 8.40, 1 } << "8.40|1.00"
            << "|"
            << "Nema dovoljno gotivine  1  za kusur  1";
        // A surplus this small counts as rounding: no change is given and the amount keeps its
        // third decimal, though the cell shows 8.40.
        QTest::newRow("surplus of 0.001")
            << Entries { { 1, 8.401 } } << 8.40 << Amounts { 8.401 } << "8.40" << QString() << QString();
        // A target of 0 means that there is nothing to compare with, so 14 received produces no
        // change.
        QTest::newRow("no target") << Entries { { 3, 4 }, { 1, 10 } } << 0.0 << Amounts { 4, 10 } << "4.00|10.00"
                                   << "|" << QString();
        QTest::newRow("underpaid") << Entries { { 1, 5 } } << 8.40 << Amounts { 5 } << "5.00" << QString() << QString();
        QTest::newRow("two card payments stay two rows")
            << Entries { { 3, 4 }, { 3, 4.40 } } << 8.40 << Amounts { 4, 4.40 } << "4.00|4.40"
            << "|" << QString();
        // An unknown type is never the cash row: the change comes from the cash after it.
        QTest::newRow("unknown type before cash")
            << Entries { { 42, 3 }, { 1, 10 } } << 8.40 << Amounts { 3, 5.40 } << "3.00|10.00"
            << "|4.60" << QString();
        QTest::newRow("unknown type alone") << Entries { { 42, 10 } } << 8.40 << Amounts { 10 } << "10.00" << QString()
                                            << "Nema gotivine u plaćanjima za proračunat kusur  1.6";
    }
    void merge()
    {
        QFETCH(Entries, entries);
        QFETCH(double, target);
        QFETCH(Amounts, amounts);
        QFETCH(QString, received);
        QFETCH(QString, change);
        QFETCH(QString, critical);
        DocumentPaymentModel model;
        // Watches the model's signals and indexes during the merges and reports a broken model
        // contract as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogCapture log;
        // The target is applied after each merge, not just at the end. A row that expects a
        // critical message is built so that the surplus first appears with its last payment;
        // otherwise the count of one below would not hold.
        for (const auto &entry : entries)
            model.merge(payment(entry.first, entry.second), target);
        // The row count is settled first because the loop below calls at() for each expected
        // amount.
        QCOMPARE(model.rowCount(), amounts.size());
        for (int row = 0; row < amounts.size(); ++row)
            QVERIFY2(near(model.at(row)->amount(), amounts.at(row)),
                     qPrintable(QStringLiteral("row %1: %2").arg(row).arg(model.at(row)->amount(), 0, 'g', 17)));
        QCOMPARE(column(model, 1), received);
        QCOMPARE(column(model, 2), change);
        // column() shows an invalid cell and an empty string alike, so the first row is asked
        // directly: a payment without change must give no value at all.
        QCOMPARE(model.data(model.index(0, 2)).isValid(), !change.split(QLatin1Char('|')).first().isEmpty());
        if (critical.isEmpty()) {
            QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        } else {
            QCOMPARE(log.count(QString(), QtCriticalMsg), 1);
            QVERIFY2(log.contains(QStringLiteral("\"DocumentPaymentModel\" ") + critical, QtCriticalMsg),
                     qPrintable(log.text()));
        }
        // Where no change could be given, amounts must add up to what was received; where it was
        // given, they must add up to the target. An underpaid row, 5 against 8.40, meets neither
        // condition and is covered by the checks above.
        if (!critical.isEmpty() || target <= 0)
            QVERIFY(near(model.amount(), model.received()));
        else if (model.received() - target > 0.001)
            QVERIFY(near(model.amount(), target));
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.at(row)->dbState(), Record::NotInDatabase);
    }

    void changeIsLoggedAndTheModelReset()
    {
        DocumentPaymentModel model;
        // Both spies are attached before the first merge so that they separate the two notices: an
        // insertion reports a new row, a reset reports recomputed amounts.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        LogCapture log;
        model.merge(payment(1, 10), 8.40);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 1);
        QVERIFY(log.contains(QStringLiteral("Add row to model Placanje (dokument): 0"), QtDebugMsg));
        QVERIFY(log.contains(QStringLiteral("\"DocumentPaymentModel\" Proracunat kusur  1.6"), QtDebugMsg));
        // A second cash payment raises the row: no row is added.
        model.merge(payment(1, 5), 8.40);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 2);
        QCOMPARE(model.at(0)->received(), 15.0);
        // A null payment only recomputes: without a target every amount is its received sum again.
        model.merge(nullptr);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(reset.count(), 3);
        // The merge before this one left the amount at 8.40, 15 less 6.60 change. Getting 15 back
        // shows that amounts are worked out anew from the received sums, not reduced further from
        // their previous values.
        QCOMPARE(model.at(0)->amount(), 15.0);
        QVERIFY(!model.data(model.index(0, 2)).isValid());
    }

    void sumsAndKinds()
    {
        DocumentPaymentModel model;
        model.merge(payment(5, 120));
        model.merge(payment(1, 30));
        model.merge(payment(42, 7));
        // A payment is counted when its type carries the named flag. Type 5 has both flags, so its
        // 120 appears in each sum, while cash and the unknown type 42 add nothing. A flag name
        // that does not exist gives 0 and not an error.
        QCOMPARE(model.requirementSum(QStringLiteral("installment")), 120.0);
        QCOMPARE(model.requirementSum(QStringLiteral("terminal")), 120.0);
        QCOMPARE(model.requirementSum(QStringLiteral("client")), 0.0);
        QCOMPARE(model.requirementSum(QStringLiteral("no_such_flag")), 0.0);
        // The totals do include the payment of unknown type: 120 + 30 + 7 = 157.
        QCOMPARE(model.amount(), 157.0);
        QCOMPARE(model.received(), 157.0);
        // The argument is the fiscal kind, not the type id: the type 5 payment is what makes the
        // model contain CARD.
        QVERIFY(model.contains(PaymentType::CARD));
        QVERIFY(model.contains(PaymentType::CASH));
        QVERIFY(!model.contains(PaymentType::TRANSFER));

        DocumentPaymentModel instalments;
        // Type 4 carries the instalment flag as well, so the sum follows the flag and not one
        // particular type id.
        instalments.merge(payment(4, 300));
        instalments.merge(payment(1, 50));
        QCOMPARE(instalments.requirementSum(QStringLiteral("installment")), 300.0);
    }

    void cells()
    {
        DocumentPaymentModel model;
        QCOMPARE(model.columnCount(), 3);
        auto *card = payment(3, 12.5);
        card->setTerminalId(2);
        card->setReference(QStringLiteral("1234"));
        model.merge(card);
        auto *guaranteed = payment(6, 3);
        guaranteed->setGuarantorId(2);
        model.merge(guaranteed);
        model.merge(payment(42, 1));
        // The first column joins the type name with whichever of terminal, reference and guarantor
        // is set. Type 42 has no object to name, so its cell is empty, which accounts for the
        // closing '|'.
        QCOMPARE(column(model, 0),
                 QStringLiteral("Kartica, \nNLB POS, \nreferenca: 1234|Garancija, \ngarant: Marko "
                                "Marković|"));
        QCOMPARE(column(model, 1), QStringLiteral("12.50|3.00|1.00"));
        const QStringList headers { "vrsta", "iznos", "kusur" };
        for (int section = 0; section < 3; ++section) {
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
            QVERIFY(!model.headerData(section, Qt::Vertical).isValid());
            QVERIFY(!model.headerData(section, Qt::Horizontal, Qt::ToolTipRole).isValid());
        }
        QVERIFY(!model.headerData(3, Qt::Horizontal).isValid());
        QCOMPARE(iconImage(model.data(model.index(0, 0), Qt::DecorationRole)),
                 iconImage(QStringLiteral(":/RES/Visa.png")));
        QCOMPARE(iconImage(model.data(model.index(1, 0), Qt::DecorationRole)),
                 iconImage(QStringLiteral(":/RES/Calendar.png")));
        // A payment of unknown type still gets an icon, the money one, even though its text is
        // empty.
        QCOMPARE(iconImage(model.data(model.index(2, 0), Qt::DecorationRole)),
                 iconImage(QStringLiteral(":/RES/Money.png")));
        QVERIFY(!model.data(model.index(0, 1), Qt::DecorationRole).isValid());
        // The numbers are Qt alignment flags added together: 129 is left (1) plus vertical centre
        // (128), 130 is right (2) plus vertical centre. Text is set to the left and sums to the
        // right.
        QCOMPARE(model.data(model.index(0, 0), Qt::TextAlignmentRole).toInt(), 129);
        QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), 130);
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(), 130);
        QCOMPARE(qvariant_cast<QFont>(model.data(model.index(0, 1), Qt::FontRole)), QFont());
        QVERIFY(!model.data(model.index(0, 0), Qt::EditRole).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
    }

    void setDocumentIdStampsEveryRow()
    {
        DocumentPaymentModel model;
        QCOMPARE(model.documentId(), 0);
        model.merge(payment(3, 4));
        model.merge(payment(1, 6));
        QSignalSpy changed(&model, &DocumentPaymentModel::documentIdChanged);
        model.setDocumentId(12);
        // Setting the same id again must not emit the signal a second time.
        model.setDocumentId(12);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toInt(), 12);
        // setProperty() returns true only for a property declared on the class, so this also
        // proves that documentId is reachable through the meta-object. Going through it must stamp
        // the rows as the setter does, replacing 12 with 13.
        QVERIFY(model.setProperty("documentId", 13));
        QCOMPARE(model.property("documentId").toInt(), 13);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.at(row)->value(QStringLiteral("document_id")).toInt(), 13);
    }

    void loadsTheDocumentsPayments_data() { TestDatabase::driverRows(); }
    void loadsTheDocumentsPayments()
    {
        const auto database = openCatalogueDatabase();
        // A null result ends the test before a statement is run against it.
        if (!database)
            return;
        QVERIFY(storeTypesAndDocuments());
        QVERIFY(storePayments());
        // A payment whose type row is gone.
        QVERIFY(TestDatabase::exec(database->driver() == QLatin1String("QMYSQL")
                                       ? QStringLiteral("SET FOREIGN_KEY_CHECKS = 0")
                                       : QStringLiteral("PRAGMA foreign_keys = OFF")));
        // Type 77 has no row in payment_type, which is why foreign key checks are switched off
        // first. Its id 4 lies between the two good payments of document 1.
        QVERIFY(TestDatabase::exec(QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, "
                                                  "received, price) VALUES (4, 1, 77, 0, 1.00, 1.00)")));
        // init() installed ready-made lists. They are dropped once the rows are stored, so that
        // type and terminal names are then read from this database.
        resetDocumentLists();
        DocumentPaymentModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &DocumentPaymentModel::documentIdChanged);
        LogCapture log;
        model.load(1);
        QVERIFY(
            log.contains(QStringLiteral("\"DocumentPaymentModel\" Učitavanje placanja za dokument  1"), QtDebugMsg));
        QCOMPARE(log.count(QString(), QtCriticalMsg), 0);
        QCOMPARE(model.documentId(), 1);
        QCOMPARE(changed.count(), 1);
        // Three payments of document 1 are stored but two are loaded: the one whose type is
        // missing is left out, and without a critical message.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.at(0)->id(), 3);
        QCOMPARE(model.at(1)->id(), 5);
        // The payment table has no such value in its inserts; load() takes it from the payment's
        // type, 13 for the card and 11 for cash.
        QCOMPARE(model.at(0)->value(QStringLiteral("payment_type_remote_id")).toInt(), 13);
        QCOMPARE(model.at(1)->value(QStringLiteral("payment_type_remote_id")).toInt(), 11);
        QCOMPARE(model.at(1)->amount(), 15.3);
        QCOMPARE(model.at(1)->received(), 20.0);
        for (int row = 0; row < model.rowCount(); ++row) {
            // Filling the fields during a load must not count as an edit.
            QCOMPARE(model.at(row)->dbState(), Record::InDatabase);
            QVERIFY(!model.at(row)->isModified());
        }
        // The lists came from the database.
        QCOMPARE(column(model, 0), QStringLiteral("Kartica, \nCKB POS, \nreferenca: 1234|Gotovina"));
        // No target is known after a load. The change follows from the stored figures alone, 20.00
        // - 15.30 = 4.70.
        QCOMPARE(column(model, 2), QStringLiteral("|4.70"));

        // No document 3 exists, yet this is a successful load with no rows: the old payments go
        // and the id moves on, unlike after a failed load.
        model.load(3);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.documentId(), 3);
    }

    void savedMergeReadsBack_data() { TestDatabase::driverRows(); }
    void savedMergeReadsBack()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeTypesAndDocuments());
        resetDocumentLists();
        DocumentPaymentModel model;
        auto *card = payment(3, 10);
        card->setTerminalId(1);
        card->setReference(QStringLiteral("1234"));
        model.merge(card, 15.30);
        // The card alone leaves 5.30 unpaid. Cash of 10 brings 20 in total, so 4.70 is change and
        // the cash amount is 5.30.
        model.merge(payment(1, 10), 15.30);
        // The id is set after the merges and before the save, so both rows carry it when they are
        // written.
        model.setDocumentId(2);
        QVERIFY(model.dbSave());
        // Cash comes first here because the helper sorts by price, 5.30 before 10.00; the model
        // loaded below lists the card first.
        QCOMPARE(storedPayments(2), QStringLiteral("1/0/10.00/5.30/ 3/3/10.00/10.00/1234"));
        DocumentPaymentModel loaded;
        loaded.load(2);
        QCOMPARE(column(loaded, 2), QStringLiteral("|4.70"));
    }

    void detachedPaymentsSaveUnderAnotherDocument_data() { TestDatabase::driverRows(); }
    void detachedPaymentsSaveUnderAnotherDocument()
    {
        const auto database = openCatalogueDatabase();
        if (!database)
            return;
        QVERIFY(storeTypesAndDocuments());
        QVERIFY(storePayments());
        resetDocumentLists();
        DocumentPaymentModel model;
        model.load(1);
        QCOMPARE(model.rowCount(), 2);
        model.dbDetach();
        QCOMPARE(model.rowCount(), 2);
        for (int row = 0; row < model.rowCount(); ++row) {
            const DocumentPayment *detached = model.at(row);
            // Detaching removes the key altogether, rather than leaving a null as the payment's
            // own setters do.
            QVERIFY(!detached->contains(QStringLiteral("document_id")));
            QVERIFY(!detached->value(QStringLiteral("document_id")).isValid());
            QCOMPARE(detached->id(), 0);
            QCOMPARE(detached->dbState(), Record::NotInDatabase);
        }
        // With their ids gone the rows must not be findable under the old ones, or the map would
        // still point at payments of document 1.
        QVERIFY(model.idMap.isEmpty());
        model.setDocumentId(2);
        QVERIFY(model.dbSave());
        // The detached rows are inserted as new payments beside payment 9, already in document 2.
        // The next check shows that the originals under document 1 are still there, so this is a
        // copy and not a move.
        QCOMPARE(storedPayments(2), QStringLiteral("3/3/10.00/10.00/1234 1/0/20.00/15.30/ 5/3/50.00/50.00/9999"));
        QCOMPARE(storedPayments(1), QStringLiteral("3/3/10.00/10.00/1234 1/0/20.00/15.30/"));
        // The save gives both rows new ids and enters them in the map again.
        QCOMPARE(model.idMap.size(), 2);
    }

    void failedLoadKeepsThePayments()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeTypesAndDocuments());
        QVERIFY(storePayments());
        resetDocumentLists();
        DocumentPaymentModel model;
        model.load(1);
        // With the table renamed the query of the next load fails, while the connection itself
        // keeps working.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment RENAME TO payment_old")));
        // The spy is attached after the first load, so its count concerns the failing load alone.
        QSignalSpy changed(&model, &DocumentPaymentModel::documentIdChanged);
        LogCapture log;
        model.load(2);
        QVERIFY(log.contains(QStringLiteral("\"DocumentPaymentModel\" Greska ucitavanja placanja (dokument) iz baze"),
                             QtCriticalMsg));
        // A failed load must change nothing: rows, document id and signal stay together, so the
        // model cannot show payments of document 1 under the id of document 2.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.documentId(), 1);
        QCOMPARE(changed.count(), 0);
    }

    // The payment table cannot be written: the save fails and keeps every payment pending, and once it can the
    // next save writes each payment once.
    void failedSaveLosesNoPayment()
    {
        TestDatabase database(QStringLiteral("QSQLITE"));
        QVERIFY(database.open());
        QVERIFY(storeTypesAndDocuments());
        resetDocumentLists();
        DocumentPaymentModel model;
        model.merge(payment(3, 10), 15.30);
        model.merge(payment(1, 10), 15.30);
        model.setDocumentId(1);
        // The rename comes after the merges and makes the insert fail, so the model holds two rows
        // that have not been written.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment RENAME TO payment_old")));
        QVERIFY(!model.dbSave());
        QCOMPARE(model.rowCount(), 2);
        for (int row = 0; row < model.rowCount(); ++row) {
            // State, id and modified flag must all look as they did before the attempt. A row
            // already marked as stored would be passed over or updated by the next save instead of
            // inserted.
            QCOMPARE(model.at(row)->dbState(), Record::NotInDatabase);
            QCOMPARE(model.at(row)->id(), 0);
            QVERIFY(model.at(row)->isModified());
        }
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE payment_old RENAME TO payment")));
        QVERIFY(model.dbSave());
        // The card row has no terminal or reference, hence nothing after its last slash; dbSave()
        // writes it all the same.
        QCOMPARE(storedPayments(1), QStringLiteral("1/0/10.00/5.30/ 3/3/10.00/10.00/"));
        // Saving again with nothing changed must add no rows, so the stored text is the same as
        // before.
        QVERIFY(model.dbSave());
        QCOMPARE(storedPayments(1), QStringLiteral("1/0/10.00/5.30/ 3/3/10.00/10.00/"));
    }

    // The server drops the connection: the load fails and keeps the rows, the next one reads again; a save that
    // meets the dropped connection fails and the next writes every payment once.
    void killedConnectionLosesNoPayment()
    {
        if (!TestDatabase::mysqlEnabled())
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        QVERIFY(storeTypesAndDocuments());
        QVERIFY(storePayments());
        resetDocumentLists();
        // Both lists are fetched while the connection still works, so that their first use does
        // not fall on the dropped one and disturb what is tested.
        PaymentTypeModel::instance();
        PaymentTerminalModel::instance();
        // The id has to be asked for over the connection that is to be dropped, while the kill
        // itself is sent through rootExec(). An empty id returns false, so the caller's QVERIFY
        // stops the test instead of going on with a live connection.
        const auto kill = []() {
            const QString id = TestDatabase::value(QStringLiteral("SELECT CONNECTION_ID()")).toString();
            return !id.isEmpty() && TestDatabase::rootExec(QStringLiteral("KILL CONNECTION %1").arg(id));
        };
        DocumentPaymentModel model;
        model.load(1);
        QVERIFY(kill());
        {
            // The statement is sent again on a reopened connection, or the load fails and keeps what it had.
            LogCapture log;
            model.load(2);
            // Either outcome is accepted, but not a mixture: two rows with id 1 if the load
            // failed, one row with id 2 if it went through.
            if (log.contains(QStringLiteral("Greska ucitavanja placanja (dokument) iz baze"), QtCriticalMsg)) {
                QCOMPARE(model.rowCount(), 2);
                QCOMPARE(model.documentId(), 1);
            } else {
                QCOMPARE(model.rowCount(), 1);
                QCOMPARE(model.documentId(), 2);
            }
        }
        // Whichever way the previous load ended, this one must work again and find payment 9, the
        // single payment of document 2.
        model.load(2);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.at(0)->id(), 9);

        DocumentPaymentModel fresh;
        fresh.merge(payment(3, 10), 15.30);
        fresh.merge(payment(1, 10), 15.30);
        fresh.setDocumentId(2);
        QVERIFY(kill());
        // Unlike the load, the save has one permitted outcome: it must report failure and leave
        // its rows pending, so that the second call can write them.
        QVERIFY(!fresh.dbSave());
        QVERIFY(fresh.dbSave());
        // Both new payments appear once beside payment 9. A row left behind by the failed save
        // would show up here as a duplicate.
        QCOMPARE(storedPayments(2), QStringLiteral("1/0/10.00/5.30/ 3/3/10.00/10.00/ 5/3/50.00/50.00/9999"));
    }
};

QTEST_MAIN(TestDocumentPaymentModel)
#include "tst_documentpaymentmodel.moc"
