// Escrow sorter replies: the input is a run of replies, each a byte that picks the request it answers, a length
// byte and the data. Whatever comes, each reply finishes its request, no coin is made or lost (escrow, chutes,
// cash box, input and lost stock keep their total), a cut coin list changes neither the pocket map nor a stock,
// and the escrow stock holds what the last applied coin list says.
#include "cash/banknotestock.h"
#include "cash/escrowsorter.h"
#include "database/baza.h"
#include "harness.h"
#include "io/command.h"
#include "memorydatabase.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {

void setUp()
{
    static const bool done = [] {
        // Just the two tables a move writes, so that every move is stored and none waits in memory.
        QSqlDatabase db = startInMemory("fuzz_escrowsorter");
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

int pieces(const BanknoteStock &stock)
{
    int total = 0;
    const BanknoteMap map = stock.banknoteMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        total += it.value();
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    setUp();
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM item_log"));
    static const uchar headers[] = { 44, 44, 44, 22, 22, 21, 21, 28, 34, 33, 20, 23, 24, 241, 2 };
    std::vector<std::unique_ptr<BanknoteStock>> stocks;
    const auto stock = [&](const char *name, const char *coin) {
        stocks.push_back(std::make_unique<BanknoteStock>());
        BanknoteStock *made = stocks.back().get();
        made->setObjectName(QString::fromLatin1(name));
        if (coin)
            made->setBanknote(QString::fromLatin1(coin));
        made->setCapacity(coin ? 100 : 0);
        const QString path = QStringLiteral("/fuzz-sorter/") + QString::fromLatin1(name);
        ObjectModel::instance()->registerObject(path, made);
        return path;
    };
    EscrowSorter sorter;
    sorter.setObjectName(QStringLiteral("sorter"));
    sorter.setSupplierStock(stock("supplier", nullptr));
    sorter.setCashBoxStock(stock("cashbox", nullptr));
    sorter.setLostStock(stock("lost", nullptr));
    sorter.setChute(1, stock("chute1", "0.5 EUR"));
    sorter.setChute(2, stock("chute2", "1 EUR"));
    stocks.front()->addBanknote(Banknote("1 EUR"), 20);
    const auto total = [&] {
        int sum = pieces(*sorter.escrow());
        for (const auto &held : stocks)
            sum += pieces(*held);
        return sum;
    };
    const int start = total();
    const QStringList tags = { "FLS", "ER?", "EC#", "RBT" };
    for (int at = 0; at + 1 < input.size();) {
        const uchar pick = uchar(input.at(at));
        const uchar header = headers[pick % sizeof headers];
        const int length = uchar(input.at(at + 1));
        const QByteArray reply = input.mid(at + 2, length);
        at += 2 + length;
        sorter.setEjectType(tags.at(pick / sizeof headers % tags.size()));
        if (header == 22)
            sorter.setCurrentCoin(Banknote(pick % 2 ? "1 EUR" : "0.5 EUR"));
        const EscrowSorter::PocketMap before = sorter.pocketMap();
        const int escrowBefore = pieces(*sorter.escrow());
        Command *command = sorter.deviceCommand();
        command->clear();
        command->requestHeader = QByteArray(1, char(header));
        command->requestBody = QByteArray(1, char(pick % 3)) + char(2);
        command->setState(Command::Ready);
        sorter.read(QByteArray(1, '\0') + reply);
        require(command->state() == Command::Finished, "a reply left its request open");
        require(total() == start, "a coin was made or lost");
        const bool cut = reply.size() < 2 || reply.size() < 2 + 2 * uchar(reply.at(1));
        if (header == 44 && cut) {
            require(sorter.pocketMap() == before, "a cut coin list changed the pocket map");
            require(pieces(*sorter.escrow()) == escrowBefore, "a cut coin list moved coins");
        }
        if (header == 44 && !cut)
            require(sorter.escrow()->occupied() == sorter.pocketMap().size(), "escrow and coin list disagree");
    }
    return 0;
}
