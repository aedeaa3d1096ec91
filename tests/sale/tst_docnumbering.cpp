/*
 * Checks how the engine gives stored documents their number and code, with every test repeated for
 * each database driver. A test opens and fills the database with openDatabase(), writes a document
 * with storedDocument(), passes it to generateDocumentNumber() and compares the result in the
 * object and often in the table as well. What comes out depends on the document type, the code of
 * the current store, the year of issue and the kinds of payment. The clock, the counters and the
 * cached tables are shared between tests, so cleanup() resets them.
 */
#include "../documents/documentlists.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "database/sequence.h"
#include "documents/cardmodel.h"
#include "documents/deliverytypemodel.h"
#include "documents/document.h"
#include "fiscal/fiscalclosuremodel.h"
#include "fiscal/fiscalprinter.h"
#include "logcapture.h"
#include "sale/poscore.h"
#include "users/shift.h"
#include "users/usermodel.h"

#include <QTest>

namespace {

// Stores 5 ("07"), 8 ("12"), 9 (no code); types 1 invoice (sequence), 2 receipt (EAN), 3 estimate (none);
// payment type 1.
bool storeNumbering()
{
    // The column "code" of document_type picks the way of numbering: 1 for the counter, 2 for EAN,
    // 0 for none. The marker %1 stands for a column name, not a value.
    return TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type, code) VALUES (5, 'Centar', "
                                             "'store', '07'), (8, 'Luka', 'store', '12'), (9, 'Polje', 'store', '')"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO document_type (id, name, type, %1, stock, payment, code, "
                                             "report, fiscal, sync, active) VALUES (1, 'Racun', 'invoice', 0, 0, 1, 1, "
                                             "0, 0, 0, 1), (2, 'Blok', 'receipt', 0, 0, 1, 2, 0, 0, 0, 2), (3, "
                                             "'Ponuda', 'estimate', 0, 0, 1, 0, 0, 0, 0, 3)")
                                  .arg(customerColumn()))
        && TestDatabase::exec(QStringLiteral("INSERT INTO payment_type (id, name) VALUES (1, 'Kartica')"));
}

void resetTables()
{
    resetCatalogue();
    resetDocumentLists();
    ServiceOwner::resetTables();
    // The map holds plain pointers. qDeleteAll() frees the objects but leaves the pointers in
    // place, so clear() has to follow.
    qDeleteAll(Sequence::map);
    Sequence::map.clear();
}

// A stored document of the type, issued at noon of the day, with the given payment kinds.
std::unique_ptr<Document> storedDocument(int id, int typeId, const QString &kind, const QString &day,
                                         const QList<int> &paymentKinds, const QString &status = QStringLiteral("ok"),
                                         int number = 0)
{
    // Each arg() call fills the lowest marker still left, so the calls must keep the order of %1
    // to %6. The three texts go in together, in one pass.
    bool ok = TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type_id, type, issue_date, status, number) "
                                                "VALUES (%1, %2, '%3', '%4 12:00:00', '%5', %6)")
                                     .arg(id)
                                     .arg(typeId)
                                     .arg(kind, day, status)
                                     .arg(number));
    // Only the kind differs between payments; payment type 1 and the price of 10 are the same for
    // all. After a failed insert the rest are skipped.
    for (int paymentKind : paymentKinds)
        ok = ok
            && TestDatabase::exec(QStringLiteral("INSERT INTO payment (document_id, payment_type_id, type, price) "
                                                 "VALUES (%1, 1, %2, 10)")
                                      .arg(id)
                                      .arg(paymentKind));
    // Null tells the caller that the rows were not stored, so the tests check the pointer before
    // using it.
    if (!ok)
        return nullptr;
    auto document = std::make_unique<Document>();
    document->dbSelect(id);
    return document;
}

// Read straight from the table, past the Document object, to show that the code was really saved.
QString storedCode(int id)
{
    return TestDatabase::value(QStringLiteral("SELECT code FROM document WHERE id = %1").arg(id)).toString();
}

// A number that is NULL in the table reads as 0.
int storedNumber(int id)
{
    return TestDatabase::value(QStringLiteral("SELECT number FROM document WHERE id = %1").arg(id)).toInt();
}

// Sets the last number given out, so 41 makes the next one 42. The sequence is requested first
// because an UPDATE changes nothing when the row does not exist.
void setCounter(const QString &name, int value)
{
    Sequence::instance(name);
    TestDatabase::exec(QStringLiteral("UPDATE sequence SET value = %1 WHERE name = '%2'").arg(value).arg(name));
}

} // namespace

// There is no init() here: each test calls openDatabase() first and returns at once when that
// gives false.
class TestDocumentNumbering : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

    bool openDatabase()
    {
        // Takes the driver from the current data row, so this may be called only from a test whose
        // _data function adds that column.
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver)) {
            // qSkip() and qFail() record the outcome but do not leave the test function, hence the
            // false that tells the caller to return.
            QTest::qSkip(TestDatabase::skipReason(), __FILE__, __LINE__);
            return false;
        }
        resetTables();
        TestDatabase::closeAll();
        database = std::make_unique<TestDatabase>(driver);
        if (!database->open() || !storeNumbering()) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return false;
        }
        return true;
    }

private slots:
    void cleanup()
    {
        // A time fixed by one test would otherwise carry over into the next.
        Clock::reset();
        resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    void eanCode_data() { TestDatabase::driverRows(); }
    void eanCode()
    {
        if (!openDatabase())
            return;
        // The EAN number is the current time in seconds, so the clock has to stand still for an
        // exact comparison.
        Clock::setNow(QDateTime::fromSecsSinceEpoch(1700000000));
        PosCore engine;
        engine.setStoreId(QStringLiteral("8"));
        auto document = storedDocument(7, 2, QStringLiteral("receipt"), QStringLiteral("2023-11-14"), {});
        QVERIFY(document);
        QVERIFY(engine.generateDocumentNumber(document.get()));
        // Store code 12 and the ten digits 1700000000 make twelve digits. Weighted 1 and 3 in turn
        // they add up to 2 + 27 = 29, so the check digit is 1.
        QCOMPARE(document->code(), QStringLiteral("1217000000001"));
        QCOMPARE(document->number(), 1700000000);
        QCOMPARE(storedCode(7), QStringLiteral("1217000000001"));
        QCOMPARE(storedNumber(7), 1700000000);

        // Numbers are never replaced.
        LogCapture log;
        QVERIFY(!engine.generateDocumentNumber(document.get()));
        QVERIFY(log.text().contains(QStringLiteral("Dokument 7 ima generisan broj 1700000000")));
    }

    void sequenceCodes_data() { TestDatabase::driverRows(); }
    void sequenceCodes()
    {
        if (!openDatabase())
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        // Paid invoices count per year and payment letter, unpaid ones on a counter named after
        // the kind alone. Different start values show which counter was used.
        setCounter(QStringLiteral("invoice.2021K"), 41);
        setCounter(QStringLiteral("invoice."), 9);

        auto card = storedDocument(7, 1, QStringLiteral("invoice"), QStringLiteral("2021-03-15"), { 3 });
        QVERIFY(card);
        QVERIFY(engine.generateDocumentNumber(card.get()));
        QCOMPARE(card->number(), 42);
        // Year, payment letter, store code and number: payment kind 3 gives the K, and the counter
        // went from 41 to 42.
        QCOMPARE(card->code(), QStringLiteral("2021K.07-42"));
        QCOMPARE(storedCode(7), QStringLiteral("2021K.07-42"));

        // No payments: the counter of the kind alone, the code still begins with the year.
        auto unpaid = storedDocument(8, 1, QStringLiteral("invoice"), QStringLiteral("2021-03-15"), {});
        QVERIFY(unpaid);
        QVERIFY(engine.generateDocumentNumber(unpaid.get()));
        // The counter "invoice." stood at 9. The year in the code comes from the issue date, not
        // from the counter's name.
        QCOMPARE(unpaid->number(), 10);
        QCOMPARE(unpaid->code(), QStringLiteral("2021.07-10"));

        // Cash and card on one document: the highest kind gives the letter.
        auto mixed = storedDocument(9, 1, QStringLiteral("invoice"), QStringLiteral("2021-03-15"), { 0, 3 });
        QVERIFY(mixed);
        QVERIFY(engine.generateDocumentNumber(mixed.get()));
        // Kind 0 alone would give G, as in yearBoundary(); with kind 3 present it is K, and the K
        // counter moves on from 42 to 43.
        QCOMPARE(mixed->code(), QStringLiteral("2021K.07-43"));

        // A store without a code.
        engine.setStoreId(QStringLiteral("9"));
        auto bare = storedDocument(10, 1, QStringLiteral("invoice"), QStringLiteral("2021-03-15"), { 3 });
        QVERIFY(bare);
        QVERIFY(engine.generateDocumentNumber(bare.get()));
        // Without a store code the dot and the dash drop out as well, leaving 2021K and 44. The
        // number follows 43, so both stores draw on one counter.
        QCOMPARE(bare->code(), QStringLiteral("2021K44"));
        QCOMPARE(storedNumber(10), 44);
    }

    void yearBoundary_data() { TestDatabase::driverRows(); }
    void yearBoundary()
    {
        if (!openDatabase())
            return;
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        // No counter is set beforehand. Both documents get number 1 because 2018G and 2019G count
        // separately; on a common counter January would get 2.
        auto december = storedDocument(7, 1, QStringLiteral("invoice"), QStringLiteral("2018-12-31"), { 0 });
        auto january = storedDocument(8, 1, QStringLiteral("invoice"), QStringLiteral("2019-01-01"), { 0 });
        QVERIFY(december && january);
        QVERIFY(engine.generateDocumentNumber(december.get()));
        QVERIFY(engine.generateDocumentNumber(january.get()));
        QCOMPARE(december->code(), QStringLiteral("2018G.07-1"));
        QCOMPARE(january->code(), QStringLiteral("2019G.07-1"));
    }

    void refusals_data() { TestDatabase::driverRows(); }
    void refusals()
    {
        if (!openDatabase())
            return;
        // The log message checked at the end of this test contains the time in seconds.
        Clock::setNow(QDateTime::fromSecsSinceEpoch(1700000000));
        PosCore engine;
        engine.setStoreId(QStringLiteral("5"));
        LogCapture log;

        auto numbered = storedDocument(7, 1, QStringLiteral("invoice"), QStringLiteral("2021-03-15"), {},
                                       QStringLiteral("ok"), 3);
        QVERIFY(numbered);
        QVERIFY(!engine.generateDocumentNumber(numbered.get()));
        QVERIFY(log.text().contains(QStringLiteral("Dokument 7 ima generisan broj 3")));
        QCOMPARE(numbered->code(), QString());

        auto open
            = storedDocument(8, 1, QStringLiteral("invoice"), QStringLiteral("2021-03-15"), {}, QStringLiteral("open"));
        QVERIFY(open);
        QVERIFY(!engine.generateDocumentNumber(open.get()));
        QVERIFY(log.text().contains(QStringLiteral("Dokument 8 nema ispravan status (ok), broj nije generisan")));
        QCOMPARE(open->number(), 0);
        // Closed, it is numbered.
        open->insert(QStringLiteral("status"), QStringLiteral("ok"));
        QVERIFY(engine.generateDocumentNumber(open.get()));
        // The number is 1, so the refused attempt above used up nothing from the counter.
        QCOMPARE(open->number(), 1);

        auto none = storedDocument(9, 3, QStringLiteral("estimate"), QStringLiteral("2021-03-15"), {});
        QVERIFY(none);
        // True does not mean that a number was given: for a type without numbering the call
        // succeeds and leaves number and code empty.
        QVERIFY(engine.generateDocumentNumber(none.get()));
        QCOMPARE(none->number(), 0);
        QCOMPARE(none->code(), QString());

        // A store without code: ten characters, no EAN code, the document saved all the same.
        engine.setStoreId(QStringLiteral("9"));
        auto ean = storedDocument(10, 2, QStringLiteral("receipt"), QStringLiteral("2021-03-15"), {});
        QVERIFY(ean);
        // An unsaved change, there to show whether the call writes the document. Finding it in the
        // table afterwards proves the save although no code was made.
        ean->setDescription(QStringLiteral("Bez sifre"));
        QVERIFY(engine.generateDocumentNumber(ean.get()));
        QVERIFY(log.text().contains(QStringLiteral("Ne moze se generisati ean kod  \"1700000000\"")));
        QCOMPARE(ean->number(), 0);
        QCOMPARE(storedNumber(10), 0);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT description FROM document WHERE id = 10")).toString(),
                 QStringLiteral("Bez sifre"));
    }
};

QTEST_MAIN(TestDocumentNumbering)
#include "tst_docnumbering.moc"
