// Note recycler flow under any replies: the input is a script of steps, each either a new target state for the
// recycler, a reservation of notes in one recycler stock, or one poll of the flow with the device's reply to the
// command that poll sent (standard or extended, with the right or the stale ACK toggle, and a body from the input).
// Whatever the replies, no step makes or loses a note (the lost stock takes what goes missing), and a reply the
// device repeats with the stale toggle books nothing.
#include "cash/banknotestock.h"
#include "cash/meiscr.h"
#include "cash/multirecycler.h"
#include "core/timer.h"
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
        static char name[] = "fuzz_meiscr";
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

QList<BanknoteMap> maps(const std::vector<std::unique_ptr<BanknoteStock>> &stocks)
{
    QList<BanknoteMap> all;
    for (const auto &stock : stocks)
        all.append(stock->banknoteMap());
    return all;
}

int total(const std::vector<std::unique_ptr<BanknoteStock>> &stocks)
{
    int sum = 0;
    for (const auto &stock : stocks) {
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
    const QString base = QStringLiteral("/fuzz-meiscr-%1/").arg(++counter);
    MultiRecycler top;
    MeiSCR device;
    device.setObjectName(QStringLiteral("mei"));
    // The polls are the input's steps, not the clock's.
    device.timer()->stop();
    CommandProcessor processor;
    ObjectModel::instance()->registerObject(base + QStringLiteral("ebds"), &processor);
    device.as(QStringLiteral("CommandDevice"))->setProperty("processor", base + QStringLiteral("ebds"));
    std::vector<std::unique_ptr<BanknoteStock>> stocks;
    const auto make = [&](const char *name, const char *banknote, int count) {
        stocks.push_back(std::make_unique<BanknoteStock>());
        BanknoteStock *stock = stocks.back().get();
        stock->setObjectName(QString::fromLatin1(name));
        stock->setCapacity(50);
        if (banknote) {
            stock->setBanknote(QString::fromLatin1(banknote));
            stock->setDefaultBanknoteCount(count);
        }
        const QString path = base + QString::fromLatin1(name);
        ObjectModel::instance()->registerObject(path, stock);
        return path;
    };
    top.setSupplierStock(make("supplier", "10 EUR", 5));
    top.setCustomerStock(make("customer", "10 EUR", 5));
    device.setEscrowStock(make("escrow", nullptr, 0));
    device.setCashBoxStock(make("cashbox", nullptr, 0));
    device.setRecyclerStock(make("r5", "5 EUR", 10));
    device.setRecyclerStock(make("r10", "10 EUR", 10));
    device.setLostStock(make("lost", nullptr, 0));
    top.setChildRecycler(&device);
    top.startSession(QStringLiteral("charge"));
    device.startMachine();
    settle();
    const int before = total(stocks);

    for (int at = 0; at < input.size();) {
        const uchar op = uchar(input.at(at++));
        switch (op % 4) {
        case 0: {
            static const CashRecycler::State states[]
                = { CashRecycler::Init, CashRecycler::Return, CashRecycler::Escrow };
            device.setTargetState(states[(op >> 2) % 3]);
            break;
        }
        case 1: {
            BanknoteStock *recycler = stocks.at(size_t(4 + (op >> 2) % 2)).get();
            recycler->setReservedItem(qMin(int(op >> 3), recycler->occupied()));
            break;
        }
        default: {
            device.poll();
            settle();
            if (processor.commands.isEmpty())
                break;
            Command *command = processor.commands.takeFirst();
            require(processor.commands.isEmpty(), "more than one command in flight");
            // The reply's length, its subtype for an extended reply, then its body.
            const int length = at < input.size() ? uchar(input.at(at++)) % 64 : 0;
            const char subtype = at < input.size() ? input.at(at++) : char(0);
            const QByteArray body = input.mid(at, length);
            at += body.size();
            const bool stale = op & 4;
            const char toggle = char(device.ackToggle != stale ? 1 : 0);
            command->responseHeader
                = (op & 8) ? QByteArray(1, char(0x70 | toggle)) + subtype : QByteArray(1, char(0x20 | toggle));
            command->responseBody = body;
            const QList<BanknoteMap> held = maps(stocks);
            command->setState(Command::Finished);
            settle();
            if (stale)
                require(maps(stocks) == held, "a reply with the stale toggle booked notes");
            require(total(stocks) == before, "a step made or lost notes");
        }
        }
    }
    return 0;
}
