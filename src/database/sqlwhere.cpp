/*
 * Builds conditions from leaves, each a column, an operation and a value, joined into groups by &&
 * and ||. sql() and bindValues() walk the same tree in the same order, so a change to the marks
 * one writes needs the same change in the values the other binds. A default-constructed condition
 * stands for all rows and its negation for none; && and || resolve these two at once instead of
 * storing them in a group.
 */
#include "sqlwhere.h"
#include "database/databaselog.h"

#include "database/sqlquery.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QStringList>

namespace {

// False for every row on every supported driver.
const QString noRow = QStringLiteral("1 = 0");

bool isLeaf(SqlWhere::Operation operation)
{
    // Relies on the enum's order: a new leaf operation must lie between Equal and IsNull, with
    // Group outside.
    return operation >= SqlWhere::Equal && operation <= SqlWhere::IsNull;
}

} // namespace

SqlWhere::SqlWhere() = default;

SqlWhere::SqlWhere(const QString &field, Operation operation, const QVariant &value)
    : field(field)
    , operation(operation)
    , value(value)
{
}

bool SqlWhere::isFieldName(const QString &name)
{
    // One or two parts of up to 64 characters each: "item.name" passes, "a.b.c" and "1a" do not.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}(\\.[A-Za-z_][A-Za-z0-9_]{0,63})?$"));
    return plain.match(name).hasMatch();
}

bool SqlWhere::isAll() const
{
    return junction == 0 && operation == Group && !negated;
}

bool SqlWhere::isNone() const
{
    return junction == 0 && operation == Group && negated;
}

// A column name is written into the text as it is, so anything but a plain name stands for no row.
bool SqlWhere::refusedField() const
{
    if (!isLeaf(operation) || isFieldName(field))
        return false;
    qCCritical(lcDatabase) << "SqlWhere"
                           << "Ime kolone nije dozvoljeno" << field;
    return true;
}

QString SqlWhere::sql(const QSqlDatabase &db) const
{
    if (refusedField())
        return noRow;
    switch (operation) {
    case Group: {
        // Empty text means no condition at all, so a caller must then leave out the word WHERE.
        if (junction == 0)
            return negated ? noRow : QString();
        QStringList parts;
        for (const SqlWhere &child : children) {
            const QString text = child.sql(db);
            // A child group gets parentheses because AND binds tighter than OR: a && (b || c) on
            // Equal leaves gives "a = ? AND (b = ? OR c = ?)".
            parts.append(child.children.isEmpty() ? text : QStringLiteral("(%1)").arg(text));
        }
        const QString joined = parts.join(junction == 1 ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        return negated ? QStringLiteral("NOT (%1)").arg(joined) : joined;
    }
    case Equal:
        return field + QStringLiteral(" = ?");
    case NotEqual:
        return field + QStringLiteral(" != ?");
    case Greater:
        return field + QStringLiteral(" > ?");
    case Less:
        return field + QStringLiteral(" < ?");
    case GreaterOrEqual:
        return field + QStringLiteral(" >= ?");
    case LessOrEqual:
        return field + QStringLiteral(" <= ?");
    case BeginsWith:
    case EndsWith:
    case Contains: {
        const QString word = negated ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE");
        const QString driver = db.driverName();
        // Only SQLite needs the escape character named; MySQL takes the backslash by default.
        if (driver == QLatin1String("QSQLITE") || driver == QLatin1String("QSQLITE2"))
            return field + QLatin1Char(' ') + word + QStringLiteral(" ? ESCAPE '\\'");
        return field + QLatin1Char(' ') + word + QStringLiteral(" ?");
    }
    case In: {
        QStringList marks;
        // One mark per element, as bindValues() adds one value per element: three elements give
        // "IN (?, ?, ?)".
        const int count = value.toList().size();
        for (int i = 0; i < count; ++i)
            marks.append(QStringLiteral("?"));
        return field + (negated ? QStringLiteral(" NOT IN ") : QStringLiteral(" IN ")) + QLatin1Char('(')
            + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    case IsNull:
        // The value picks the form, true for IS NULL and false for IS NOT NULL; there is no mark,
        // so bindValues() adds nothing.
        return field + (value.toBool() ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
    }
    return QString();
}

void SqlWhere::bindValues(SqlQuery &query) const
{
    // sql() wrote a text without a mark for this leaf; a value bound here would shift all later
    // ones by a place. The refusal is logged there, not again here.
    if (isLeaf(operation) && !isFieldName(field))
        return;
    switch (operation) {
    case Group:
        for (const SqlWhere &child : children)
            child.bindValues(query);
        return;
    case BeginsWith:
    case EndsWith:
    case Contains: {
        QString text = value.toString();
        // The value's own wildcards are escaped before the outer ones are added, or those would be
        // escaped as well. Contains with "5%_" binds "%5\%\_%"; BeginsWith adds only the last "%",
        // EndsWith only the first.
        text.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        text.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        if (operation != BeginsWith)
            text.prepend(QLatin1Char('%'));
        if (operation != EndsWith)
            text.append(QLatin1Char('%'));
        query.addBindValue(text, QSql::In);
        return;
    }
    case In:
        for (const QVariant &element : value.toList())
            query.addBindValue(element, QSql::In);
        return;
    case IsNull:
        return;
    default:
        query.addBindValue(value, QSql::In);
    }
}

SqlWhere SqlWhere::operator!() const
{
    SqlWhere result(*this);
    result.negated = !negated;
    if (!children.isEmpty())
        return result;
    switch (operation) {
    case Equal:
    case NotEqual:
    case Greater:
    case Less:
    case GreaterOrEqual:
    case LessOrEqual: {
        // Indexed by the operation's number, so it must follow the enum: Greater (3) gives
        // LessOrEqual, and !(a > 5) becomes a <= 5. The operator now carries the negation, so the
        // flag goes back to what it was. Rows where the column is NULL match neither form.
        static const Operation inverse[] = { Group, NotEqual, Equal, LessOrEqual, GreaterOrEqual, Less, Greater };
        result.operation = inverse[operation];
        result.negated = negated;
        break;
    }
    case IsNull:
        result.value = !value.toBool();
        result.negated = negated;
        break;
    // LIKE, IN and the empty group keep the flipped flag, which sql() writes as NOT LIKE, NOT IN
    // or the text for no row.
    default:
        break;
    }
    return result;
}

SqlWhere SqlWhere::group(int junction, const SqlWhere &first, const SqlWhere &second)
{
    // Junction 1 is AND, 2 is OR. Groups are nested, not merged: a && b && c is a group of a group
    // and c.
    SqlWhere result;
    result.junction = junction;
    result.children << first << second;
    return result;
}

SqlWhere SqlWhere::operator&&(const SqlWhere &other) const
{
    // All rows AND x is x, and no row AND x is no row. A caller can thus start from SqlWhere() and
    // add conditions in a loop.
    if (isAll() || other.isNone())
        return other;
    if (isNone() || other.isAll())
        return *this;
    return group(1, *this, other);
}

SqlWhere SqlWhere::operator||(const SqlWhere &other) const
{
    // The mirror of &&: all rows OR x is all rows, and no row OR x is x.
    if (isAll() || other.isNone())
        return *this;
    if (isNone() || other.isAll())
        return other;
    return group(2, *this, other);
}
