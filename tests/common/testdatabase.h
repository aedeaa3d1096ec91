#pragma once

#include "database/baza.h"
#include "scriptedprompt.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// A fresh kasa database for one test, opened by the manager's first run as its default connection: an SQLite
// file in a folder of its own, or a database and user of their own on the private MariaDB server of ./test.sh.
class TestDatabase
{
public:
    static bool mysqlEnabled() { return qEnvironmentVariableIsSet("KASA_TEST_MYSQL"); }
    // False for MySQL without the test server: the test then skips its row.
    static bool available(const QString &driver) { return driver != QLatin1String("QMYSQL") || mysqlEnabled(); }
    static const char *skipReason() { return "KASA_TEST_MYSQL is not set: no MariaDB test server"; }

    // A fresh, open database of the driver. Null when the driver's server is missing (the row is skipped) or the
    // database did not open (the row has failed); the test then returns. beforeOpen runs once the row is known
    // to run, before the database is made.
    static std::unique_ptr<TestDatabase> openFor(const QString &driver,
                                                 const std::function<void()> &beforeOpen = std::function<void()>())
    {
        if (!available(driver)) {
            QTest::qSkip(skipReason(), __FILE__, __LINE__);
            return nullptr;
        }
        if (beforeOpen)
            beforeOpen();
        auto database = std::make_unique<TestDatabase>(driver);
        if (!database->open()) {
            QTest::qFail("the test database did not open", __FILE__, __LINE__);
            return nullptr;
        }
        return database;
    }
    // The same for the driver in the current row's column "driver".
    static std::unique_ptr<TestDatabase> openForRow(const std::function<void()> &beforeOpen = std::function<void()>())
    {
        QFETCH(QString, driver);
        return openFor(driver, beforeOpen);
    }

    // Rows "sqlite" and "mysql" of a data-driven test, in a column "driver".
    static void driverRows()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("sqlite") << QStringLiteral("QSQLITE");
        QTest::newRow("mysql") << QStringLiteral("QMYSQL");
    }

    // Each driver with the prefix of its row names, for data tables that have more columns than the driver.
    static QList<QPair<QByteArray, QString>> drivers()
    {
        return { { QByteArrayLiteral("sqlite: "), QStringLiteral("QSQLITE") },
                 { QByteArrayLiteral("mysql: "), QStringLiteral("QMYSQL") } };
    }

    // A name no other test process uses at the same time.
    static QString uniqueName(const QString &prefix)
    {
        static QAtomicInteger<int> counter;
        return QStringLiteral("%1%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++counter);
    }

    // Root on the private server, beside the connections under test.
    static QSqlDatabase rootConnection()
    {
        const QString name = QStringLiteral("kasa-test-root");
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(QStringLiteral("localhost"));
        db.setUserName(QStringLiteral("root"));
        if (!db.open())
            qWarning() << "root connection failed" << db.lastError().text();
        return db;
    }

    static bool rootExec(const QString &statement)
    {
        QSqlQuery query(rootConnection());
        const bool done = query.exec(statement);
        if (!done)
            qWarning() << statement << query.lastError().text();
        return done;
    }

    // Runs a statement, on the thread's connection by default; a failure is logged with the database's text.
    static bool exec(const QString &statement, QSqlDatabase db = QSqlDatabase())
    {
        QSqlQuery query(db.isValid() ? db : Baza::instance()->threadConnection());
        const bool done = query.exec(statement);
        if (!done)
            qWarning() << statement << query.lastError().text();
        return done;
    }

    // The first column of the first row, invalid when the statement fails; on the thread's connection by default.
    static QVariant value(const QString &statement, QSqlDatabase db = QSqlDatabase())
    {
        QSqlQuery query(db.isValid() ? db : Baza::instance()->threadConnection());
        if (!query.exec(statement) || !query.next()) {
            qWarning() << statement << query.lastError().text();
            return QVariant();
        }
        return query.value(0);
    }

    // The first column of every row as text; the database's error text alone when the statement fails. On the
    // thread's connection.
    static QStringList column(const QString &statement)
    {
        QSqlQuery query(Baza::instance()->threadConnection());
        QStringList values;
        if (!query.exec(statement))
            return { query.lastError().text() };
        while (query.next())
            values.append(query.value(0).toString());
        return values;
    }

    // Closes and forgets every connection the manager made, so that the next test starts from none.
    static void closeAll()
    {
        for (const QString &name : QSqlDatabase::connectionNames()) {
            // A reader thread's connection is its own to close.
            if (name == QLatin1String("kasa-test-root") || name.startsWith(QLatin1String("kasa-prefetch-")))
                continue;
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    // Points the manager at a new database of the driver; nothing is opened yet.
    explicit TestDatabase(const QString &driver)
        : m_driver(driver)
    {
        closeAll();
        Baza::instance()->setObjectName(QStringLiteral("Database"));
        Baza::dbType = driver;
        Baza::dbHost = QStringLiteral("localhost");
        Baza::setDbPassword(QStringLiteral("Tajna-lozinka-7"));
        if (driver == QLatin1String("QMYSQL")) {
            Baza::dbName = uniqueName(QStringLiteral("kasa_t"));
            Baza::dbUsername = uniqueName(QStringLiteral("k"));
        } else {
            Baza::dbName = QDir(m_dir.path()).filePath(QStringLiteral("kasa.db"));
            Baza::dbUsername = QStringLiteral("morvant");
        }
        m_name = Baza::dbName;
        m_user = Baza::dbUsername;
    }

    ~TestDatabase()
    {
        closeAll();
        if (m_driver == QLatin1String("QMYSQL")) {
            rootExec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
            rootExec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(m_user));
        }
    }

    // The first run: root password (empty on the test server) and a scenario name that has no script.
    bool open()
    {
        ScriptedPrompt prompt;
        if (m_driver == QLatin1String("QMYSQL"))
            prompt.answer(QString());
        prompt.answer(QStringLiteral("none"));
        return Baza::instance()->dbConnect();
    }

    QString driver() const { return m_driver; }
    QString name() const { return m_name; }
    QString user() const { return m_user; }
    QString folder() const { return m_dir.path(); }

private:
    QString m_driver;
    QTemporaryDir m_dir;
    QString m_name;
    QString m_user;
};
