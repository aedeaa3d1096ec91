#pragma once

#include "database/sqlquery.h"

#include <QChar>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

// The prepared statements of a thread's record writes while a RecordSaveScope is open: one per kind of statement,
// table and column list, on the connection the outermost scope took. Outside a scope every write prepares its own.
class SaveStatements
{
public:
    // A scope opens on the calling thread; the outermost takes the thread's connection.
    static void enter();
    // A scope ends; the outermost drops the statements and the connection.
    static void leave();
    static bool inScope();
    // The connection of the writes: inside a scope the one it took, without asking the manager per row.
    static QSqlDatabase connection();

    // The statement for the kind, table and column list, text() prepared on db when there is none yet. A statement
    // that does not prepare fails at its execution and is logged there; it is not kept.
    template<typename Text>
    static std::shared_ptr<SqlQuery> prepared(const QSqlDatabase &db, QChar kind, const QString &table,
                                              const QStringList &names, const Text &text)
    {
        QString key;
        if (const std::shared_ptr<SqlQuery> kept = find(kind, table, names, &key))
            return kept;
        auto query = std::make_shared<SqlQuery>(db);
        if (query->prepare(text()))
            keep(key, kind, table, names, query);
        return query;
    }

private:
    // The scope's statement for the three, or null with *key set to the name it would be kept by.
    static std::shared_ptr<SqlQuery> find(QChar kind, const QString &table, const QStringList &names, QString *key);
    // Keeps a prepared statement inside a scope; outside one nothing.
    static void keep(const QString &key, QChar kind, const QString &table, const QStringList &names,
                     const std::shared_ptr<SqlQuery> &query);
};
