/*
 * Lets a test play the other end of the line for a note device. The device's commands collect in a
 * CommandProcessor owned by the rig; the test reads the waiting one with request and completes it
 * with answer, which sets the reply fields directly, so no port is involved. The constructor wires
 * up the stocks by their ObjectModel paths, but commands reach the processor only after
 * connectProcessor.
 */
#pragma once

#include "cash/banknotestock.h"
#include "cash/ebdsdevice.h"
#include "cash/multirecycler.h"
#include "ebdsresponder.h"
#include "io/command.h"
#include "io/commandprocessor.h"
#include "registry/objectmodel.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// A note device under a cash point "Recycler" (home 2, customer 6, supplier 7) with its escrow (3), cash box (4),
// a 10 EUR recycler (5), a 5 EUR recycler (10) and a lost stock (11), its commands taken from a processor here.
template<typename Device> class EBDSRig
{
public:
    explicit EBDSRig(bool withDatabase = true)
    {
        static int counter = 0;
        // One number per rig goes into all its paths, so several rigs can be registered in the
        // same process.
        const int n = ++counter;
        top.setObjectName(QStringLiteral("Recycler"));
        top.setHomeId(QStringLiteral("2"));
        top.setChargeItem(QStringLiteral("1"));
        top.setRemainItem(QStringLiteral("2"));
        device.setObjectName(QStringLiteral("mei"));
        processor.setObjectName(QStringLiteral("ebds"));
        processorPath = QStringLiteral("/ebds-rig-%1/ebds").arg(n);
        ObjectModel::instance()->registerObject(processorPath, &processor);
        // Returns the stock twice over: as a pointer for the tests to inspect and as the path the
        // recyclers' setters take. Ownership goes to the stocks vector.
        const auto make = [&](const QString &name, int subject, const char *banknote) {
            auto stock = std::make_unique<BanknoteStock>();
            stock->setObjectName(name);
            if (banknote)
                stock->setBanknote(QString::fromLatin1(banknote));
            // Without a database the subject number is ignored and the stock is not tied to any
            // row.
            if (withDatabase)
                stock->setDbStock(QString::number(subject));
            const QString path = QStringLiteral("/ebds-rig-%1/%2").arg(n).arg(name);
            ObjectModel::instance()->registerObject(path, stock.get());
            BanknoteStock *made = stock.get();
            stocks.push_back(std::move(stock));
            return std::make_pair(made, path);
        };
        auto customer = make(QStringLiteral("Kupac"), 6, nullptr);
        auto supplier = make(QStringLiteral("Dobavljac"), 7, nullptr);
        top.setCustomerStock(customer.second);
        top.setSupplierStock(supplier.second);
        auto escrowStock = make(QStringLiteral("MeiEscrow"), 3, nullptr);
        auto cashBoxStock = make(QStringLiteral("MeiCashBox"), 4, nullptr);
        auto ten = make(QStringLiteral("Mei10"), 5, "10 EUR");
        auto five = make(QStringLiteral("Mei5"), 10, "5 EUR");
        auto lostStock = make(QStringLiteral("MeiLost"), 11, nullptr);
        customerStock = customer.first;
        escrow = escrowStock.first;
        cashBox = cashBoxStock.first;
        recycler10 = ten.first;
        recycler5 = five.first;
        lost = lostStock.first;
        escrow->setCapacity(10);
        recycler10->setCapacity(50);
        recycler5->setCapacity(52);
        device.setEscrowStock(escrowStock.second);
        device.setCashBoxStock(cashBoxStock.second);
        device.setRecyclerStock(five.second);
        device.setRecyclerStock(ten.second);
        device.setLostStock(lostStock.second);
        top.setChildRecycler(&device);
    }

    void connectProcessor() { connectTo(processorPath); }
    // The property is set by name. Qt would accept a misspelt name as a new dynamic property, and
    // the device would stay unconnected.
    void connectTo(const QString &path) { device.as(QStringLiteral("CommandDevice"))->setProperty("processor", path); }

    // The request waiting in the processor, empty when none.
    QByteArray request() const
    {
        // Shows the newest command, while answer takes the oldest; they are the same as long as
        // one command waits at a time.
        return processor.commands.isEmpty() || !processor.commands.last() ? QByteArray()
                                                                          : processor.commands.last()->request();
    }
    // Answers the waiting command with an extended reply of the subtype (or a plain one), as the layer hands
    // it up; ack false answers with the other toggle.
    void answer(char subtype, const QByteArray &omnibus, const QByteArray &rest, bool ack = true, bool plain = false)
    {
        // Needs a waiting command with a non-empty request header, so check request first.
        Command *command = processor.commands.takeFirst();
        // The lowest bit of the request's first byte is the toggle. For a request byte 0x11 an
        // extended reply starts with 0x73 when acknowledged and with 0x72 when not; a plain one
        // starts with 0x23 or 0x22 and leaves out the subtype.
        const char toggle = char((command->requestHeader.at(0) & 0x01) ^ (ack ? 0 : 1));
        command->responseHeader
            = plain ? QByteArray(1, char(0x22 | toggle)) : QByteArray(1, char(0x72 | toggle)) + subtype;
        command->responseBody = omnibus + rest;
        // Set last, so that whoever reacts to the finished state finds header and body filled in.
        command->setState(Command::Finished);
    }
    // Idle, cash box present.
    static QByteArray idle() { return QByteArray::fromHex("011000000000"); }

    MultiRecycler top;
    Device device;
    CommandProcessor processor;
    QString processorPath;
    std::vector<std::unique_ptr<BanknoteStock>> stocks;
    // These pointers do not own anything. They stay valid while the vector above grows, because it
    // moves only the unique_ptrs and not the stocks.
    BanknoteStock *customerStock = nullptr;
    BanknoteStock *escrow = nullptr;
    BanknoteStock *cashBox = nullptr;
    BanknoteStock *recycler10 = nullptr;
    BanknoteStock *recycler5 = nullptr;
    BanknoteStock *lost = nullptr;
};
