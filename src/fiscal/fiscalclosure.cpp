/*
 * Reads the columns of a fiscal day as typed values, turning NULL into an invalid time or zero,
 * and builds the label of the day from them.
 */
#include "fiscalclosure.h"

FiscalClosure::FiscalClosure()
    : Record(QStringLiteral("fiscal_closure"))
{
}

FiscalClosure::~FiscalClosure() = default;

QDateTime FiscalClosure::closedAt() const
{
    const QVariant stored = value(QStringLiteral("closed_at"));
    return stored.isNull() ? QDateTime() : stored.toDateTime();
}

QDateTime FiscalClosure::startedAt() const
{
    const QVariant stored = value(QStringLiteral("started_at"));
    return stored.isNull() ? QDateTime() : stored.toDateTime();
}

double FiscalClosure::amount() const
{
    const QVariant stored = value(QStringLiteral("total"));
    return stored.isNull() ? 0.0 : stored.toDouble();
}

int FiscalClosure::closure() const
{
    const QVariant stored = value(QStringLiteral("closure"));
    return stored.isNull() ? 0 : stored.toInt();
}

QString FiscalClosure::name() const
{
    // QString::number ignores the locale, so 12.5 reads "12.50" with a point on any system.
    return QStringLiteral("broj: ") + QString::number(closure()) + QStringLiteral(",  iznos: ")
        + QString::number(amount(), 'f', 2);
}
