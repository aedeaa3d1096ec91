// Books 10 000 single-piece moves between two banknote stocks of an SQLite file through the recycler, each with
// its two stock rows and its movement row in one transaction, against the same two updates and one insert as plain
// prepared statements, a transaction each. Medians of several runs are printed.
#include "benchload.h"
#include "cash/banknotestock.h"
#include "cash/multirecycler.h"
#include "core/clock.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The count is even because the moves alternate in direction: 5000 go each way, so a run ends with
// the quantities it began with and the next one can repeat it.
const int moves = 10000;
const int runs = benchRuns(3);

// The banknote is built before the clock starts, so the time covers the calls to the recycler and
// the loop around them. Nanoseconds divided by 1e6 give milliseconds.
double throughRecycler(MultiRecycler &recycler, BanknoteStock &from, BanknoteStock &to)
{
    const Banknote piece("2 EUR");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        if (i % 2 == 0)
            recycler.moveBanknote(&from, &to, piece, 1);
        else
            recycler.moveBanknote(&to, &from, piece, 1);
    }
    return timer.nsecsElapsed() / 1e6;
}

// Both statements are prepared once, ahead of the timer, and reused. What is timed is binding,
// executing and one commit per move.
double plainStatements(int fromRow, int toRow)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE item_stock SET quantity = ? WHERE id = ?"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO item_log (at, item_id, source_id, destination_id, count) VALUES (?, "
                                  "?, ?, ?, ?)"));
    // Quantities are counted here and written as absolute values, so no read is timed. Move 0
    // makes them 999 and 1001, move 1 brings both back to 1000.
    int held[2] = { 1000, 1000 };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        const int source = i % 2;
        db.transaction();
        --held[source];
        ++held[1 - source];
        for (int side : { 0, 1 }) {
            // Values bind by position: the quantity first, then the row id.
            update.addBindValue(held[side]);
            update.addBindValue(side == 0 ? fromRow : toRow);
            update.exec();
        }
        insert.addBindValue(Clock::now());
        insert.addBindValue(200);
        // These are the subject ids that main inserts and gives to the two stocks: move 0 logs 4
        // to 6, move 1 logs 6 to 4.
        insert.addBindValue(source == 0 ? 4 : 6);
        insert.addBindValue(source == 0 ? 6 : 4);
        insert.addBindValue(1);
        if (!insert.exec())
            fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
        db.commit();
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase database(QStringLiteral("QSQLITE"));
    // The chain stops at the first step that fails, so a failed insert ends in the same message as
    // a failed open.
    if (!database.open()
        || !TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (200, '2 EUR', 2)"))
        || !TestDatabase::exec(
            QStringLiteral("INSERT INTO subject (id, name, type) VALUES (4, 'Kasa', 'cashbox'), (6, 'Kupac', "
                           "'customer')"))
        || !TestDatabase::exec(QStringLiteral("INSERT INTO item_stock (id, subject_id, item_id, quantity) VALUES "
                                              "(1, 4, 200, 1000), (2, 6, 200, 1000), (3, 4, 500, 0)"))) {
        fprintf(stderr, "the database did not open\n");
        return 1;
    }
    qInstallMessageHandler(benchErrorsOnly);
    MultiRecycler recycler;
    BanknoteStock from;
    from.setDbStock(QStringLiteral("4"));
    BanknoteStock to;
    to.setDbStock(QStringLiteral("6"));
    std::vector<double> recyclerTimes;
    std::vector<double> plainTimes;
    // The two ways take turns, so a slow spell of the machine or a growing log table doesn't
    // burden just one of them.
    for (int i = 0; i < runs; ++i) {
        recyclerTimes.push_back(throughRecycler(recycler, from, to));
        plainTimes.push_back(plainStatements(1, 3));
    }
    qInstallMessageHandler(nullptr);
    const double recyclerMs = median(recyclerTimes);
    const double plainMs = median(plainTimes);
    // A ratio of 2.00 means that the recycler took twice as long as the plain statements.
    printf("QSQLITE: %d moves %.1f ms, plain statements %.1f ms, ratio %.2f\n", moves, recyclerMs, plainMs,
           recyclerMs / plainMs);
    return 0;
}
