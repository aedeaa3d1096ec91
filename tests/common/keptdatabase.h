#pragma once

#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

// The databases of a test class, one for each driver, made and filled once and put back as they were filled
// before every test that takes one again: the SQLite file is copied back; on the MariaDB server the tables a test
// changed are emptied and filled again from a copy of their rows. A database whose tables, columns, indexes or
// triggers a test changed is made anew.
class KeptDatabases
{
public:
    KeptDatabases() = default;
    KeptDatabases(const KeptDatabases &) = delete;
    KeptDatabases &operator=(const KeptDatabases &) = delete;
    ~KeptDatabases() { clear(); }

    // The manager's default connection open on the driver's database of that kind (one for each store a class
    // fills its databases with), as store left it the first time; null when it did not open or store failed.
    TestDatabase *take(const QString &driver, const std::function<bool()> &store, const QString &kind = QString())
    {
        TestDatabase::closeAll();
        const QString key = driver + QLatin1Char(' ') + kind;
        auto found = m_kept.find(key);
        if (found != m_kept.end()) {
            if (restore(found->second))
                return found->second.database.get();
            drop(found->second);
            m_kept.erase(found);
        }
        Kept kept;
        kept.database = std::make_unique<TestDatabase>(driver);
        kept.host = Baza::dbHost;
        kept.password = Baza::dbPassword();
        if (!kept.database->open() || !store() || !keep(kept)) {
            drop(kept);
            return nullptr;
        }
        TestDatabase *database = kept.database.get();
        m_kept.emplace(key, std::move(kept));
        return database;
    }

    // Closes the test's connections; until the next take() the manager points at no database, as after a
    // database of the test's own went.
    void release()
    {
        TestDatabase::closeAll();
        Baza::dbName = QDir(m_nowhere.path()).filePath(QStringLiteral("gone/kasa.db"));
    }

    // Drops every database kept.
    void clear()
    {
        TestDatabase::closeAll();
        for (auto &kept : m_kept)
            drop(kept.second);
        m_kept.clear();
    }

private:
    struct Table
    {
        QString kind;
        QString nextId;
        QString checksum;
        bool operator==(const Table &other) const
        {
            return kind == other.kind && nextId == other.nextId && checksum == other.checksum;
        }
        bool operator!=(const Table &other) const { return !(*this == other); }
    };
    struct Kept
    {
        std::unique_ptr<TestDatabase> database;
        QString host;
        QString password;
        // The SQLite file's copy, or the server database that holds the rows of the tables that had some.
        QString copy;
        QStringList filled;
        QMap<QString, Table> tables;
        QString schema;
    };

    static bool sqlite(const Kept &kept) { return kept.database->driver() == QLatin1String("QSQLITE"); }

    static bool reconnect()
    {
        ScriptedPrompt prompt;
        return Baza::instance()->dbConnect();
    }

    static QStringList rows(const QString &statement)
    {
        QSqlQuery query(TestDatabase::rootConnection());
        QStringList rows;
        if (!query.exec(statement)) {
            qWarning() << statement << query.lastError().text();
            return { QStringLiteral("failed: ") + statement };
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows;
    }

    static QString where(const QString &column, const QString &name)
    {
        return QStringLiteral(" WHERE %1 = '%2' ORDER BY 1, 2, 3").arg(column, name);
    }

    // Each table's kind, next id and the checksum of its rows.
    static bool tables(const QString &name, QMap<QString, Table> *tables)
    {
        const QStringList list
            = rows(QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE, AUTO_INCREMENT FROM information_schema.TABLES")
                   + where(QStringLiteral("TABLE_SCHEMA"), name));
        QStringList names;
        tables->clear();
        for (const QString &row : list) {
            const QStringList values = row.split(QLatin1Char('|'));
            if (values.size() != 3)
                return false;
            names.append(QStringLiteral("`%1`.`%2`").arg(name, values.at(0)));
            Table &table = (*tables)[QStringLiteral("`%1`").arg(values.at(0))];
            table.kind = values.at(1);
            table.nextId = values.at(2);
        }
        if (names.isEmpty())
            return false;
        for (const QString &row : rows(QStringLiteral("CHECKSUM TABLE ") + names.join(QLatin1Char(',')))) {
            const QStringList values = row.split(QLatin1Char('|'));
            const QString table = QStringLiteral("`%1`").arg(values.first().section(QLatin1Char('.'), 1));
            if (values.size() != 2 || !tables->contains(table))
                return false;
            (*tables)[table].checksum = values.at(1);
        }
        return true;
    }

    // The definition of the columns, indexes and triggers.
    static QString schema(const QString &name)
    {
        return (rows(QStringLiteral("SELECT TABLE_NAME, ORDINAL_POSITION, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
                                    "COLUMN_DEFAULT, EXTRA FROM information_schema.COLUMNS")
                     + where(QStringLiteral("TABLE_SCHEMA"), name))
                + rows(QStringLiteral("SELECT TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, NON_UNIQUE FROM "
                                      "information_schema.STATISTICS")
                       + where(QStringLiteral("TABLE_SCHEMA"), name))
                + rows(QStringLiteral("SELECT EVENT_OBJECT_TABLE, TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, "
                                      "ACTION_STATEMENT FROM information_schema.TRIGGERS")
                       + where(QStringLiteral("TRIGGER_SCHEMA"), name)))
            .join(QLatin1Char('\n'));
    }

    // Copies an SQLite file that no connection has open, with its write-ahead log if it has one.
    static bool copy(const QString &from, const QString &to)
    {
        for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
            if (QFile::exists(to + suffix) && !QFile::remove(to + suffix))
                return false;
        }
        for (const QString &suffix : { QString(), QStringLiteral("-wal") }) {
            if (QFile::exists(from + suffix) && !QFile::copy(from + suffix, to + suffix))
                return false;
        }
        return true;
    }

    static bool rootExec(const QStringList &statements)
    {
        for (const QString &statement : statements) {
            if (!TestDatabase::rootExec(statement))
                return false;
        }
        return true;
    }

    // Notes what the database holds now, to put it back later.
    bool keep(Kept &kept)
    {
        const QString name = kept.database->name();
        if (sqlite(kept)) {
            TestDatabase::closeAll();
            kept.copy = QDir(kept.database->folder()).filePath(QStringLiteral("kept.db"));
            return copy(name, kept.copy) && reconnect();
        }
        kept.schema = schema(name);
        if (!tables(name, &kept.tables) || kept.schema.contains(QLatin1String("failed: ")))
            return false;
        kept.copy = name + QStringLiteral("_kept");
        QStringList statements { QStringLiteral("CREATE DATABASE `%1`").arg(kept.copy) };
        for (auto it = kept.tables.cbegin(); it != kept.tables.cend(); ++it) {
            if (it.value().kind != QLatin1String("BASE TABLE"))
                continue;
            if (TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(it.key())).toInt() == 0)
                continue;
            kept.filled.append(it.key());
            statements << QStringLiteral("CREATE TABLE `%1`.%2 LIKE `%3`.%2").arg(kept.copy, it.key(), name)
                       << QStringLiteral("INSERT INTO `%1`.%2 SELECT * FROM `%3`.%2").arg(kept.copy, it.key(), name);
        }
        return rootExec(statements);
    }

    bool restore(Kept &kept)
    {
        Baza::dbType = kept.database->driver();
        Baza::dbHost = kept.host;
        Baza::dbName = kept.database->name();
        Baza::dbUsername = kept.database->user();
        Baza::setDbPassword(kept.password);
        const QString name = kept.database->name();
        if (sqlite(kept)) {
            return copy(kept.copy, name) && reconnect();
        }
        QMap<QString, Table> now;
        if (!tables(name, &now) || now.keys() != kept.tables.keys() || schema(name) != kept.schema)
            return false;
        QStringList statements { QStringLiteral("SET FOREIGN_KEY_CHECKS = 0") };
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const Table &was = kept.tables[it.key()];
            if (it.value() == was)
                continue;
            if (it.value().checksum != was.checksum) {
                statements << QStringLiteral("DELETE FROM `%1`.%2").arg(name, it.key());
                if (kept.filled.contains(it.key()))
                    statements
                        << QStringLiteral("INSERT INTO `%1`.%2 SELECT * FROM `%3`.%2").arg(name, it.key(), kept.copy);
            }
            if (it.value().nextId != was.nextId)
                statements << QStringLiteral("ALTER TABLE `%1`.%2 AUTO_INCREMENT = %3").arg(name, it.key(), was.nextId);
        }
        const bool done = rootExec(statements);
        TestDatabase::rootExec(QStringLiteral("SET FOREIGN_KEY_CHECKS = 1"));
        return done && tables(name, &now) && now == kept.tables && reconnect();
    }

    static void drop(Kept &kept)
    {
        if (kept.database && !sqlite(kept) && !kept.copy.isEmpty())
            TestDatabase::rootExec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(kept.copy));
        // Its own destructor drops the database and its user.
        kept.database.reset();
    }

    std::map<QString, Kept> m_kept;
    QTemporaryDir m_nowhere;
};
