#pragma once

#include "database/baza.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSqlDatabase>

// The application object of a fuzz target and an empty SQLite database in memory as its default connection,
// for the devices that book to the database. Called once, from the target's own set-up.
inline QSqlDatabase startInMemory(const char *program)
{
    static int argc = 1;
    static QByteArray name(program);
    static char *argv[] = { name.data(), nullptr };
    new QCoreApplication(argc, argv);
    Baza::dbType = QStringLiteral("QSQLITE");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    return db;
}
