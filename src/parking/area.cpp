/*
 * Keeps a count of taken places against a capacity and separately decides whether a subject may
 * enter. Changes of the count run through setOccupied, which sends the signals for them. The
 * access requests answer with accepted or rejected and leave the count alone, so the places must
 * be counted by calls to increment and decrement.
 */
#include "area.h"
#include "parking/cardowner.h"
#include "parking/parkinglog.h"

#include "database/sqlquery.h"

#include <QSqlError>
#include <QVariant>

namespace {

// The area whose 'zona' right subject access tests and books.
constexpr int areaOne = 1;

} // namespace

Area::Area(QObject *parent)
    : QObject(parent)
{
}

void Area::setCapacity(int capacity)
{
    if (capacity == m_capacity)
        return;
    m_capacity = capacity;
    // The new capacity is already stored, so setOccupied accepts the lowered count. Going from 10
    // to 6 with 8 taken emits occupiedChanged(6), availableChanged(0) and full(true), then
    // capacityChanged(6).
    if (m_occupied > capacity)
        setOccupied(capacity);
    emit capacityChanged(capacity);
}

void Area::setOccupied(int occupied)
{
    // A count above the capacity is dropped without a signal.
    if (occupied > m_capacity)
        return;
    if (occupied != m_occupied) {
        m_occupied = occupied;
        emit occupiedChanged(occupied);
        emit availableChanged(m_capacity - occupied);
    }
    // Sent even when the count did not change, so receivers must cope with repeats. With capacity
    // 0 and nothing taken it reports full.
    emit full(m_occupied == m_capacity);
}

void Area::setAvailable(int available)
{
    // More free places than the capacity would mean a negative count. With capacity 10, setting 3
    // available gives 7 occupied.
    if (available > m_capacity)
        return;
    setOccupied(m_capacity - available);
}

void Area::increment()
{
    if (m_occupied < m_capacity) {
        setOccupied(m_occupied + 1);
        return;
    }
    qCWarning(lcParking) << objectName() << "sve je vec zauzeto";
}

void Area::decrement()
{
    if (m_occupied > 0) {
        setOccupied(m_occupied - 1);
        return;
    }
    qCWarning(lcParking) << objectName() << "sve je vec slobodno";
}

void Area::accessRequest()
{
    // A plain answer that reserves nothing: two requests in a row can both be accepted for the
    // last place.
    const bool free = getAvailable() >= 1;
    if (sender())
        qCDebug(lcParking) << objectName() << " : slobodno " << free << " (za " << sender()->objectName() << ")";
    else
        qCDebug(lcParking) << objectName() << " : slobodno " << free;
    if (free)
        emit accepted();
    else
        emit rejected();
}

void Area::cardAccessRequest(QString card)
{
    const std::optional<QSqlRecord> owner = cardOwner(*this, card);
    // A card without an owner ends here; otherwise userAccessRequest gives the answer.
    if (!owner) {
        emit rejected();
        return;
    }
    userAccessRequest(*owner);
}

void Area::userAccessRequest(QSqlRecord user)
{
    const QVariant userId = user.value(QStringLiteral("id"));
    SqlQuery query;
    query.prepare(QStringLiteral("SELECT s.* FROM `subject` s LEFT JOIN `subject_property` p ON s.id = p.subject_id "
                                 "WHERE p.name = 'zona' AND p.value = :pValue AND p.subject_id = :pId"));
    // Bound as text, since the number is compared with a property value given as a string.
    query.bindValue(QStringLiteral(":pValue"), QString::number(areaOne));
    query.bindValue(QStringLiteral(":pId"), userId);
    if (!query.exec()) {
        qCCritical(lcParking) << objectName() << " greška pretrage korisnika " << query.lastError().text();
        emit rejected();
        return;
    }
    if (!query.next()) {
        qCCritical(lcParking) << objectName() << "Korisnik nema pravo pristupa";
        emit rejected();
        return;
    }
    qCWarning(lcParking) << objectName() << "Korisniku dozvoljen pristup //TODO napravi zapis";
    // The answer goes out before the entry is booked, so a failed insert is logged but does not
    // withdraw the admission.
    emit accepted();
    SqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO document (issue_date, receipt_date, customer_id, supplier_id, "
                                  "status)values(NOW(), NOW(), :pC, :pS, 'ok')"));
    // The subject is booked as the customer and the area number as the supplier.
    insert.bindValue(QStringLiteral(":pC"), userId);
    insert.bindValue(QStringLiteral(":pS"), areaOne);
    if (!insert.exec())
        qCCritical(lcParking) << objectName() << " greška registrovanja ulaza " << insert.lastError().text();
}
