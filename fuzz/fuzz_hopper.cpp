// Hopper replies: the input is a run of replies, each a byte that picks the request it answers, a length byte and
// the data. Whatever comes, each reply finishes its request, no coin is made or lost (the coin stock, the
// input stock and the lost stock keep their total), reservations never go below 0, and a cut status changes nothing.
#include "cash/banknotestock.h"
#include "cash/hopper.h"
#include "database/baza.h"
#include "harness.h"
#include "io/command.h"
#include "memorydatabase.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

void setUp()
{
    static const bool done = [] {
        // Just the two tables a move writes, so that every move is stored and none waits in memory.
        QSqlDatabase db = startInMemory("fuzz_hopper");
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE item_log (id INTEGER PRIMARY KEY, at DATETIME NOT NULL, document_id "
                                  "INTEGER, item_id INTEGER, source_id INTEGER, destination_id INTEGER, count INTEGER "
                                  "NOT NULL)"));
        query.exec(QStringLiteral("CREATE TABLE item_stock (id INTEGER PRIMARY KEY, subject_id INTEGER NOT NULL, "
                                  "item_id INTEGER NOT NULL, size VARCHAR(20), color VARCHAR(50), quantity "
                                  "DECIMAL(10,2) NOT NULL, version INTEGER)"));
        return true;
    }();
    (void)done;
}

struct Stocks
{
    Stocks()
    {
        customer.setObjectName(QStringLiteral("Kupac"));
        lost.setObjectName(QStringLiteral("Izgubljeno"));
        ObjectModel::instance()->registerObject(QStringLiteral("/fuzz-hopper/customer"), &customer);
        ObjectModel::instance()->registerObject(QStringLiteral("/fuzz-hopper/lost"), &lost);
    }
    BanknoteStock customer;
    BanknoteStock lost;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM item_log"));
    static const uchar headers[] = { 166, 166, 166, 163, 163, 167, 168, 160, 164, 218, 217, 241, 2 };
    Stocks stocks;
    const Banknote coin("0.2 EUR");
    Hopper hopper;
    hopper.setObjectName(QStringLiteral("hopper"));
    hopper.setBanknote(coin.banknote());
    // Outside a transaction the coins paid go to the supplier's stock.
    hopper.setSupplierStock(QStringLiteral("/fuzz-hopper/customer"));
    hopper.setLostStock(QStringLiteral("/fuzz-hopper/lost"));
    hopper.coinStock()->addBanknote(coin, 20);
    hopper.coinStock()->reserveItem(6);
    hopper.setRemaining(6);
    const auto total
        = [&] { return hopper.coinStock()->count(coin) + stocks.customer.count(coin) + stocks.lost.count(coin); };
    for (int at = 0; at + 1 < input.size();) {
        const uchar header = headers[uchar(input.at(at)) % sizeof headers];
        const int length = uchar(input.at(at + 1));
        const QByteArray reply = input.mid(at + 2, length);
        at += 2 + length;
        const int remaining = hopper.remaining();
        Command *command = hopper.deviceCommand();
        command->clear();
        command->requestHeader = QByteArray(1, char(header));
        command->setState(Command::Ready);
        hopper.read(QByteArray(1, '\0') + reply);
        require(command->state() == Command::Finished, "a reply left its request open");
        require(total() == 20, "a coin was made or lost");
        require(hopper.coinStock()->reservedItem() >= 0, "reservations went below 0");
        if (header == 166 && reply.size() < 4)
            require(hopper.remaining() == remaining, "a cut status changed the payout");
    }
    return 0;
}
