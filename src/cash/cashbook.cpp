#include "cashbook.h"

#include "cash/banknotestock.h"
#include "cash/cashlog.h"
#include "core/clock.h"
#include "core/singleton.h"
#include "database/baza.h"
#include "database/itemlog.h"
#include "database/savesnapshot.h"
#include "documents/document.h"

#include <QDateTime>
#include <QList>
#include <QMutexLocker>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QVariant>

#include <memory>

namespace {

// A move booked in the stocks whose row is not written yet.
struct UnsavedMove
{
    std::shared_ptr<ItemLog> row;
    QPointer<BanknoteStock> source;
    QPointer<BanknoteStock> destination;
    Banknote banknote;
    int count = 0;
    QString recycler;
    // Written in the move's transaction, after its row.
    std::function<bool(QSqlDatabase &)> alongside;
};

QString stockName(const BanknoteStock *stock)
{
    return stock ? stock->objectName() : QStringLiteral("unknown");
}

// The moves not written yet, in the order booked; the next write writes them first, each once. One queue for every
// recycler of the process, since a move may join the stocks of two of them. Owned with the tables' models: its
// moves belong to the database they are to be written to, so that a fresh set of tables starts with none.
class MoveQueue
{
public:
    static MoveQueue *instance();
    ~MoveQueue();

    void append(UnsavedMove move);
    int size();
    bool write();

private:
    MoveQueue() = default;

    static MoveQueue *one;
    // Recursive: what is written alongside a move may book another.
    QRecursiveMutex m_lock;
    QList<UnsavedMove> m_moves;
};

MoveQueue *MoveQueue::one = nullptr;

MoveQueue *MoveQueue::instance()
{
    return ownedSingleton(one, ServiceOwner::Table, [] {
        // The database manager is made first, so that the owner deletes it after the queue's last write.
        Baza::instance();
        return new MoveQueue();
    });
}

MoveQueue::~MoveQueue()
{
    QMutexLocker locker(&m_lock);
    // The queue's last write; what still fails is money the stocks hold and the database does not, so every such
    // move is named in full for the books.
    if (m_moves.isEmpty() || (Baza::one && write()))
        return;
    for (const UnsavedMove &move : qAsConst(m_moves))
        qCCritical(lcCash) << move.recycler << "Pomjeranje novcanice izgubljeno, nije upisano"
                           << move.banknote.banknote() << stockName(move.source) << " -> "
                           << stockName(move.destination) << move.count
                           << move.row->value(QStringLiteral("document_id")).toInt()
                           << move.row->value(QStringLiteral("at")).toDateTime().toString(Qt::ISODateWithMs);
}

void MoveQueue::append(UnsavedMove move)
{
    QMutexLocker locker(&m_lock);
    m_moves.append(std::move(move));
}

int MoveQueue::size()
{
    QMutexLocker locker(&m_lock);
    return m_moves.size();
}

} // namespace

bool CashBook::move(const QString &recycler, const Document *document, BanknoteStock *source,
                    BanknoteStock *destination, Banknote banknote, int count,
                    std::function<bool(QSqlDatabase &)> alongside)
{
    auto row = std::make_shared<ItemLog>();
    row->setAt(Clock::now());
    if (document && document->id() != 0)
        row->setDocument_id(document->id());
    row->setItem_id(banknote.intValue());
    // No stock, or one kept in memory, is NULL: the columns refer to subjects. A stock's subject is written as it is
    // configured, 0 included (an installation's lost stock may be subject 0).
    const auto subject = [](BanknoteStock *stock) {
        bool configured = false;
        const int id = stock ? stock->dbStock().toInt(&configured) : 0;
        return configured ? QVariant(id) : QVariant(QVariant::Int);
    };
    row->insert(QStringLiteral("source_id"), subject(source));
    if (source)
        source->addBanknote(banknote, -count);
    row->insert(QStringLiteral("destination_id"), subject(destination));
    if (destination)
        destination->addBanknote(banknote, count);
    row->setCount(count);
    MoveQueue::instance()->append({ row, source, destination, banknote, count, recycler, std::move(alongside) });
    if (write())
        return true;
    qCCritical(lcCash) << recycler << "Log pomjeranja novcanice nije sacuvan" << banknote.banknote()
                       << stockName(source) << " -> " << stockName(destination)
                       << Baza::instance()->threadConnection().lastError().text();
    return false;
}

int CashBook::unsaved()
{
    return MoveQueue::instance()->size();
}

bool CashBook::write()
{
    return MoveQueue::instance()->write();
}

bool MoveQueue::write()
{
    QMutexLocker locker(&m_lock);
    QList<UnsavedMove> &moves = m_moves;
    if (moves.isEmpty())
        return true;
    Baza *baza = Baza::instance();
    QSqlDatabase db = baza->threadConnection();
    if (!baza->beginTransaction(db))
        return false;
    // Refused moves live on until the snapshot is done with their rows.
    QList<UnsavedMove> refused;
    SaveSnapshot snapshot;
    bool written = true;
    QList<BanknoteStock *> stocks;
    for (int i = 0; i < moves.size();) {
        const UnsavedMove &move = moves.at(i);
        snapshot.add(move.row.get());
        baza->takeStatementError(db);
        if (!move.row->dbSave()) {
            const QSqlError error = baza->takeStatementError(db);
            if (!baza->isRefusal(db, error)) {
                written = false;
                break;
            }
            // Refused for what it holds, it would fail again at every write and hold up the moves behind it: it
            // leaves the stocks and the queue, and only the log keeps it.
            qCCritical(lcCash) << move.recycler << "Pomjeranje novcanice odbijeno, nije upisano"
                               << move.banknote.banknote() << stockName(move.source) << " -> "
                               << stockName(move.destination) << move.count
                               << move.row->value(QStringLiteral("document_id")).toInt() << error.text();
            if (move.source)
                move.source->takeBack(move.banknote, -move.count);
            if (move.destination)
                move.destination->takeBack(move.banknote, move.count);
            refused.append(moves.takeAt(i));
            continue;
        }
        if (move.alongside && !move.alongside(db)) {
            written = false;
            break;
        }
        for (BanknoteStock *stock : { move.source.data(), move.destination.data() }) {
            if (stock && !stocks.contains(stock))
                stocks.append(stock);
        }
        ++i;
    }
    for (int i = 0; written && i < stocks.size(); ++i) {
        BanknoteStock *stock = stocks.at(i);
        // A stock kept in memory only says so itself and holds up no move.
        if (stock->dbStock().isEmpty())
            stock->saveStock();
        else if (!stock->saveStock(snapshot))
            written = false;
    }
    if (written) {
        // A commit whose answer was lost may be stored all the same: written again, every move would count twice.
        written = baza->commitTransaction(db) || snapshot.committedAfterAll(db);
    } else {
        baza->rollbackTransaction(db);
    }
    if (!written) {
        snapshot.restore();
        return false;
    }
    moves.clear();
    return true;
}
