/*
 * Checks the built-in list of schema changes as data, without running any SQL. The tests pin the
 * list's length, its order, the places of known versions and the delimiter of each entry. They
 * also check the two ways to derive a shorter script: dropping the statements that add
 * constraints, and taking the last script without its steps on the config column.
 */
#include "database/migrationlist.h"

#include <QRegularExpression>
#include <QTest>

// The built-in schema changes: their versions, order and delimiters.
class TestMigrationList : public QObject
{
    Q_OBJECT

private slots:
    void versionsAscendFromFirstToLast()
    {
        const QList<MigrationList::Entry> &entries = MigrationList::entries();
        QCOMPARE(entries.size(), 31);
        QCOMPARE(entries.first().version, QStringLiteral("20170710170324"));
        QCOMPARE(MigrationList::lastVersion(), QStringLiteral("20181228111643"));
        // Versions are compared as text, which matches their numeric order because every one has
        // fourteen digits: 20 and twelve more. The strict comparison below also rules out two
        // entries with the same version.
        const QRegularExpression stamp(QStringLiteral("^20\\d{12}$"));
        for (int i = 0; i < entries.size(); ++i) {
            QVERIFY2(stamp.match(entries.at(i).version).hasMatch(), qPrintable(entries.at(i).version));
            if (i > 0)
                QVERIFY2(entries.at(i - 1).version < entries.at(i).version, qPrintable(entries.at(i).version));
        }
        // The first seventeen are the ones the MySQL schema script lists as applied.
        QCOMPARE(entries.at(16).version, QStringLiteral("20180423153727"));
        // Positions count from 0, so 23 is the twenty-fourth entry and 30 the last of 31. An entry
        // added at the end changes the size, lastVersion() and what entries().last() means in the
        // tests below.
        QCOMPARE(entries.at(23).version, QString::fromLatin1(MigrationList::reportsVersion));
        QCOMPARE(entries.at(30).version, QString::fromLatin1(MigrationList::objectConfigVersion));
    }

    // A file database leaves out only the statements that add a constraint to a table it has.
    void withoutAddedConstraints_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("kept");
        QTest::newRow("constraint alone")
            << "ALTER TABLE `t` ADD CONSTRAINT `t_fk` FOREIGN KEY (`a`) REFERENCES `u` (`id`) ON DELETE CASCADE;\n"
            << "";
        // The white space after a removed statement goes with it: one line break stays between
        // DROP and UPDATE here, and in the next row the space before "select" is gone.
        QTest::newRow("between other statements")
            << "ALTER TABLE `object` DROP `config`;\nALTER TABLE `t` ADD CONSTRAINT `t_fk` FOREIGN KEY (`a`) "
               "REFERENCES `u` (`id`);\nUPDATE `t` SET `a` = 1;\n"
            << "ALTER TABLE `object` DROP `config`;\nUPDATE `t` SET `a` = 1;\n";
        QTest::newRow("lower case") << "alter table t add constraint c foreign key (a) references u (id); select 1;"
                                    << "select 1;";
        QTest::newRow("a column is no constraint") << "ALTER TABLE `t` ADD `b` INT NULL;\n"
                                                   << "ALTER TABLE `t` ADD `b` INT NULL;\n";
    }
    void withoutAddedConstraints()
    {
        QFETCH(QString, sql);
        QFETCH(QString, kept);
        QCOMPARE(MigrationList::withoutAddedConstraints(sql), kept);
    }
    // The configuration move keeps its other statements on a file database.
    void configurationMoveOnAFile()
    {
        const QString sql = MigrationList::entries().last().sql;
        // Without this check the absence tested below would prove nothing, as the script might
        // have had no constraint to drop.
        QVERIFY(sql.contains(QStringLiteral("ADD CONSTRAINT")));
        const QString kept = MigrationList::withoutAddedConstraints(sql);
        QVERIFY(!kept.contains(QStringLiteral("CONSTRAINT")));
        QVERIFY(kept.contains(QStringLiteral("DROP `config`")));
        QVERIFY(kept.contains(QStringLiteral("SET `name` = 'storeId'")));
    }

    void delimiters()
    {
        QStringList whole;
        for (const MigrationList::Entry &entry : MigrationList::entries()) {
            if (entry.delimiter.isEmpty())
                whole.append(entry.version);
            else
                QCOMPARE(entry.delimiter, QStringLiteral(";"));
        }
        // These are the entries with an empty delimiter, in list order; every other entry must
        // carry ";".
        QCOMPARE(
            whole,
            QStringList({ "20170710170324", "20170712150328", "20170801181533", "20170810152241", "20170926154146" }));
    }

    void configMoveCanKeepTheColumn()
    {
        const QString full = MigrationList::entries().last().sql;
        const QString kept = MigrationList::objectConfigScriptKeepingConfig();
        QVERIFY(full.contains(QStringLiteral("DROP `config`")));
        QVERIFY(!kept.contains(QStringLiteral("config")));
        // The shorter script must be an exact tail of the full one, so the statements that touch
        // config have to stay together at its start.
        QVERIFY(full.endsWith(kept));
    }
};

QTEST_GUILESS_MAIN(TestMigrationList)
#include "tst_migrationlist.moc"
