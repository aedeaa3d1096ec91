#pragma once

#include "cash/banknote.h"

#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>

class BanknoteStock;
class EscrowSorter;

// Where the escrow sorter's coins are booked: the chutes and the stocks behind them, the pocket map that mirrors
// the magazine, the chute a new coin goes to and the place it holds there on its way, and the booking of each coin
// list the device reports against the escrow stock.
class EscrowPocketBook
{
public:
    // A magazine position's content: (chute or coin index, destination as sent with Inject coin).
    using Entry = QPair<uchar, uchar>;
    using PocketMap = QMap<uchar, Entry>;

    explicit EscrowPocketBook(EscrowSorter &sorter);

    // Binds the chute to the stock at the path; a recycler there (a hopper) joins the sorter's children.
    void setChute(uchar chute, const QString &path);
    QMap<int, BanknoteStock *> chutes() const;
    uchar findBestChute(const Banknote &coin) const;

    PocketMap pocketMap() const { return m_pocketMap; }
    // Whether a coin list has been applied since start.
    bool taken() const { return m_taken; }
    Banknote pocketCoin(uchar pocket, uchar mode) const;
    BanknoteStock *pocketStock(uchar pocket, uchar mode) const;
    // Books what left or turned up in the magazine since the last list and forces the escrow stock to the list.
    void update(const PocketMap &map);

    // The chute of the coin being injected (0: the cash box). One place per coin: a retry of the same coin keeps
    // the chute and the place it was given.
    uchar reserveInjectPlace(const Banknote &coin);
    // The coin is in the magazine: its place stays taken until the flush books it.
    void injected();
    // An Inject coin reply's new position in the magazine.
    void addPocket(uchar position, const Entry &entry) { m_pocketMap.insert(position, entry); }
    // The coin never got in: its place goes back.
    void releaseInjectPlace();

    // Books the reserved coins from escrow into their chutes, or out of the books, and empties the escrow stock.
    void confirmReservations();
    void cancelReservations();

private:
    void move(BanknoteStock *source, BanknoteStock *destination, const Banknote &coin, int count) const;
    void settleReservations(bool intoChutes);
    QString name() const;

    EscrowSorter &m_sorter;
    QMap<int, QPointer<BanknoteStock>> m_chutes;
    PocketMap m_pocketMap;
    bool m_taken = false;
    bool m_injectReserved = false;
    uchar m_injectChute = 0;
    QPointer<BanknoteStock> m_injectPlace;
};
