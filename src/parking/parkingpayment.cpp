/*
 * Clearing swaps in an empty record and then calls calculate, which has an empty body.
 */
#include "parkingpayment.h"

ParkingPayment::ParkingPayment(QObject *parent)
    : QObject(parent)
{
}

void ParkingPayment::clear()
{
    m_record = QSqlRecord();
    calculate();
}

void ParkingPayment::findRecord(int id)
{
    Q_UNUSED(id)
}

void ParkingPayment::calculate() { }

void ParkingPayment::completeRecord() { }
