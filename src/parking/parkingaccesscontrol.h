#pragma once

#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QString>

#include "io/stock.h"

// The bookkeeper of one parking entry or exit: a ticket request becomes an open parking document whose ticket
// is printed before the barrier opens; a ticket number read at the exit is let out within its free or paid
// time. Subjects pass by card through their zone rights, booked as access documents. A place counter follows
// the cars inside.
class ParkingAccessControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int enterArea READ getEnterArea WRITE setEnterArea NOTIFY enterAreaChanged)
    Q_PROPERTY(int leaveArea READ getLeaveArea WRITE setLeaveArea NOTIFY leaveAreaChanged)
    Q_PROPERTY(QString lot READ getLot WRITE setLot NOTIFY lotChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(int parkTime READ parkTime WRITE setParkTime NOTIFY parkTimeChanged)

public:
    Q_INVOKABLE explicit ParkingAccessControl(QObject *parent = nullptr);
    ~ParkingAccessControl() override;

    bool busy() const { return m_busy; }
    int parkTime() const { return m_parkTime; }
    // The place counter found at lot; null when none is set.
    Stock *placeCounter() const { return m_placeCounter; }
    // The entry whose ticket is being printed; empty when none is.
    QSqlRecord pendingRecord() const { return m_pending; }

signals:
    void enterAreaChanged(int enterArea);
    void leaveAreaChanged(int leaveArea);
    void lotChanged(QString lot);
    void accessGranted();
    void accessDenied();
    void recordCreated(QSqlRecord record);
    void busyChanged(bool busy);
    void parkTimeChanged(int parkTime);

public slots:
    void setEnterArea(int enterArea);
    void setLeaveArea(int leaveArea);
    void setLot(QString lot);
    QString getLot() const { return m_lot; }
    int getLeaveArea() const { return m_leaveArea; }
    int getEnterArea() const { return m_enterArea; }
    void userAccessRequest(QSqlRecord user);
    void cardAccessRequest(QString card);
    void createRecord();
    void cancelRecord();
    void onTicketCompleted();
    void completeRecord(QSqlRecord record);
    void completeRecordId(int id);
    void setBusy(bool busy);
    void setParkTime(int parkTime);

private:
    // Gives back the place an entry took, when a place counter is set.
    void givePlaceBack();

    int m_parkTime = 600;
    bool m_busy = false;
    int m_enterArea = 0;
    int m_leaveArea = 0;
    QString m_lot;
    QPointer<Stock> m_placeCounter;
    QSqlRecord m_pending;
};
