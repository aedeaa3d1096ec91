/*
 * Builds a complete coin changer setup for a test and lets the test play the hardware. The
 * constructor registers a command processor and the stocks in the object model under a base path
 * of the rig's own, then gives the device and the cash point above it the stocks' paths. The
 * device has no processor until connectProcessor or connectTo is called. From then on commands
 * gather in the processor's queue, where request reads the newest body and answer finishes the
 * oldest command, so the two speak of the same command while just one waits.
 */
#pragma once

#include "cash/banknotestock.h"
#include "cash/multirecycler.h"
#include "io/command.h"
#include "io/commandprocessor.h"
#include "registry/objectmodel.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// A coin changer under a cash point "Recycler" (home 2, customer 6, supplier 7) with its escrow (3), cash box (4)
// and six coin stocks: 2 EUR (10), 1 EUR (11), 0.5 EUR (12), 0.2 EUR (13), 0.1 EUR (5) and 0.05 EUR (8), and its
// lost stock (14).
template<typename Device> class MDBRig
{
public:
    // Without the database the stocks get no subject, so they count in memory and load no rows.
    explicit MDBRig(bool withDatabase = true)
    {
        static int counter = 0;
        // The counter belongs to one Device type and grows with each rig, giving /mdb-rig-1/, then
        // /mdb-rig-2/, so a later rig does not register over the paths of an earlier one.
        const int n = ++counter;
        base = QStringLiteral("/mdb-rig-%1/").arg(n);
        top.setObjectName(QStringLiteral("Recycler"));
        top.setHomeId(QStringLiteral("2"));
        top.setChargeItem(QStringLiteral("1"));
        top.setRemainItem(QStringLiteral("2"));
        device.setObjectName(QStringLiteral("coins"));
        processor.setObjectName(QStringLiteral("mdb"));
        ObjectModel::instance()->registerObject(base + QStringLiteral("mdb"), &processor);
        // The rig owns each stock through the stocks vector; the returned pointer is a plain view
        // that ends with the rig. A null coin leaves the stock without a default banknote.
        const auto make = [&](const QString &name, int subject, const char *coin, int capacity) {
            auto stock = std::make_unique<BanknoteStock>();
            stock->setObjectName(name);
            if (coin)
                stock->setBanknote(QString::fromLatin1(coin));
            stock->setCapacity(capacity);
            if (withDatabase)
                stock->setDbStock(QString::number(subject));
            // Registered here because the setters below name the stocks by path.
            ObjectModel::instance()->registerObject(base + name, stock.get());
            BanknoteStock *made = stock.get();
            stocks.push_back(std::move(stock));
            return made;
        };
        customer = make(QStringLiteral("Kupac"), 6, nullptr, 0);
        supplier = make(QStringLiteral("Dobavljac"), 7, nullptr, 0);
        top.setCustomerStock(base + QStringLiteral("Kupac"));
        top.setSupplierStock(base + QStringLiteral("Dobavljac"));
        escrow = make(QStringLiteral("CoinEscrow"), 3, nullptr, 40);
        cashBox = make(QStringLiteral("CoinCashBox"), 4, nullptr, 0);
        device.setEscrowStock(base + QStringLiteral("CoinEscrow"));
        device.setCashBoxStock(base + QStringLiteral("CoinCashBox"));
        lost = make(QStringLiteral("CoinLost"), 14, nullptr, 0);
        device.setLostStock(base + QStringLiteral("CoinLost"));
        const struct
        {
            const char *coin;
            int subject;
            int capacity;
        } coins[] = { { "2 EUR", 10, 61 },   { "1 EUR", 11, 60 },  { "0.5 EUR", 12, 58 },
                      { "0.2 EUR", 13, 65 }, { "0.1 EUR", 5, 70 }, { "0.05 EUR", 8, 81 } };
        for (const auto &c : coins) {
            const QString name = QStringLiteral("Coin ") + QString::fromLatin1(c.coin);
            tubes.push_back(make(name, c.subject, c.coin, c.capacity));
            device.setRecyclerStock(base + name);
        }
        top.setChildRecycler(&device);
    }

    void connectProcessor() { connectTo(base + QStringLiteral("mdb")); }
    void connectTo(const QString &path) { device.as(QStringLiteral("CommandDevice"))->setProperty("processor", path); }
    // Matches by denomination text, not by cents: "2 EUR" finds its tube, while "2.00 EUR" gives
    // null.
    BanknoteStock *tube(const char *coin) const
    {
        for (BanknoteStock *stock : tubes) {
            if (stock->defaultBanknote() == Banknote(coin))
                return stock;
        }
        return nullptr;
    }
    QByteArray request() const
    {
        return processor.commands.isEmpty() || !processor.commands.last() ? QByteArray()
                                                                          : processor.commands.last()->requestBody;
    }
    // Answers the waiting command as the layer hands a reply up: a status byte, or 00 and the data.
    void answer(const QByteArray &body, char status = 0)
    {
        // The queue must not be empty here. The state is set last, so whatever reacts to Finished
        // finds the header and the body already filled in.
        Command *command = processor.commands.takeFirst();
        command->responseHeader = QByteArray(1, status);
        command->responseBody = body;
        command->setState(Command::Finished);
    }

    MultiRecycler top;
    Device device;
    CommandProcessor processor;
    QString base;
    std::vector<std::unique_ptr<BanknoteStock>> stocks;
    std::vector<BanknoteStock *> tubes;
    BanknoteStock *customer = nullptr;
    BanknoteStock *supplier = nullptr;
    BanknoteStock *escrow = nullptr;
    BanknoteStock *cashBox = nullptr;
    BanknoteStock *lost = nullptr;
};
