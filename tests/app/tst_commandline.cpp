/*
 * Pins down what CommandLine::parse() makes of an argument list whose first entry is the program's
 * name. Each test hands it a literal list and compares the fields of the result, so nothing is
 * shared between tests and their order does not matter. Covered are the defaults, options with and
 * without values, repeated and incomplete options, and the splitting of --property.
 */
#include "app/commandline.h"

#include <QTest>

using Properties = QList<QPair<QString, QString>>;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const CommandLine line = CommandLine::parse({ QStringLiteral("/usr/bin/kasa") });
        QVERIFY(line.single);
        QVERIFY(!line.noGui);
        QVERIFY(!line.help);
        QCOMPARE(line.qss, QStringLiteral(":/style/pos.qss"));
        // isNull() is stricter than isEmpty(): an option that was not given has to stay a null
        // string, not merely an empty one.
        QVERIFY(line.active.isNull());
        QCOMPARE(line.echoed, QStringList { "/usr/bin/kasa" });
    }

    void options()
    {
        // The database type is given in lower case and expected as QPSQL. --db-init takes no
        // value, so the "unknown" after it is an argument of its own, which does not stop the
        // parse and is still echoed.
        const CommandLine line
            = CommandLine::parse({ "kasa", "--multiple", "--db-type", "qpsql", "--db-name", "--help", "--db-password",
                                   "tajna", "--qss", "a.qss", "--active", "5", "--no-gui", "--db-init", "unknown" });
        QVERIFY(!line.single);
        QCOMPARE(line.dbType, QStringLiteral("QPSQL"));
        // An option's value is taken whatever it looks like.
        QCOMPARE(line.dbName, QStringLiteral("--help"));
        QVERIFY(!line.help);
        QCOMPARE(line.dbPassword, QStringLiteral("tajna"));
        QCOMPARE(line.qss, QStringLiteral("a.qss"));
        QCOMPARE(line.active, QStringLiteral("5"));
        QVERIFY(line.noGui);
        QVERIFY(line.dbInit);
        // Values are not echoed.
        QVERIFY(!line.echoed.contains(QStringLiteral("tajna")));
        QVERIFY(line.echoed.contains(QStringLiteral("unknown")));
    }

    void lastOneWins_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("single");
        QTest::newRow("multiple then single") << QStringList { "kasa", "--multiple", "--single" } << true;
        // Both orders are tried, since a parser that always favoured one of the two options would
        // pass a single row.
        QTest::newRow("single then multiple") << QStringList { "kasa", "--single", "--multiple" } << false;
    }

    void lastOneWins()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, single);
        QCOMPARE(CommandLine::parse(arguments).single, single);
    }

    void helpStopsTheScan()
    {
        // The options on either side of --help show where parsing ends: --db-name before it is
        // kept, --db-host after it stays null.
        const CommandLine line = CommandLine::parse({ "kasa", "--db-name", "x", "--help", "--db-host", "h" });
        QVERIFY(line.help);
        QCOMPARE(line.dbName, QStringLiteral("x"));
        QVERIFY(line.dbHost.isNull());
    }

    void missingValueIsIgnored()
    {
        // An option that needs a value but comes last leaves its field untouched; for --property,
        // no pair is added at all.
        const CommandLine line = CommandLine::parse({ "kasa", "--db-name" });
        QVERIFY(line.dbName.isNull());
        QVERIFY(CommandLine::parse({ "kasa", "--property" }).properties.isEmpty());
    }

    void property_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("name and value") << "mask:5"
                                        << "mask"
                                        << "5";
        // With no colon the text serves as both name and value. With two colons the first and last
        // parts count, so a:b:c gives a and c and the middle is dropped.
        QTest::newRow("no colon") << "mask"
                                  << "mask"
                                  << "mask";
        QTest::newRow("two colons") << "a:b:c"
                                    << "a"
                                    << "c";
        QTest::newRow("empty value") << "a:"
                                     << "a"
                                     << "";
    }

    void property()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, value);
        const CommandLine line = CommandLine::parse({ "kasa", "--property", text });
        // The whole list is compared, so one --property must yield exactly one pair.
        QCOMPARE(line.properties, (Properties { qMakePair(name, value) }));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
