#pragma once

#include <QObject>
#include <QSqlRecord>

// A payment holder of the older pay desk: it holds one record; finding, calculating and completing do nothing.
class ParkingPayment : public QObject
{
    Q_OBJECT

public:
    explicit ParkingPayment(QObject *parent = nullptr);

    QSqlRecord record() const { return m_record; }
    void setRecord(const QSqlRecord &record) { m_record = record; }

public slots:
    void clear();
    void findRecord(int id);
    void calculate();
    void completeRecord();

private:
    QSqlRecord m_record;
};
