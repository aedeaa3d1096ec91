#pragma once

#include <QObject>
#include <QSqlRecord>
#include <QString>

// A counted area (a car park, a zone): capacity and occupancy with their changes and the full state, and the
// admission of subjects of area 1 by card or by subject row, each admitted entry booked as a document.
class Area : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int capacity READ getCapacity WRITE setCapacity NOTIFY capacityChanged)
    Q_PROPERTY(int occupied READ getOccupied WRITE setOccupied NOTIFY occupiedChanged)
    Q_PROPERTY(int available READ getAvailable WRITE setAvailable NOTIFY availableChanged)

public:
    Q_INVOKABLE explicit Area(QObject *parent = nullptr);

signals:
    void capacityChanged(int capacity);
    void occupiedChanged(int occupied);
    void availableChanged(int available);
    void full(bool full);
    void accepted();
    void rejected();

public slots:
    void cardAccessRequest(QString card);
    void userAccessRequest(QSqlRecord user);
    void accessRequest();
    int getCapacity() const { return m_capacity; }
    int getOccupied() const { return m_occupied; }
    int getAvailable() const { return m_capacity - m_occupied; }
    void setCapacity(int capacity);
    void setOccupied(int occupied);
    void setAvailable(int available);
    void increment();
    void decrement();

private:
    int m_capacity = 0;
    int m_occupied = 0;
};
