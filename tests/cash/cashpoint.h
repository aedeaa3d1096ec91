/*
 * Builds a simulated cash point for tests: a MultiRecycler with a note device and a coin device
 * below it, and the stocks they book on. Stocks are filed in ObjectModel and handed to the
 * recyclers by path. A test inserts pieces into a device's escrow; the state machines and a poll
 * timer then store them, give them back or pay out reserved ones. With a database, prepareDatabase
 * comes before the constructor, then start, and the event loop must run for anything to move.
 */
#pragma once

#include "cash/banknotestock.h"
#include "cash/cashrecycler.h"
#include "cash/multirecycler.h"
#include "documents/document.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QHash>
#include <QState>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

// A test device: takes inserted pieces into its escrow, stores or gives back the escrow when it returns to
// Return, and gives out one reserved piece per poll.
class TestDevice : public CashRecycler
{
public:
    // Gives the inherited return and escrow states an initial child state each and ties the
    // emptying of the escrow to every entry into the return state. Polling stays off until
    // startPolling.
    explicit TestDevice(const QString &name)
        : CashRecycler(nullptr)
    {
        setObjectName(name);
        m_idle = new QState(m_returnState);
        m_returnState->setInitialState(m_idle);
        m_accepting = new QState(m_escrowState);
        m_escrowState->setInitialState(m_accepting);
        connect(m_returnState, &QState::entered, this, &TestDevice::storeEscrow);
        m_poll.setInterval(20);
        connect(&m_poll, &QTimer::timeout, this, &TestDevice::poll);
    }

    void startPolling() { m_poll.start(); }

    // Books one piece from the input to the escrow at once, without checking here which state the
    // device is in.
    void insert(const QString &banknote) { moveBanknote(bsInput(), m_escrowStock, Banknote(banknote), 1); }

    // One step of the device. In the return state it pays out at most one reserved piece and holds
    // the state while that stock has more reserved. With 3 pieces reserved in one stock, the first
    // two polls keep the state locked and the third releases it.
    void poll()
    {
        if (m_returnState->active()) {
            bool reserved = false;
            for (BanknoteStock *stock : stocks()) {
                if ((stock->role & 4) && stock->active() && stock->reservedItem() > 0) {
                    const Banknote piece = stock->defaultBanknote();
                    m_returnedMap.addBanknote(piece, 1);
                    stock->cancelReservedItem(1);
                    moveBanknote(stock, bsInput(), piece, 1);
                    reserved = stock->reservedItem() > 0;
                    // Leaving the loop after one piece is what limits the payout to one per poll.
                    break;
                }
            }
            setCanChangeState(!reserved);
        } else if (m_escrowState->active()) {
            setCanChangeState(true);
        }
        // Called on every poll, also in states neither branch handles, so that a change allowed
        // above can take place.
        checkState();
    }

    // Pieces given out, as the device books them.
    void gave(const Banknote &banknote, int count) { m_returnedMap.addBanknote(banknote, count); }

    BanknoteStock *escrow() const { return m_escrowStock; }
    BanknoteStock *cashBox() const { return m_cashBoxStock; }

private:
    // Empties the escrow. Accepted money goes to the recycler of its denomination, or to the cash
    // box when there is none; otherwise it goes back to the input.
    void storeEscrow()
    {
        if (!m_escrowStock)
            return;
        // A copy, because the moves below change the escrow's own counts while the loop runs.
        const BanknoteMap held = m_escrowStock->banknoteMap();
        for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
            if (it.value() <= 0)
                continue;
            BanknoteStock *target = bsInput();
            if (hostAccepted()) {
                target = recyclerStock(it.key());
                if (!target)
                    target = m_cashBoxStock;
            }
            moveBanknote(m_escrowStock, target, it.key(), it.value());
        }
    }

    QState *m_idle;
    QState *m_accepting;
    QTimer m_poll;
};

// A cash point "Recycler" (home subject 2) with the customer (6) and supplier (7) stocks, a note device (escrow 3,
// cash box 4) and a coin device (escrow 8, one recycling stock per coin from subject 10 on).
class CashPoint
{
public:
    // The subjects and the two catalogue items of the transaction lines, beside the banknote items.
    static bool prepareDatabase()
    {
        // Only subjects not yet present are added, so this also works after other setup has stored
        // some. Subjects 3, 4 and 6 are not in the list and must come from that setup. Ids 10 to
        // 14 are enough for five coin stocks.
        QStringList subjects;
        for (int id : { 2, 7, 8, 10, 11, 12, 13, 14 }) {
            if (TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM subject WHERE id = %1").arg(id)).toInt() == 0)
                subjects.append(QStringLiteral("(%1, 'subjekt %1', 'stock')").arg(id));
        }
        // With nothing to add the statement is skipped, since an INSERT without rows is not valid
        // SQL.
        return (subjects.isEmpty()
                || TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name, type) VALUES ")
                                      + subjects.join(QLatin1Char(','))))
            && TestDatabase::exec(QStringLiteral("INSERT INTO item (id, name, price) VALUES (1, 'Karta', 0), "
                                                 "(2, 'Ostatak od kusura', 0)"));
    }

    // coins: the denomination of each recycling stock; their counts come from the rows of their subjects.
    explicit CashPoint(const QStringList &coins, bool withDatabase = true)
    {
        // The home and item ids must match the rows written by prepareDatabase.
        top.setObjectName(QStringLiteral("Recycler"));
        top.setHomeId(QStringLiteral("2"));
        top.setChargeItem(QStringLiteral("1"));
        top.setRemainItem(QStringLiteral("2"));
        customer = stock(QStringLiteral("Kupac"), withDatabase ? 6 : 0);
        supplier = stock(QStringLiteral("Dobavljac"), withDatabase ? 7 : 0);
        top.setCustomerStock(path(customer));
        top.setSupplierStock(path(supplier));

        noteEscrow = stock(QStringLiteral("NoteEscrow"), withDatabase ? 3 : 0);
        noteCashBox = stock(QStringLiteral("NoteCashBox"), withDatabase ? 4 : 0);
        notes.setEscrowStock(path(noteEscrow));
        notes.setCashBoxStock(path(noteCashBox));
        noteEscrow->setActive(true);
        noteCashBox->setActive(true);

        coinEscrow = stock(QStringLiteral("CoinEscrow"), withDatabase ? 8 : 0);
        coinDevice.setEscrowStock(path(coinEscrow));
        coinEscrow->setActive(true);
        // Subjects follow the order of the coins: the first gets 10, the second 11.
        int subject = 10;
        for (const QString &coin : coins) {
            // Made with subject 0 so that the denomination is set before the stock is tied to its
            // subject.
            auto recycling = stock(QStringLiteral("Coin ") + coin, 0);
            recycling->setBanknote(coin);
            if (withDatabase)
                recycling->setDbStock(QString::number(subject++));
            coinDevice.setRecyclerStock(path(recycling));
            recycling->setActive(true);
            recyclers.push_back(recycling);
        }
        top.setChildRecycler(&notes);
        top.setChildRecycler(&coinDevice);
    }

    // Call once. The machines enter their states only when the event loop runs, so a test must
    // wait after this before it expects a reaction.
    void start()
    {
        top.startMachine();
        notes.startMachine();
        coinDevice.startMachine();
        notes.startPolling();
        coinDevice.startPolling();
    }

    // Every stock, for the checks that compare rows and log.
    std::vector<BanknoteStock *> allStocks() const
    {
        // The pointers are borrowed and stay valid only as long as the stocks do.
        std::vector<BanknoteStock *> all { customer.get(), supplier.get(), noteEscrow.get(), noteCashBox.get(),
                                           coinEscrow.get() };
        for (const auto &recycling : recyclers)
            all.push_back(recycling.get());
        return all;
    }

    // Members are destroyed in reverse order, so the devices and the top recycler go before the
    // stocks declared here.
    std::shared_ptr<BanknoteStock> customer;
    std::shared_ptr<BanknoteStock> supplier;
    std::shared_ptr<BanknoteStock> noteEscrow;
    std::shared_ptr<BanknoteStock> noteCashBox;
    std::shared_ptr<BanknoteStock> coinEscrow;
    std::vector<std::shared_ptr<BanknoteStock>> recyclers;
    MultiRecycler top;
    TestDevice notes { QStringLiteral("notes") };
    TestDevice coinDevice { QStringLiteral("coins") };

private:
    // Makes a stock and files it under a path of its own. The counter rises per stock and is
    // shared by all cash points, so equal names never collide: /cash-point-1/Kupac, then
    // /cash-point-2/Dobavljac. Subject 0 leaves the stock without a database.
    std::shared_ptr<BanknoteStock> stock(const QString &name, int subject)
    {
        static int counter = 0;
        auto made = std::make_shared<BanknoteStock>();
        made->setObjectName(name);
        const QString filed = QStringLiteral("/cash-point-%1/%2").arg(++counter).arg(name);
        ObjectModel::instance()->registerObject(filed, made.get());
        m_paths.insert(made.get(), filed);
        if (subject != 0)
            made->setDbStock(QString::number(subject));
        return made;
    }
    QString path(const std::shared_ptr<BanknoteStock> &stock) const { return m_paths.value(stock.get()); }

    QHash<BanknoteStock *, QString> m_paths;
};
