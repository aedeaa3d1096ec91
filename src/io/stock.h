/*
 * Stores four counters and derives the other figures from them on demand, so no derived value can
 * go stale. With capacity 10, occupied 4, reservedSpace 3 and reservedItem 1, availableSpace() is
 * 3, engaged() 7, vacant() 6 and availableItem() 3. Getters and actions are slots, so they can
 * also be called by name through the meta-object system.
 */
#pragma once

#include <QObject>

// Counts places and the items in them, with reservations both ways, and announces when it fills and empties.
class Stock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY capacityChanged)
    Q_PROPERTY(int occupied READ occupied WRITE setOccupied NOTIFY occupiedChanged)
    Q_PROPERTY(int reservedSpace READ reservedSpace WRITE setReservedSpace NOTIFY reservedSpaceChanged)
    Q_PROPERTY(int reservedItem READ reservedItem WRITE setReservedItem NOTIFY reservedItemChanged)
    Q_PROPERTY(int vacant READ vacant NOTIFY vacantChanged)
    Q_PROPERTY(int availableSpace READ availableSpace NOTIFY availableSpaceChanged)
    Q_PROPERTY(int availableItem READ availableItem NOTIFY availableItemChanged)
    Q_PROPERTY(int engaged READ engaged NOTIFY engagedChanged)

public:
    Q_INVOKABLE explicit Stock(QObject *parent = nullptr);

signals:
    void capacityChanged(int capacity);
    void occupiedChanged(int occupied);
    void vacantChanged(int vacant);
    void engagedChanged(int engaged);
    void reservedSpaceChanged(int reservedSpace);
    void availableSpaceChanged(int availableSpace);
    void availableItemChanged(int availableItem);
    void reservedItemChanged(int reservedItem);
    void empty();
    void full();
    void endFull();
    void endEmpty();

public slots:
    int capacity() const { return m_capacity; }
    int occupied() const { return m_occupied; }
    // Reserved places still count as vacant here; availableSpace() takes them off too.
    int vacant() const { return m_capacity - m_occupied; }
    int reservedSpace() const { return m_reservedSpace; }
    int availableSpace() const { return m_capacity - m_occupied - m_reservedSpace; }
    // Works out to occupied plus reserved places, as the capacity cancels out, so it holds with
    // capacity 0 too.
    int engaged() const { return m_capacity - availableSpace(); }
    int reservedItem() const { return m_reservedItem; }
    int availableItem() const { return m_occupied - m_reservedItem; }

    void setCapacity(int capacity);
    void setOccupied(int occupied);
    void setReservedSpace(int reservedSpace);
    void setReservedItem(int reservedItem);

    bool confirmReservedSpace(int count);
    // The forms without a count act on one place or item, so a signal without arguments can be
    // connected to them.
    bool confirmReservedSpace() { return confirmReservedSpace(1); }
    bool confirmReservedItem(int count);
    bool confirmReservedItem() { return confirmReservedItem(1); }
    bool canOccupy(int count) const;
    bool canOccupy() const { return canOccupy(1); }
    bool canVacate(int count) const;
    bool canVacate() const { return canVacate(1); }
    void occupy(int count);
    void occupy() { occupy(1); }
    void vacate(int count);
    void vacate() { vacate(1); }
    // A negative count gives reserved places back.
    bool reserveSpace(int count);
    bool reserveSpace() { return reserveSpace(1); }
    bool reserveItem(int count);
    bool reserveItem() { return reserveItem(1); }
    bool isFull() const;
    bool isEmpty() const;
    bool cancelReservedItem(int count);

private:
    // full() and empty() after a change that leaves the counter exactly on an edge.
    void announceEdges();

    // 0 stands for no upper bound: canOccupy() then accepts any count.
    int m_capacity = 0;
    int m_occupied = 0;
    int m_reservedSpace = 0;
    // These items still count as occupied until confirmReservedItem() vacates them.
    int m_reservedItem = 0;
};
