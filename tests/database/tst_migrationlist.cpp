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
        const QRegularExpression stamp(QStringLiteral("^20\\d{12}$"));
        for (int i = 0; i < entries.size(); ++i) {
            QVERIFY2(stamp.match(entries.at(i).version).hasMatch(), qPrintable(entries.at(i).version));
            if (i > 0)
                QVERIFY2(entries.at(i - 1).version < entries.at(i).version, qPrintable(entries.at(i).version));
        }
        // The first seventeen are the ones the MySQL schema script lists as applied.
        QCOMPARE(entries.at(16).version, QStringLiteral("20180423153727"));
        QCOMPARE(entries.at(23).version, QString::fromLatin1(MigrationList::reportsVersion));
        QCOMPARE(entries.at(30).version, QString::fromLatin1(MigrationList::objectConfigVersion));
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
        QVERIFY(full.endsWith(kept));
    }
};

QTEST_GUILESS_MAIN(TestMigrationList)
#include "tst_migrationlist.moc"
