/*
 * Keeps the counters consistent and turns their changes into signals. Occupying, vacating,
 * reserving and confirming all end in one of the setters, which return silently on an unchanged
 * value, otherwise store the new one and announce it. Reservations and confirmations that do not
 * fit return false, while occupy() and vacate() apply their count unchecked, so canOccupy() and
 * canVacate() are to be asked first. A capacity of 0 means no upper bound.
 */
#include "stock.h"
#include "io/iolog.h"

#include <QDebug>

Stock::Stock(QObject *parent)
    : QObject(parent)
{
}

void Stock::setCapacity(int capacity)
{
    if (capacity < 0) {
        qCCritical(lcIo) << objectName() << " Kapacitet ne moze biti negativan broj" << capacity;
        return;
    }
    if (capacity == m_capacity)
        return;
    m_capacity = capacity;
    emit capacityChanged(capacity);
}

void Stock::setOccupied(int occupied)
{
    const int old = m_occupied;
    if (occupied == old)
        return;
    // endFull() looks at the occupied places only, full() at the reserved ones too.
    if (old <= 0 && occupied != 0)
        emit endEmpty();
    else if (old > 0 && old == m_capacity && occupied < old)
        emit endFull();
    // endEmpty() and endFull() go out before this line, so a directly connected slot still reads
    // the old count.
    m_occupied = occupied;
    emit occupiedChanged(occupied);
    emit engagedChanged(engaged());
    if (m_capacity != 0)
        emit vacantChanged(vacant());
    emit availableSpaceChanged(availableSpace());
    emit availableItemChanged(availableItem());
    announceEdges();
}

void Stock::setReservedSpace(int reservedSpace)
{
    if (reservedSpace == m_reservedSpace)
        return;
    m_reservedSpace = reservedSpace;
    emit reservedSpaceChanged(reservedSpace);
    emit engagedChanged(engaged());
    emit availableSpaceChanged(availableSpace());
    announceEdges();
}

void Stock::setReservedItem(int reservedItem)
{
    if (reservedItem == m_reservedItem)
        return;
    m_reservedItem = reservedItem;
    emit reservedItemChanged(reservedItem);
}

void Stock::announceEdges()
{
    // With capacity 0 there is no edge to reach, so full() stays silent.
    if (m_capacity != 0 && availableSpace() == 0)
        emit full();
    if (availableSpace() == m_capacity)
        emit empty();
}

bool Stock::confirmReservedSpace(int count)
{
    if (m_reservedSpace < count) {
        qCWarning(lcIo) << objectName() << "rezervisano " << m_reservedSpace << "ne moze se potvrditi" << count;
        return false;
    }
    // The reservation is released before the place is taken: capacity 5, occupied 4 and reserved 1
    // pass through 1 available place to 0, where full() is emitted.
    reserveSpace(-count);
    occupy(count);
    return true;
}

bool Stock::confirmReservedItem(int count)
{
    if (m_reservedItem < count) {
        qCWarning(lcIo) << objectName() << "rezervisan " << m_reservedItem << "ne moze se potvrditi" << count;
        return false;
    }
    reserveItem(-count);
    vacate(count);
    return true;
}

bool Stock::canOccupy(int count) const
{
    return m_capacity == 0 || availableSpace() >= count;
}

bool Stock::canVacate(int count) const
{
    return availableItem() >= count;
}

void Stock::occupy(int count)
{
    setOccupied(m_occupied + count);
}

void Stock::vacate(int count)
{
    setOccupied(m_occupied - count);
}

bool Stock::reserveSpace(int count)
{
    if (count == 0)
        return true;
    // A positive count needs that much available space unless the capacity is 0; a negative one
    // cancels, so -2 with 1 reserved is refused.
    if (count > 0) {
        if (availableSpace() < count && m_capacity != 0) {
            qCWarning(lcIo) << objectName() << "slobodno " << availableSpace() << "ne moze se rezervisati" << count;
            return false;
        }
    } else if (m_reservedSpace < -count) {
        qCWarning(lcIo) << objectName() << "rezervisano " << m_reservedSpace << "ne moze se otkazati" << count;
        return false;
    }
    setReservedSpace(m_reservedSpace + count);
    return true;
}

bool Stock::reserveItem(int count)
{
    // Items already reserved count against the occupied ones: 3 occupied and 2 reserved allow 1
    // more, but not 2, since 3 < 2 + 2.
    if (m_occupied < m_reservedItem + count)
        return false;
    setReservedItem(m_reservedItem + count);
    return true;
}

bool Stock::isFull() const
{
    return m_capacity != 0 && availableSpace() <= 0;
}

bool Stock::isEmpty() const
{
    return engaged() == 0;
}

bool Stock::cancelReservedItem(int count)
{
    if (m_reservedItem < count) {
        qCWarning(lcIo) << objectName() << "rezervisan " << m_reservedItem << "ne moze se otkazati" << count;
        return false;
    }
    setReservedItem(m_reservedItem - count);
    return true;
}
