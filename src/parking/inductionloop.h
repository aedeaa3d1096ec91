#pragma once

#include <QObject>

// A vehicle loop's occupancy as last reported: announces a vehicle coming in or going out, on a change only.
class InductionLoop : public QObject
{
    Q_OBJECT

public:
    enum Occupancy { None, In, Out };

    explicit InductionLoop(const QString &name, QObject *parent = nullptr);

    Occupancy occupancy() const { return m_occupancy; }
    void report(bool occupied);

signals:
    void objectIn();
    void objectOut();

private:
    Occupancy m_occupancy = None;
};
