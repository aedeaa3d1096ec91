#pragma once

#include <QSqlDatabase>

// What an SQLite connection lacks of the server's SQL: NOW() in the program's local time, LOWER, UPPER and LIKE
// that fold the case of every letter, not only of ASCII ones, and MD5() as lowercase hexadecimal digits.
class SqliteFunctions
{
public:
    // Adds the functions to an open SQLite connection that does not have them yet; other connections are left alone.
    static void install(const QSqlDatabase &db);
};
