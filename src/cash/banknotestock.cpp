/*
 * Keeps the piece counts of a cash stock in memory and loads and saves them as item stock rows,
 * whose item id is the denomination in cents. Bookings change the map and the occupied counter
 * together under m_lock, and signals go out after that lock is released. m_saveLock guards the row
 * model during loading and saving. Where both locks are held, m_saveLock is taken first; taking
 * them the other way round could deadlock.
 */
#include "banknotestock.h"

#include "cash/cashlog.h"
#include "catalogue/itemstock.h"
#include "catalogue/itemstockmodel.h"
#include "core/money.h"
#include "database/savesnapshot.h"

#include <QTableView>

namespace {

// 500 gives "5", 50 "0.5", 2050 "20.5", 12000 "120".
QString valueOfCents(int cents)
{
    QString text = Money::fromCents(cents).toString();
    // The decimal point stops this loop, so the zero in "120" survives.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

BanknoteStock::BanknoteStock(QObject *parent)
    : Stock(parent)
{
}

BanknoteStock::~BanknoteStock() = default;

QString BanknoteStock::banknote() const
{
    QMutexLocker locker(&m_lock);
    return m_banknote;
}

QString BanknoteStock::dbStock() const
{
    QMutexLocker locker(&m_lock);
    return m_dbStock;
}

bool BanknoteStock::active() const
{
    QMutexLocker locker(&m_lock);
    return m_active;
}

QString BanknoteStock::lastError() const
{
    QMutexLocker locker(&m_lock);
    return m_lastError;
}

Banknote BanknoteStock::defaultBanknote() const
{
    QMutexLocker locker(&m_lock);
    return m_defaultBanknote;
}

int BanknoteStock::count(const Banknote &banknote) const
{
    QMutexLocker locker(&m_lock);
    return m_map.QMap<Banknote, int>::value(banknote, 0);
}

double BanknoteStock::value() const
{
    QMutexLocker locker(&m_lock);
    return m_map.value();
}

Money BanknoteStock::money() const
{
    QMutexLocker locker(&m_lock);
    return m_map.money();
}

BanknoteMap BanknoteStock::banknoteMap() const
{
    QMutexLocker locker(&m_lock);
    return m_map;
}

double BanknoteStock::book(const Banknote &banknote, int count)
{
    // The counter and the map move together.
    QMutexLocker locker(&m_lock);
    // takeBack and setDefaultBanknoteCount call this with m_lock already held, so the mutex has to
    // be recursive.
    occupy(count);
    m_map.addBanknote(banknote, count);
    return m_map.value();
}

void BanknoteStock::addBanknote(Banknote banknote, int count)
{
    emit valueChanged(book(banknote, count));
}

// Books the pieces out and drops the denomination once its count is 0, unless it has a stored row
// or is the default. Saving writes only denominations in the map, so dropping a stored one would
// leave its old quantity in the database. Three pieces of an unstored note less three leave no
// entry.
void BanknoteStock::takeBack(Banknote banknote, int count)
{
    const int cents = banknote.intValue();
    bool stored = false;
    {
        // This lock is released before m_lock is taken below, which keeps the lock order.
        QMutexLocker saving(&m_saveLock);
        for (int row = 0; m_model && row < m_model->rowCount() && !stored; ++row)
            stored = m_model->at(row)->itemId() == cents;
    }
    double total;
    {
        QMutexLocker locker(&m_lock);
        total = book(banknote, -count);
        if (!stored && cents != m_defaultBanknote.intValue() && m_map.QMap<Banknote, int>::value(banknote, 0) == 0)
            m_map.remove(banknote);
    }
    emit valueChanged(total);
}

void BanknoteStock::addDefaultBanknote(int count)
{
    addBanknote(defaultBanknote(), count);
}

void BanknoteStock::setBanknote(QString banknote)
{
    Banknote parsed;
    {
        QMutexLocker locker(&m_lock);
        if (banknote == m_banknote)
            return;
        parsed = Banknote(banknote);
        m_defaultBanknote = parsed;
        if (parsed.intValue() < 1) {
            qCCritical(lcCash) << objectName() << "invalid banknote " << banknote;
            return;
        }
        m_banknote = parsed.banknote();
    }
    // A count of 0 changes no total but creates the entry, so the denomination shows in the map
    // and is saved.
    addBanknote(parsed, 0);
    emit banknoteChanged(banknote);
}

void BanknoteStock::setDefaultBanknoteCount(int count)
{
    double total;
    {
        QMutexLocker locker(&m_lock);
        setOccupied(0);
        // Zeroing first turns the booking into an assignment: 7 pieces before and a count of 3 end
        // at 3, not 10.
        m_map.insert(m_defaultBanknote, 0);
        total = book(m_defaultBanknote, count);
    }
    emit valueChanged(total);
}

void BanknoteStock::clear()
{
    double before;
    {
        QMutexLocker locker(&m_lock);
        // Read before clearing, since afterwards the value is 0 and the change could not be
        // detected.
        before = m_map.value();
        m_map.clear();
        setReservedSpace(0);
        setOccupied(0);
    }
    if (before != 0)
        emit valueChanged(0);
}

void BanknoteStock::setDbStock(QString dbStock)
{
    {
        QMutexLocker locker(&m_lock);
        if (dbStock == m_dbStock)
            return;
        m_dbStock = dbStock;
    }
    // Listeners run before the rows are loaded, so counts they read here do not include them yet.
    emit dbStockChanged(dbStock);

    QMutexLocker saving(&m_saveLock);
    delete m_model;
    m_model = new ItemStockModel(this);
    m_model->load(dbStock.toInt());
    Money remaining;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ItemStock *record = m_model->at(row);
        const Banknote loaded(QStringLiteral("%1 EUR").arg(valueOfCents(record->itemId())));
        // The quantity is rounded to whole pieces, so 2.9999 loads as 3.
        const int pieces = qRound(record->quantity());
        remaining += Money::fromCents(qint64(loaded.intValue()) * pieces);
        addBanknote(loaded, pieces);
    }
    // For a role with this bit set, a loaded total other than zero is reported; the pieces stay
    // booked.
    if ((role & 2) && !remaining.isZero())
        qCCritical(lcCash) << objectName() << "Dinamicki magacin (Escrow) nije prazan, zaostala vrijednost "
                           << remaining.toDouble();
}

bool BanknoteStock::saveStock()
{
    return saveRows(nullptr);
}

bool BanknoteStock::saveStock(SaveSnapshot &snapshot)
{
    return saveRows(&snapshot);
}

// Writes one row per denomination in the map, zero counts included, and creates rows that do not
// exist yet. A failed row is logged and the rest are still tried; the result is true only if every
// row was saved.
bool BanknoteStock::saveRows(SaveSnapshot *snapshot)
{
    const QString subject = dbStock();
    if (subject.isEmpty()) {
        qCCritical(lcCash) << objectName() << "Cannot save, dbStock is not set";
        return false;
    }
    // The rows take the counts of one moment; the map may change again while they are written.
    const BanknoteMap counts = banknoteMap();
    QMutexLocker saving(&m_saveLock);
    if (!m_model)
        m_model = new ItemStockModel(this);
    bool saved = true;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        const int cents = it.key().intValue();
        const int pieces = it.value();
        ItemStock *record = nullptr;
        for (int row = 0; row < m_model->rowCount() && !record; ++row) {
            if (m_model->at(row)->itemId() == cents)
                record = m_model->at(row);
        }
        if (!record) {
            qCDebug(lcCash) << objectName() << "Kreiram stanje za artikal" << cents << pieces;
            // The new record joins the model, so the next save finds it by its cents and updates
            // it rather than adding another.
            record = new ItemStock();
            record->insert(QStringLiteral("subject_id"), subject.toInt());
            record->insert(QStringLiteral("item_id"), cents);
            m_model->add(record);
        }
        // Comes before the new quantity is set, so the snapshot receives the record with its
        // earlier content.
        if (snapshot)
            snapshot->add(record);
        record->insert(QStringLiteral("quantity"), pieces);
        if (!record->dbSave()) {
            qCCritical(lcCash) << objectName() << "Greška cuvanja stanja novčanice " << cents << pieces;
            saved = false;
        }
    }
    return saved;
}

void BanknoteStock::showTable()
{
    auto *view = new QTableView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(objectName());
    view->setModel(m_model);
    // The view has no parent and the model belongs to this stock, so the window must go when the
    // stock does.
    connect(this, &QObject::destroyed, view, &QObject::deleteLater);
    view->show();
}

void BanknoteStock::setActive(bool active)
{
    {
        QMutexLocker locker(&m_lock);
        if (active == m_active)
            return;
        m_active = active;
    }
    emit activeChanged(active);
}

void BanknoteStock::setLastError(QString lastError)
{
    {
        QMutexLocker locker(&m_lock);
        if (lastError == m_lastError)
            return;
        m_lastError = lastError;
    }
    // An empty text clears the error: listeners are told, but nothing is logged.
    if (!lastError.isEmpty())
        qCCritical(lcCash) << objectName() << lastError;
    emit lastErrorChanged(lastError);
}
