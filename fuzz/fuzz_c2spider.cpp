// Coin changer flow under any replies: the input is a script of steps, each either a new target state for the
// changer, a reservation of coins in one tube, or one step of the flow with the changer's reply to the command that
// step sent (its header byte and a body of up to 31 bytes). Whatever the replies, no step but the tube status (which
// sets the tubes to the changer's count) makes coins (the customer, the tubes and the cash box together never hold
// more than before it; the escrow only counts coins already in a tube), and a payout is booked once per dispense the
// changer started, never more coins than that dispense asked for.
#include "cash/banknotestock.h"
#include "cash/c2spider.h"
#include "cash/multirecycler.h"
#include "database/baza.h"
#include "harness.h"
#include "io/command.h"
#include "io/commandprocessor.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <memory>
#include <vector>

namespace {

void setUp()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz_c2spider";
        static char *argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        // An empty database: the moves are not written, the stocks move all the same.
        Baza::dbType = QStringLiteral("QSQLITE");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        return true;
    }();
    (void)done;
}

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

// The state machine takes a signal's transition on a later turn of the event loop: a few turns, so that each
// step of the input starts from the state its replies led to.
void settle()
{
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.isEmpty())
        return 0;
    setUp();
    static int counter = 0;
    const QString base = QStringLiteral("/fuzz-c2spider-%1/").arg(++counter);
    MultiRecycler top;
    // With a parent the changer stays in this thread, so that every step runs here, in order.
    QObject owner;
    auto *changer = new C2Spider(&owner);
    changer->setObjectName(QStringLiteral("coins"));
    CommandProcessor processor;
    ObjectModel::instance()->registerObject(base + QStringLiteral("mdb"), &processor);
    changer->as(QStringLiteral("CommandDevice"))->setProperty("processor", base + QStringLiteral("mdb"));
    std::vector<std::unique_ptr<BanknoteStock>> owned;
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
    changer->setEscrowStock(make(QStringLiteral("escrow"), nullptr, 0));
    changer->setCashBoxStock(make(QStringLiteral("cashbox"), nullptr, 0));
    changer->setRecyclerStock(make(QStringLiteral("t0"), "0.05 EUR", 30));
    changer->setRecyclerStock(make(QStringLiteral("t1"), "0.1 EUR", 30));
    changer->setRecyclerStock(make(QStringLiteral("t3"), "0.5 EUR", 30));
    top.setChildRecycler(changer);
    top.startSession(QStringLiteral("charge"));
    // The flow starts once the configuration is applied, which is the next turn of the event loop.
    settle();

    const std::vector<BanknoteStock *> money { owned.at(0).get(), owned.at(2).get(), owned.at(3).get(),
                                               owned.at(4).get(), owned.at(5).get() };
    const std::vector<BanknoteStock *> tubes { owned.at(3).get(), owned.at(4).get(), owned.at(5).get() };
    // Coins the changer said it started to pay out and that no verification has booked yet.
    int started = 0;
    bool startedOnce = false;
    int asked = 0;
    for (int at = 0; at < input.size();) {
        const uchar op = uchar(input.at(at++));
        switch (op % 4) {
        case 0: {
            static const CashRecycler::State states[]
                = { CashRecycler::Init, CashRecycler::Return, CashRecycler::Escrow };
            changer->setTargetState(states[(op >> 2) % 3]);
            break;
        }
        case 1: {
            BanknoteStock *tube = tubes.at(size_t((op >> 2) % 3));
            tube->setReservedItem(qMax(0, qMin(int(op >> 4) * 3, tube->occupied())));
            break;
        }
        default: {
            const int before = coins(money);
            const int tubesBefore = coins(tubes);
            const bool verifying = changer->activeSubState() == QLatin1String("Verify dispense");
            // The tube status sets the tubes to the changer's own count: a reconciliation, not a booking.
            bool reconciled = false;
            changer->process();
            settle();
            if (verifying) {
                const int paid = tubesBefore - coins(tubes);
                require(paid >= 0, "a verification put coins into a tube");
                require(paid == 0 || startedOnce, "a payout booked without a dispense the changer started");
                require(paid <= started, "a payout booked more coins than its dispense asked for");
                started = 0;
                startedOnce = false;
            }
            if (!processor.commands.isEmpty()) {
                Command *command = processor.commands.takeFirst();
                require(processor.commands.isEmpty(), "more than one command in flight");
                const int length = op >> 3;
                const QByteArray reply = input.mid(at, length);
                at += reply.size();
                const QByteArray request = command->requestBody;
                reconciled = !request.isEmpty() && uchar(request.at(0)) == 0x0A;
                if (request.size() == 2 && uchar(request.at(0)) == 0x0D)
                    asked = uchar(request.at(1)) >> 4;
                const bool acknowledged = op & 4;
                command->responseHeader = QByteArray(1, acknowledged ? 0 : char(0xFF));
                command->responseBody = reply;
                command->setState(Command::Finished);
                settle();
                if (acknowledged && !request.isEmpty() && uchar(request.at(0)) == 0x0D) {
                    started = asked;
                    startedOnce = true;
                }
            }
            require(reconciled || coins(money) <= before, "a step made coins");
            for (BanknoteStock *tube : tubes) {
                require(tube->reservedItem() >= 0, "a tube with fewer than no coins reserved");
                require(tube->occupied() >= 0, "a tube holding fewer than no coins");
            }
        }
        }
    }
    return 0;
}
