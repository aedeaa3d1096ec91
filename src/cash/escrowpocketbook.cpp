/*
 * Books coins between stocks so that the escrow stock matches the coin lists the sorter's device
 * reports. update() compares each list with the previous one, moves the differences between the
 * escrow stock and the chute, cash box, input or lost stock, and then corrects the escrow stock to
 * the list. Where a missing coin went is taken from the sorter's eject type, so that must be set
 * before the list following a flush or eject is applied. Separately, a coin about to be injected
 * gets a chute and one reserved place, and injected() or releaseInjectPlace() ends that
 * reservation.
 */
#include "escrowpocketbook.h"

#include "cash/banknotemap.h"
#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "cash/coinacceptor.h"
#include "cash/escrowsorter.h"
#include "registry/objectmodel.h"

#include <QDebug>

EscrowPocketBook::EscrowPocketBook(EscrowSorter &sorter)
    : m_sorter(sorter)
{
}

QString EscrowPocketBook::name() const
{
    return m_sorter.objectName();
}

// A count of 0 is dropped here, so callers can pass computed differences unchecked; a negative
// count is passed on as it is.
void EscrowPocketBook::move(BanknoteStock *source, BanknoteStock *destination, const Banknote &coin, int count) const
{
    if (count != 0)
        m_sorter.moveBanknote(source, destination, coin, count);
}

void EscrowPocketBook::setChute(uchar chute, const QString &path)
{
    ObjectModel *registry = ObjectModel::instance();
    auto *stock = qobject_cast<BanknoteStock *>(registry->findObject(path, QStringLiteral("BanknoteStock")));
    // The two lookups are independent: a path that yields no stock leaves an earlier binding of
    // the chute in place, and the recycler is still looked for.
    if (stock) {
        m_chutes.insert(chute, stock);
        qCDebug(lcCash).noquote() << name() << "Izlaz " << int(chute) << "dodijeljen" << stock->objectName();
    } else {
        qCCritical(lcCash).noquote() << name() << path << "nije BanknoteStock";
    }
    auto *recycler = qobject_cast<CashRecycler *>(registry->findObject(path, QStringLiteral("CashRecycler")));
    if (recycler)
        m_sorter.setChildRecycler(recycler);
    else
        qCWarning(lcCash).noquote() << name() << path << "nije CashRecycler";
}

// The guarded pointers are copied out as plain ones, so a chute whose stock has been destroyed is
// listed with a null value.
QMap<int, BanknoteStock *> EscrowPocketBook::chutes() const
{
    QMap<int, BanknoteStock *> chutes;
    for (auto it = m_chutes.cbegin(); it != m_chutes.cend(); ++it)
        chutes.insert(it.key(), it.value());
    return chutes;
}

// Picks the chute of this denomination with the most free space: with 5 places free in chute 1 and
// 8 in chute 2 it returns 2. On a tie the lower number wins, because the map is sorted and only a
// larger space replaces the best. Chute 0 is skipped since 0 is the answer for "no chute", which
// the callers read as the cash box.
uchar EscrowPocketBook::findBestChute(const Banknote &coin) const
{
    int best = 0;
    int bestSpace = 0;
    for (auto it = m_chutes.cbegin(); it != m_chutes.cend(); ++it) {
        if (it.key() == 0 || !it.value() || it.value()->banknote() != coin.banknote())
            continue;
        const int space = it.value()->availableSpace();
        if (space > bestSpace) {
            best = it.key();
            bestSpace = space;
        }
    }
    if (best == 0)
        qCWarning(lcCash).noquote() << name() << "Best chute not found, using default 0";
    return uchar(best);
}

// The mode decides how the pocket number is read: for 0 and 2 it is a chute, whose stock gives the
// denomination, for 3 an index into the acceptor's banknotes. An unbound chute or a missing
// acceptor gives a default Banknote.
Banknote EscrowPocketBook::pocketCoin(uchar pocket, uchar mode) const
{
    CoinAcceptor *acceptor = m_sorter.acceptor();
    switch (mode) {
    case 0:
    case 2: {
        BanknoteStock *stock = m_chutes.value(pocket);
        return stock ? stock->defaultBanknote() : Banknote();
    }
    case 3:
        return acceptor ? acceptor->banknoteAtIndex(pocket) : Banknote();
    default:
        qCCritical(lcCash).noquote() << name() << "Mode not supported" << int(mode);
        return acceptor ? acceptor->banknoteAtIndex(pocket) : Banknote();
    }
}

BanknoteStock *EscrowPocketBook::pocketStock(uchar pocket, uchar mode) const
{
    BanknoteStock *stock = nullptr;
    switch (mode) {
    case 0:
    case 2:
        stock = m_chutes.value(pocket);
        break;
    case 3:
        stock = m_sorter.m_cashBoxStock;
        break;
    default:
        qCCritical(lcCash).noquote() << name() << "Mode not supported" << int(mode);
        stock = m_sorter.bsInput();
        break;
    }
    if (!stock)
        qCCritical(lcCash).noquote()
            << name() << EscrowSorter::tr("Pocket stock not found pocket %1, mode %2").arg(pocket).arg(mode);
    return stock;
}

void EscrowPocketBook::update(const PocketMap &map)
{
    BanknoteStock *escrow = m_sorter.escrow();
    // The first list has no predecessor, so it is compared with itself and gives no differences;
    // the check against the escrow stock further down does the correcting.
    if (!m_taken) {
        m_pocketMap = map;
        m_taken = true;
    }
    // Counted by content, not by position, so a coin that merely slid to another position cancels
    // out. Two entries (1, 2) before and one now leave +1, a coin that left; a negative result is
    // a coin that turned up.
    QMap<Entry, int> difference;
    for (const Entry &entry : qAsConst(m_pocketMap))
        ++difference[entry];
    BanknoteMap newCoins;
    for (const Entry &entry : map) {
        --difference[entry];
        newCoins.addBanknote(pocketCoin(entry.first, entry.second), 1);
    }
    const QString ejectType = m_sorter.ejectType();
    BanknoteMap change;
    for (auto it = difference.cbegin(); it != difference.cend(); ++it) {
        const int f = it.value();
        if (f == 0)
            continue;
        const Banknote coin = pocketCoin(it.key().first, it.key().second);
        change.addBanknote(coin, f);
        if (f > 0) {
            if (ejectType == QLatin1String("FLS")) {
                BanknoteStock *stock = pocketStock(it.key().first, it.key().second);
                if (stock) {
                    // A reservation smaller than the flushed count is set to 0 instead of being
                    // reduced below it.
                    if (stock->reservedSpace() < f) {
                        qCCritical(lcCash).noquote()
                            << name() << coin.banknote() << "broj rezervacija nije dovoljan " << stock->objectName()
                            << "rezervisano mjesta" << stock->reservedSpace() << ", ubaceno " << f;
                        stock->setReservedSpace(0);
                    } else {
                        stock->reserveSpace(-f);
                    }
                }
                // Coins flushed into a chute no stock stands for are gone from the books' view: lost, not
                // vanished.
                move(escrow, stock ? stock : m_sorter.lostStockNow(), coin, f);
            } else if (ejectType.startsWith(QLatin1Char('E'))) {
                // The second character tells the direction: "ER#" books to the input stock, "EC#"
                // to the cash box.
                move(escrow,
                     ejectType.mid(1, 1) == QLatin1String("R") ? m_sorter.bsInput() : m_sorter.m_cashBoxStock.data(),
                     coin, f);
            } else {
                qCCritical(lcCash).noquote()
                    << name() << "Nije zadata eject komanda, izgubljena novcanica " << coin.banknote();
                move(escrow, m_sorter.lostStockNow(), coin, f);
            }
        } else {
            qCCritical(lcCash).noquote() << name() << " Zateknute nove kovanice u uredjaju, kod stanja "
                                         << escrow->value();
            move(m_sorter.lostStockNow(), escrow, coin, -f);
        }
    }
    // The eject type explains one list only. Coins missing from a later list without a new flush
    // or eject are booked as lost.
    m_sorter.setEjectType(QString());
    m_pocketMap = map;
    qCDebug(lcCash).noquote() << name() << "Azurirana mapa kovanica za " << -change.value() << ", nova vrijednost "
                              << newCoins.value();

    const BanknoteMap held = escrow->banknoteMap();
    // Both ways: a coin the device reports and the books lack is as much a mismatch as the reverse.
    if (held == newCoins && newCoins == held)
        return;
    qCCritical(lcCash).noquote() << name() << " Mape novcanica se ne poklapaju, ocekivano " << escrow->value()
                                 << " Uredjaj prijavio " << newCoins.value();
    for (auto it = newCoins.cbegin(); it != newCoins.cend(); ++it) {
        // With 3 in the list and 1 in the books, d is 2 and two coins come from the lost stock.
        // The qualified call is needed because BanknoteMap's own value() hides QMap's lookup.
        const int d = it.value() - held.QMap<Banknote, int>::value(it.key(), 0);
        if (d == 0)
            continue;
        qCCritical(lcCash).noquote() << name() << "Updating map, " << it.key().banknote() << "diff" << d;
        if (d > 0)
            move(m_sorter.lostStockNow(), escrow, it.key(), d);
        else
            move(escrow, m_sorter.lostStockNow(), it.key(), -d);
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.value() == 0 || newCoins.contains(it.key()))
            continue;
        qCCritical(lcCash).noquote() << name() << "Updating map, " << it.key().banknote() << "lost" << it.value();
        // A count below 0 (more booked out than was in) is booked back from the lost stock.
        move(escrow, m_sorter.lostStockNow(), it.key(), it.value());
    }
    // The moves have brought the books to the device's content; what is left is the counters.
    const BanknoteMap now = escrow->banknoteMap();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const int wanted = newCoins.QMap<Banknote, int>::value(it.key(), 0);
        if (it.value() != wanted)
            escrow->addBanknote(it.key(), wanted - it.value());
    }
    escrow->setOccupied(newCoins.occupied());
    escrow->saveStock();
}

uchar EscrowPocketBook::reserveInjectPlace(const Banknote &coin)
{
    if (m_injectReserved)
        return m_injectChute;
    m_injectChute = findBestChute(coin);
    m_injectReserved = true;
    BanknoteStock *place = m_injectChute != 0 ? m_chutes.value(m_injectChute).data() : m_sorter.m_cashBoxStock.data();
    if (place) {
        // The place is remembered only if the reservation succeeded, so releaseInjectPlace()
        // cannot give back one that was not taken.
        if (place->reserveSpace(1))
            m_injectPlace = place;
    } else {
        m_sorter.setLastError(QStringLiteral("unable to reserve space, cashBoxStock not set"));
        m_sorter.blockRecycler();
    }
    return m_injectChute;
}

void EscrowPocketBook::injected()
{
    m_injectReserved = false;
    m_injectPlace = nullptr;
}

void EscrowPocketBook::releaseInjectPlace()
{
    m_injectReserved = false;
    if (m_injectPlace)
        m_injectPlace->reserveSpace(-1);
    m_injectPlace = nullptr;
}

void EscrowPocketBook::confirmReservations()
{
    settleReservations(true);
}

void EscrowPocketBook::cancelReservations()
{
    settleReservations(false);
}

// Works from the reserved counts alone, not from the pocket map. A reservation is a bare number,
// so the chute's default banknote supplies the denomination. Cancelling passes a null destination.
void EscrowPocketBook::settleReservations(bool intoChutes)
{
    BanknoteStock *escrow = m_sorter.escrow();
    for (auto it = m_chutes.cbegin(); it != m_chutes.cend(); ++it) {
        BanknoteStock *stock = it.value();
        if (!stock || stock->reservedSpace() == 0)
            continue;
        const int reserved = stock->reservedSpace();
        // The move itself occupies the places it had reserved.
        stock->setReservedSpace(0);
        move(escrow, intoChutes ? stock : nullptr, stock->defaultBanknote(), reserved);
        stock->saveStock();
    }
    escrow->clear();
    escrow->saveStock();
}
