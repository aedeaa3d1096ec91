#include "decimalplaces.h"

#include "database/sqlquery.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>

#include <cmath>

QMap<QString, int> DecimalPlaces::of(const QSqlDatabase &db, const QString &table, const QSqlRecord &columns)
{
    QMap<QString, int> places;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // SQLite keeps the declared type only as text.
        static const QRegularExpression fixed(
            QStringLiteral("^\\s*(DECIMAL|NUMERIC)\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
        SqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA table_info(%1)")
                            .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName))))
            return places;
        while (query.next()) {
            const QRegularExpressionMatch match = fixed.match(query.value(2).toString());
            if (match.hasMatch())
                places.insert(query.value(1).toString(), match.captured(2).toInt());
        }
    } else if (db.driverName() == QLatin1String("QMYSQL")) {
        // The client library's DECIMAL and NEWDECIMAL, with their places as the field's precision.
        for (int i = 0; i < columns.count(); ++i) {
            const QSqlField field = columns.field(i);
            if ((field.typeID() == 0 || field.typeID() == 246) && field.precision() >= 0 && field.precision() < 16)
                places.insert(field.name(), field.precision());
        }
    }
    return places;
}

double DecimalPlaces::rounded(double value, int places)
{
    // A whole number has no places to round.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15 || std::trunc(value) == value)
        return value;
    double scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    // The nearest double of a whole number of units reads back with no more places: nothing to round, and no
    // text to make. The units and the power of ten are exact, so their quotient is that nearest double.
    const double scaled = value * scale;
    if (places >= 0 && places <= 15 && std::fabs(scaled) < 9007199254740992.0) {
        const double units = std::round(scaled);
        if (units / scale == value)
            return value;
    }
    const QString text = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || text.size() - point - 1 <= places)
        return value;
    qint64 units = text.left(point).toLongLong();
    for (int i = 1; i <= places; ++i)
        units = units * 10 + (text.at(point + i).unicode() - '0');
    if (text.at(point + places + 1) >= QLatin1Char('5'))
        ++units;
    const double rounded = double(units) / scale;
    return value < 0 ? -rounded : rounded;
}

QVariant DecimalPlaces::bound(const QMap<QString, int> &places, const QString &name, const QVariant &value)
{
    // Only fractions are rounded: other values need no look-up.
    const int type = value.userType();
    if (places.isEmpty() || (type != QMetaType::Double && type != QMetaType::Float))
        return value;
    const auto found = places.constFind(name);
    return found == places.constEnd() ? value : roundedValue(value, found.value());
}

QVariant DecimalPlaces::roundedValue(const QVariant &value, int places)
{
    const int type = value.userType();
    if (value.isNull() || (type != QMetaType::Double && type != QMetaType::Float))
        return value;
    const double number = value.toDouble();
    const double result = rounded(number, places);
    return result == number ? value : QVariant(result);
}
