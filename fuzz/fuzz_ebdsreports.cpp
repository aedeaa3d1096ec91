// EBDS note device replies of every kind: whatever the reply, the device never loses or makes money (the notes of
// all its stocks together stay the same, the lost stock taking what goes missing), a status given twice books its
// stacked note once, and the omnibus flags show the bits of a 6-byte status.
#include "cash/banknotestock.h"
#include "cash/ebdsdevice.h"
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

void setUp()
{
    static const bool done = [] {
        // An empty database: the moves are not written, the stocks move all the same.
        startInMemory("fuzz_ebdsreports");
        return true;
    }();
    (void)done;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    if (input.size() < 2)
        return 0;
    setUp();
    static int counter = 0;
    const QString base = QStringLiteral("/fuzz-ebds-%1/").arg(++counter);
    MultiRecycler top;
    EBDSDevice device;
    device.setObjectName(QStringLiteral("mei"));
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
    device.setEscrowStock(make("escrow", "10 EUR", 3));
    device.setCashBoxStock(make("cashbox", nullptr, 0));
    device.setRecyclerStock(make("r10", "10 EUR", 10));
    device.setRecyclerStock(make("r5", "5 EUR", 10));
    device.setLostStock(make("lost", nullptr, 0));
    top.setChildRecycler(&device);
    device.setBanknoteIndex(BanknoteExtended(QStringLiteral("10 EUR A")), 2);
    stocks.at(4)->reserveItem(2);
    const int before = total(stocks);

    // First byte: the reply kind; second: the index asked; the rest is the reply body.
    static const char subtypes[] = { 0x02, 0x13, 0x15, 0x20, 0x00 };
    const char subtype = subtypes[uchar(input.at(0)) % 5];
    const QByteArray body = input.mid(2);
    device.getBanknoteExtended(uchar(input.at(1)));
    require(processor.commands.size() == 1 && processor.commands.first(), "the request was not queued");
    Command *command = processor.commands.takeFirst();
    command->requestBody.back() = input.at(1);
    command->responseHeader = subtype == 0 ? QByteArray(1, char(0x20)) : QByteArray(1, char(0x70)) + subtype;
    command->responseBody = body;
    command->setState(Command::Finished);

    require(total(stocks) == before, "a reply made or lost notes");
    require(command->state() == Command::Init, "the command was not emptied");
    if (subtype == 0x15) {
        // The same status again, acknowledged: still the one stacking, no second note into escrow.
        const auto inEscrow = [&stocks] { return stocks.at(2)->banknoteMap().occupied(); };
        const int escrowed = inEscrow();
        device.getExtendedStatus();
        require(processor.commands.size() == 1 && processor.commands.first(), "the repeat was not queued");
        Command *repeat = processor.commands.takeFirst();
        repeat->responseHeader = QByteArray(1, char(0x70 | (device.ackToggle ? 1 : 0))) + subtype;
        repeat->responseBody = body;
        repeat->setState(Command::Finished);
        require(inEscrow() == escrowed, "a repeated status booked a note again");
        require(total(stocks) == before, "a repeated status made or lost notes");
    }
    if ((subtype == 0 && body.size() == 6) || (subtype != 0 && body.size() >= 6 + 16)) {
        const QByteArray omnibus = body.left(6);
        require(device.isIdling() == bool(omnibus.at(0) & 0x01), "isIdling does not show its bit");
        require(device.isDisabled() == bool(omnibus.at(3) & 0x40), "isDisabled does not show its bit");
    }
    return 0;
}
