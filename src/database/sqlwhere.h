#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class SqlQuery;

// The condition of a WHERE clause as a tree: SQL text with one "?" per value, and the values bound in that order.
class SqlWhere
{
public:
    enum Operation {
        Group = 0,
        Equal = 1,
        NotEqual = 2,
        Greater = 3,
        Less = 4,
        GreaterOrEqual = 5,
        LessOrEqual = 6,
        BeginsWith = 7,
        EndsWith = 8,
        Contains = 9,
        In = 10,
        IsNull = 11
    };

    SqlWhere();
    SqlWhere(const QString &field, Operation operation, const QVariant &value);

    // True for a name that may stand in the text as a column: an identifier, optionally after a table name and ".".
    static bool isFieldName(const QString &name);

    bool isAll() const;
    bool isNone() const;

    QString sql(const QSqlDatabase &db) const;
    void bindValues(SqlQuery &query) const;

    SqlWhere operator!() const;
    SqlWhere operator&&(const SqlWhere &other) const;
    SqlWhere operator||(const SqlWhere &other) const;

    QString field;
    Operation operation = Group;
    QVariant value;
    QList<SqlWhere> children;
    int junction = 0;
    bool negated = false;

private:
    static SqlWhere group(int junction, const SqlWhere &first, const SqlWhere &second);
    bool refusedField() const;
};
