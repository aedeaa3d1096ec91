/*
 * Checks the data files built into the resources: two tab-separated ccTalk tables and a sample XML
 * request. readTable turns a table into a map from code to text, and the table tests compare its
 * size and a few known entries, while the XML test streams through the sample and counts its
 * records. The expected sizes are exact, so adding an entry to a data file means changing the
 * number here too.
 */
#include <QFile>
#include <QMap>
#include <QTest>
#include <QTextStream>
#include <QXmlStreamReader>

// Reads a "code<TAB>text" table from the resources, skipping comment lines.
static QMap<int, QString> readTable(const QString &path)
{
    QMap<int, QString> table;
    QFile file(path);
    // A file that can't be opened gives an empty map, so a missing resource shows up in the caller
    // as a wrong size.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty())
            continue;
        const int tab = line.indexOf(QLatin1Char('\t'));
        // A repeated code replaces the earlier text and so lowers the size. Without a tab the
        // index is -1, and both left(-1) and mid(0) give the whole line.
        table.insert(line.left(tab).toInt(), line.mid(tab + 1));
    }
    return table;
}

class TestTables : public QObject
{
    Q_OBJECT

private slots:
    void ccTalkHeaders()
    {
        const auto headers = readTable(QStringLiteral(":/data/cctalk-headers.tsv"));
        QCOMPARE(headers.size(), 13);
        QCOMPARE(headers.value(253), QStringLiteral("Address poll"));
        QCOMPARE(headers.value(254), QStringLiteral("Simple poll"));
    }

    void coinAcceptorEvents_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("first inhibited type") << 128 << "1 Inhibited coin ( Type 1 )";
        QTest::newRow("second inhibited type") << 129 << "1 Inhibited coin ( Type 2 )";
        QTest::newRow("last inhibited type") << 159 << "1 Inhibited coin ( Type 32 )";
        QTest::newRow("alpha") << 253 << QString::fromUtf8("0 Data block request ( note \u03b1 )");
        QTest::newRow("possibly rejected") << 4 << "? Wake-up timeout";
        QTest::newRow("no entry after 40") << 41 << QString();
        QTest::newRow("no entry after 159") << 160 << QString();
    }

    void coinAcceptorEvents()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        const auto events = readTable(QStringLiteral(":/data/cctalk-coin-events.tsv"));
        QCOMPARE(events.size(), 76);
        QCOMPARE(events.value(code), text);
        // A text starts with a one-character mark and a blank, as in "1 Inhibited coin"; mid(2)
        // skips both.
        QCOMPARE(events.value(1).mid(2), QStringLiteral("Reject coin"));
        QCOMPARE(events.value(1).at(0), QLatin1Char('1'));
    }

    void hotelSampleRequest()
    {
        QFile file(QStringLiteral(":/data/fidelio-sample.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int records = 0;
        QString root;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (root.isEmpty())
                root = xml.name().toString();
            if (xml.name() == QLatin1String("record"))
                ++records;
        }
        QVERIFY(!xml.hasError());
        QCOMPARE(root, QStringLiteral("FidelioFiscal"));
        QCOMPARE(records, 9);
    }
};

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
