// MDB coin changer replies: whatever the setup, tube status or poll reply, the changer binds no more coin types
// than the setup holds, leaves every tube stock at the count the changer reports, and a poll never makes money:
// the customer, the tubes and the cash box together hold no more coins after it than before.
#include "cash/banknotestock.h"
#include "cash/mdbdevice.h"
#include "cash/multirecycler.h"
#include "database/baza.h"
#include "harness.h"
#include "io/command.h"
#include "io/commandprocessor.h"
#include "memorydatabase.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <memory>
#include <vector>

namespace {

// The static initialiser runs once per process, so later inputs share the same database.
void setUp()
{
    static const bool done = [] {
        // An empty database: the moves are not written, the stocks move all the same.
        startInMemory("fuzz_mdbevents");
        return true;
    }();
    (void)done;
}

// Adds up the number of coins in all denominations, not their value, so exchanging one coin for
// another of a different value leaves the result unchanged.
int coins(const std::vector<BanknoteStock *> &stocks)
{
    int sum = 0;
    for (BanknoteStock *stock : stocks) {
        const BanknoteMap map = stock->banknoteMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            sum += it.value();
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    // The first byte picks the case below, so an empty input has nothing to run.
    if (input.isEmpty())
        return 0;
    setUp();
    static int counter = 0;
    // The counter gives every input its own registry paths, so objects registered for an earlier
    // input are not met again under the same name.
    const QString base = QStringLiteral("/fuzz-mdb-%1/").arg(++counter);
    MultiRecycler top;
    MDBDevice device;
    device.setObjectName(QStringLiteral("coins"));
    CommandProcessor processor;
    ObjectModel::instance()->registerObject(base + QStringLiteral("mdb"), &processor);
    device.as(QStringLiteral("CommandDevice"))->setProperty("processor", base + QStringLiteral("mdb"));
    // Later code reaches the stocks by position, in the order of the make calls: 0 customer, 1
    // escrow, 2 cash box, 3 to 5 the tubes t0, t1 and t3. Adding or moving a call shifts these
    // indexes. The pointers keep each stock at a fixed address while the vector grows.
    std::vector<std::unique_ptr<BanknoteStock>> owned;
    // Creates and registers a stock and returns its path, which is what the setters take. A null
    // coin leaves the stock with no denomination and no starting count.
    const auto make = [&](const QString &name, const char *coin, int count) {
        owned.push_back(std::make_unique<BanknoteStock>());
        BanknoteStock *stock = owned.back().get();
        stock->setObjectName(name);
        stock->setCapacity(60);
        if (coin) {
            stock->setBanknote(QString::fromLatin1(coin));
            stock->setDefaultBanknoteCount(count);
        }
        ObjectModel::instance()->registerObject(base + name, stock);
        return base + name;
    };
    top.setCustomerStock(make(QStringLiteral("customer"), "0.5 EUR", 20));
    device.setEscrowStock(make(QStringLiteral("escrow"), nullptr, 0));
    device.setCashBoxStock(make(QStringLiteral("cashbox"), nullptr, 0));
    device.setRecyclerStock(make(QStringLiteral("t0"), "0.05 EUR", 10));
    device.setRecyclerStock(make(QStringLiteral("t1"), "0.1 EUR", 10));
    device.setRecyclerStock(make(QStringLiteral("t3"), "0.5 EUR", 10));
    top.setChildRecycler(&device);
    top.startSession(QStringLiteral("charge"));
    // The coin types of a usual setup, before the reply under test.
    device.getSetup();
    // Plays the changer's side: takes the single queued request, fills in the reply and marks it
    // finished. The check right after setState relies on the device handling the reply within that
    // call and returning the command to Init, ready for the next request.
    const auto answer = [&](const QByteArray &body) {
        require(processor.commands.size() == 1 && processor.commands.first(), "the request was not queued");
        Command *command = processor.commands.takeFirst();
        command->responseHeader = QByteArray(1, 0);
        command->responseBody = body;
        command->setState(Command::Finished);
        require(command->state() == Command::Init, "the command was not emptied");
    };
    answer(QByteArray::fromHex("0319780102003f050a143264c8"));

    // The escrow, index 1, is left out, so a coin that moves there lowers the sum.
    std::vector<BanknoteStock *> money { owned.at(0).get(), owned.at(2).get(), owned.at(3).get(), owned.at(4).get(),
                                         owned.at(5).get() };
    const QByteArray body = input.mid(1);
    switch (uchar(input.at(0)) % 3) {
    case 0: {
        // The first device already has coin types from the usual setup, which would be counted
        // too. A new one shows only what this reply binds; it has its own processor, so the answer
        // helper cannot serve it.
        MDBDevice fresh;
        CommandProcessor freshProcessor;
        ObjectModel::instance()->registerObject(base + QStringLiteral("fresh"), &freshProcessor);
        fresh.as(QStringLiteral("CommandDevice"))->setProperty("processor", base + QStringLiteral("fresh"));
        fresh.getSetup();
        Command *command = freshProcessor.commands.takeFirst();
        command->responseHeader = QByteArray(1, 0);
        command->responseBody = body;
        command->setState(Command::Finished);
        int bound = 0;
        for (int j = 0; j < 256; ++j)
            bound += fresh.banknoteAtIndex(uchar(j)).intValue() > 0 ? 1 : 0;
        // Coin types start after 7 bytes: a 9-byte body allows at most 2, and one of 7 bytes or
        // fewer allows none.
        require(bound <= qMax(0, body.size() - 7), "more coin types bound than the setup holds");
        break;
    }
    case 1: {
        device.getTubeStatus();
        answer(body);
        // Tube numbers skip 2, while the stocks lie side by side: i = 2 means tube 3, stock index
        // 5 and body byte 5.
        const int tubes[] = { 0, 1, 3 };
        for (int i = 0; i < 3; ++i) {
            const int j = tubes[i];
            // A short reply is checked only for the tubes it reaches: 4 bytes cover tubes 0 and 1,
            // not 3.
            if (2 + j < body.size())
                require(owned.at(size_t(3 + i))->occupied() == uchar(body.at(2 + j)),
                        "a tube stock left off the changer's count");
        }
        break;
    }
    default: {
        const int before = coins(money);
        device.getEvents();
        answer(body);
        // Fewer coins are accepted, since only a gain would mean that the poll created money.
        require(coins(money) <= before, "a poll made coins");
    }
    }
    return 0;
}
