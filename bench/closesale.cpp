// Closes a sale of 50 and of 500 lines with 2 payments (stock rows, sequence numbering, no printer) through the
// point-of-sale engine, against the same rows written with plain prepared statements in one transaction; the runs
// of both sides are interleaved. SQLite always, MariaDB when KASA_TEST_MYSQL points at a test server; medians of
// several runs are printed beside the machine's load.
#include "benchload.h"
#include "benchsale.h"
#include "documents/document.h"
#include "documents/documentitem.h"
#include "documents/documentitemmodel.h"
#include "documents/documentpayment.h"
#include "documents/documentpaymentmodel.h"
#include "fiscal/fiscalprinter.h"
#include "sale/poscore.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The longest sale; the items and stock rows are made for it.
const int maxLines = 500;
// KASA_BENCH_RUNS raises the count for a profile.
const int runs = benchRuns(7);

bool fixture()
{
    // Both sides write item_stock_id, so the column is added where the schema lacks it; the ALTER
    // runs only when the record does not show it.
    const QSqlDatabase db = Baza::instance()->threadConnection();
    if (!db.record(QStringLiteral("document_item")).contains(QStringLiteral("item_stock_id"))
        && !TestDatabase::exec(QStringLiteral("ALTER TABLE document_item ADD item_stock_id INT NULL")))
        return false;
    // The floor's counter, so that its numbering writes a row as the engine's does.
    bool ok = seedSaleBasics()
        && TestDatabase::exec(QStringLiteral("INSERT INTO sequence (name, value) VALUES "
                                             "('plain.', 0)"));
    // Ids run from 1, and each stock row has its item's id and belongs to subject 5, the store
    // from seedSaleBasics() that the engine is set to. The 50-line sale uses the first 50 of them.
    for (int i = 1; ok && i <= maxLines; ++i)
        ok = TestDatabase::exec(
                 QStringLiteral("INSERT INTO item (id, code, name, price, tax_id) VALUES (%1, 'A%1', 'Artikal %1', "
                                "3, 1)")
                     .arg(i))
            && TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, item_id, subject_id, quantity) VALUES "
                                                 "(%1, %1, 5, 1000000)")
                                      .arg(i));
    return ok;
}

double closeThroughEngine(PosCore &engine, int lines)
{
    // The current document is asked for at each call rather than kept between rounds, since the
    // call before has completed the one it filled.
    Document *sale = engine.document();
    sale->setTypeId(1);
    for (int i = 1; i <= lines; ++i) {
        auto *line = new DocumentItem();
        line->setItemId(i);
        line->setQuantity(1);
        line->setPrice(3);
        line->setDescription(QStringLiteral("Artikal %1").arg(i));
        line->setItemStockId(i);
        sale->items->add(line);
    }
    // Two payments of half the total each: 50 lines at 3 make 150, and each payment is 50 * 1.5 =
    // 75. plainStatements() writes the same two kinds and amounts, so a change here belongs there
    // too.
    for (int kind : { 0, 3 }) {
        auto *payment = new DocumentPayment();
        payment->insert(QStringLiteral("payment_type_id"), 1);
        payment->insert(QStringLiteral("type"), kind);
        payment->setAmount(lines * 1.5);
        sale->payments->add(payment);
    }
    // Building the document is left out of the time; only its completion is measured. A failed
    // close still returns its time, and the message marks it.
    QElapsedTimer timer;
    timer.start();
    if (!engine.completeCurrentDocument())
        fprintf(stderr, "closing failed\n");
    return timer.nsecsElapsed() / 1e6;
}

// Only the reading of the sequence looks at the result; the other statements go on after a
// failure, which shows on standard error alone.
bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    fprintf(stderr, "%s: %s\n", qPrintable(query.lastQuery()), qPrintable(query.lastError().text()));
    return false;
}

double plainStatements(int round, int lines)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    // The span covers the transaction's start, the prepares, all rows and the commit.
    QElapsedTimer timer;
    timer.start();
    db.transaction();
    QSqlQuery query(db);
    // The increment comes before the read, in the same transaction, so the SELECT sees this
    // round's own value: the counter starts at 0 and the first round reads 1.
    query.prepare(QStringLiteral("UPDATE sequence SET value = value + 1 WHERE name = ?"));
    query.addBindValue(QStringLiteral("plain."));
    run(query);
    query.prepare(QStringLiteral("SELECT value FROM sequence WHERE name = ?"));
    query.addBindValue(QStringLiteral("plain."));
    // The round stands in when the counter cannot be read. Both rise by one a call, so the number
    // is the same one the counter would have given as long as no update failed.
    const int number = run(query) && query.next() ? query.value(0).toInt() : round;
    query.prepare(QStringLiteral("INSERT INTO document (type_id, type, issue_date, status, number, code) VALUES "
                                 "(?, ?, ?, ?, ?, ?)"));
    query.addBindValue(1);
    query.addBindValue(QStringLiteral("invoice"));
    query.addBindValue(QDateTime::currentDateTime());
    query.addBindValue(QStringLiteral("ok"));
    query.addBindValue(number);
    query.addBindValue(QStringLiteral("plain-%1").arg(number));
    run(query);
    // The lines and payments below refer to the document by this id, so its insert has to come
    // first.
    const QVariant id = query.lastInsertId();
    QSqlQuery item(db);
    // The line's tax as the engine stores it.
    item.prepare(QStringLiteral("INSERT INTO document_item (document_id, item_id, item_stock_id, description, "
                                "quantity, price, tax_id, tax_percent, tax_amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                "?)"));
    QSqlQuery stock(db);
    stock.prepare(QStringLiteral("UPDATE item_stock SET quantity = quantity - ? WHERE id = ?"));
    for (int i = 1; i <= lines; ++i) {
        item.addBindValue(id);
        item.addBindValue(i);
        item.addBindValue(i);
        item.addBindValue(QStringLiteral("Artikal %1").arg(i));
        item.addBindValue(1);
        item.addBindValue(3);
        item.addBindValue(1);
        item.addBindValue(21);
        // The tax contained in a price of 3 at 21 percent: 3 * 21 / 121 = 0.5207, rounded to 0.52.
        // It is a constant, so it has to follow any change of price or rate.
        item.addBindValue(0.52);
        run(item);
        stock.addBindValue(1);
        stock.addBindValue(i);
        run(stock);
    }
    QSqlQuery payment(db);
    payment.prepare(QStringLiteral("INSERT INTO payment (document_id, payment_type_id, type, price) VALUES (?, ?, ?, "
                                   "?)"));
    for (int kind : { 0, 3 }) {
        payment.addBindValue(id);
        payment.addBindValue(1);
        payment.addBindValue(kind);
        payment.addBindValue(lines * 1.5);
        run(payment);
    }
    // The commit is inside the measured time, as it is the step that makes the rows lasting.
    db.commit();
    return timer.nsecsElapsed() / 1e6;
}

bool benchDriver(const QString &driver)
{
    TestDatabase database(driver);
    if (!database.open() || !fixture()) {
        fprintf(stderr, "%s: the database did not open\n", qPrintable(driver));
        return false;
    }
    // Set only once the database is open, so messages from opening it and from the fixture still
    // go through the default handler, which the nullptr below brings back.
    qInstallMessageHandler(benchErrorsOnly);
    // Not reset between the two sizes, as they share one database and its counter: with 7 runs the
    // 50-line sales take rounds 1 to 8 and the 500-line ones 9 to 16.
    int round = 0;
    for (const int lines : { 50, maxLines }) {
        std::vector<double> engineTimes;
        std::vector<double> plainTimes;
        {
            PosCore engine;
            engine.setStoreId(QStringLiteral("5"));
            // Warm-up of both sides, then one of each in turn, so that the machine's load falls on both alike.
            closeThroughEngine(engine, lines);
            plainStatements(++round, lines);
            for (int i = 0; i < runs; ++i) {
                engineTimes.push_back(closeThroughEngine(engine, lines));
                plainTimes.push_back(plainStatements(++round, lines));
            }
        }
        // With the default 7 runs this is the fourth smallest time, so a single slow round does
        // not move it.
        const double engineMs = median(engineTimes);
        const double plainMs = median(plainTimes);
        printf("%s: close of %d lines %.2f ms, plain statements %.2f ms, ratio %.2f (%s)\n", qPrintable(driver), lines,
               engineMs, plainMs, engineMs / plainMs, qPrintable(benchLoad()));
    }
    qInstallMessageHandler(nullptr);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = benchDriver(QStringLiteral("QSQLITE"));
    if (TestDatabase::mysqlEnabled())
        ok = benchDriver(QStringLiteral("QMYSQL")) && ok;
    else
        printf("QMYSQL: skipped (KASA_TEST_MYSQL is not set)\n");
    return ok ? 0 : 1;
}
