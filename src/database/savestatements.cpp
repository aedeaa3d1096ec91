/*
 * Holds one connection and its prepared statements for the calling thread between enter() and the
 * matching leave(). prepared() calls find(), which tries the statement used last, then the hash,
 * and fills in the key; a newly prepared statement comes back through keep() under that key. The
 * state is thread_local, so no lock is taken.
 */
#include "savestatements.h"

#include "database/baza.h"

#include <QHash>

namespace {

struct Scope
{
    // Open scopes on this thread; inner ones share the connection and statements of the outermost.
    int depth = 0;
    QSqlDatabase db;
    QHash<QString, std::shared_ptr<SqlQuery>> queries;
    // The statement asked for last: a bulk save asks for the same one row after row.
    QChar lastKind;
    QString lastTable;
    QStringList lastNames;
    std::shared_ptr<SqlQuery> last;
};

thread_local Scope t_scope;

std::shared_ptr<SqlQuery> remembered(QChar kind, const QString &table, const QStringList &names,
                                     const std::shared_ptr<SqlQuery> &query)
{
    t_scope.lastKind = kind;
    t_scope.lastTable = table;
    t_scope.lastNames = names;
    t_scope.last = query;
    return query;
}

} // namespace

void SaveStatements::enter()
{
    if (t_scope.depth++ == 0)
        t_scope.db = Baza::instance()->threadConnection();
}

void SaveStatements::leave()
{
    // The statements are let go before the connection they were prepared on. lastKind may stay,
    // because find() looks at it only while last is set.
    if (--t_scope.depth == 0) {
        t_scope.last.reset();
        t_scope.lastTable.clear();
        t_scope.lastNames.clear();
        t_scope.queries.clear();
        t_scope.db = QSqlDatabase();
    }
}

bool SaveStatements::inScope()
{
    return t_scope.depth > 0;
}

QSqlDatabase SaveStatements::connection()
{
    if (t_scope.depth > 0)
        return t_scope.db;
    return Baza::instance()->threadConnection();
}

std::shared_ptr<SqlQuery> SaveStatements::find(QChar kind, const QString &table, const QStringList &names, QString *key)
{
    // The key stays empty here, which does no harm: keep() returns early outside a scope too.
    if (t_scope.depth == 0)
        return nullptr;
    if (t_scope.last && t_scope.lastKind == kind && t_scope.lastTable == table && t_scope.lastNames == names)
        return t_scope.last;
    key->reserve(table.size() + 16 * names.size() + 2);
    *key += kind;
    *key += table;
    // The separator keeps column lists apart: a, bc and ab, c would otherwise both end in abc and
    // share a statement.
    for (const QString &name : names) {
        *key += QLatin1Char('\x1f');
        *key += name;
    }
    const auto found = t_scope.queries.constFind(*key);
    if (found != t_scope.queries.constEnd())
        return remembered(kind, table, names, found.value());
    return nullptr;
}

void SaveStatements::keep(const QString &key, QChar kind, const QString &table, const QStringList &names,
                          const std::shared_ptr<SqlQuery> &query)
{
    if (t_scope.depth == 0)
        return;
    t_scope.queries.insert(key, query);
    remembered(kind, table, names, query);
}
