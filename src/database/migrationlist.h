#pragma once

#include <QList>
#include <QString>

// The schema changes built into the program, oldest first. Scripts are in MySQL's dialect and run unchanged on
// every driver; on SQLite the schema script already has the tables and columns they make.
class MigrationList
{
public:
    struct Entry
    {
        QString version;
        // ";" cuts the script into statements; empty runs it as one text.
        QString delimiter;
        QString sql;
    };

    static const QList<Entry> &entries();
    // The newest built-in version: a database at it needs nothing.
    static QString lastVersion();

    // Versions whose entries run steps of the program's own before their script.
    static const char *const reportsVersion;
    static const char *const objectConfigVersion;

    // The script of the configuration move without dropping object.config, for when some rows did not move.
    static QString objectConfigScriptKeepingConfig();
    // A script as a file database runs it: SQLite cannot add a constraint to a table it has, so those statements
    // are left out (the file's schema declares what it keeps).
    static QString withoutAddedConstraints(const QString &sql);
};
