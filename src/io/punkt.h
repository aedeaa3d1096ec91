#pragma once

#include "core/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// A passage point: announces passages, entries and exits when they are invoked on it.
class Punkt : public QObject
{
    Q_OBJECT

public:
    Punkt();

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

signals:
    // The shorter forms pass one passage, nobody in particular, now.
    void prolaz(long koliko = 1, long ko = 0, QDateTime kada = Clock::now());
    void ulaz(long koliko);
    void izlaz(long koliko);

private:
    int m_id = -1;
    QString m_name = QStringLiteral("-");
};
