/*
 * Exercises ReceiptRecord in memory, as text and on disk. Unresolved receipts are kept in the
 * order they were added and outcomes by receipt id; text() writes both, one per line, and parse()
 * reads them back. save() puts that text into the file set with setFile() and removes the file
 * once there is nothing to keep. An id of 0 stands for no receipt throughout.
 */
#include "fiscal/receiptrecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Unresolved = QList<QPair<uint, int>>;

// Turns the entries into pairs, which QCOMPARE can compare as a list; only id and number are
// taken.
Unresolved pairs(const QList<ReceiptRecord::Entry> &entries)
{
    Unresolved out;
    for (const ReceiptRecord::Entry &entry : entries)
        out.append({ entry.id, entry.number });
    return out;
}

// A file that cannot be opened reads as empty. The callers expect some content, so a missing file
// still fails their check.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The receipts that may have been printed, the outcomes not yet stored, and the file that keeps them.
class TestReceiptRecord : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Unresolved>("unresolved");
        QTest::addColumn<QMap<uint, int>>("outcomes");
        QTest::newRow("nothing") << QByteArray() << Unresolved() << QMap<uint, int>();
        // Two fields are an unresolved receipt, its id and a number. File order is kept, so 12
        // stays before 7.
        QTest::newRow("receipts in file order")
            << QByteArray("12,345\n7,0\n") << Unresolved { { 12, 345 }, { 7, 0 } } << QMap<uint, int>();
        // Three fields with 0 in the middle are an outcome: the id, then the result. Receipt 5
        // appears twice and the later 102 replaces 101.
        QTest::newRow("outcomes, last one counts")
            << QByteArray("5,0,101\n6,0,-1\n5,0,102\n") << Unresolved() << QMap<uint, int> { { 5, 102 }, { 6, -1 } };
        QTest::newRow("both, with blanks and CRLF")
            << QByteArray(" 3,30\r\n\n4,0,0\r\n") << Unresolved { { 3, 30 } } << QMap<uint, int> { { 4, 0 } };
        // The lines fail for an id of 0, an id that is no number, a single field and four fields.
        // The good line after them is still read, so one damaged line does not lose the rest.
        QTest::newRow("unreadable lines skipped")
            << QByteArray("0,5\nabc,1\n9\n1,2,3,4\n8,80\n") << Unresolved { { 8, 80 } } << QMap<uint, int>();
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(Unresolved, unresolved);
        using Outcomes = QMap<uint, int>;
        // The alias is needed because the comma in QMap<uint, int> would split the macro's
        // arguments.
        QFETCH(Outcomes, outcomes);
        const ReceiptRecord::Contents contents = ReceiptRecord::parse(text);
        QCOMPARE(pairs(contents.unresolved), unresolved);
        QCOMPARE(contents.outcomes, outcomes);
    }

    void textReadsBack()
    {
        ReceiptRecord record;
        QVERIFY(record.addUnresolved(12, 345));
        QVERIFY(record.addUnresolved(7, 0));
        // Once only: it is checked once.
        QVERIFY(!record.addUnresolved(12, 999));
        record.keepOutcome(5, 101);
        record.keepOutcome(6, -1);
        // Receipt 12 keeps 345, so the refused second call did not change its number to 999.
        QCOMPARE(record.text(), QByteArray("12,345\n7,0\n5,0,101\n6,0,-1\n"));
        // The receipt being closed sits after the ones already unresolved.
        const QByteArray closing = record.text(20, 400);
        QCOMPARE(closing, QByteArray("12,345\n7,0\n20,400\n5,0,101\n6,0,-1\n"));
        const ReceiptRecord::Contents contents = ReceiptRecord::parse(closing);
        QCOMPARE(pairs(contents.unresolved), (Unresolved { { 12, 345 }, { 7, 0 }, { 20, 400 } }));
        QCOMPARE(contents.outcomes, (QMap<uint, int> { { 5, 101 }, { 6, -1 } }));
    }

    void unresolvedOldestFirst()
    {
        ReceiptRecord record;
        QVERIFY(!record.hasUnresolved());
        // Taking from an empty record is allowed and gives an entry with id 0.
        QCOMPARE(record.takeFirstUnresolved().id, 0u);
        record.addUnresolved(9, 90);
        record.addUnresolved(3, 30);
        // Oldest means first added, not the lowest id: 9 comes before 3.
        QCOMPARE(record.firstUnresolved().id, 9u);
        const ReceiptRecord::Entry first = record.takeFirstUnresolved();
        QCOMPARE(first.id, 9u);
        QCOMPARE(first.number, 90);
        QCOMPARE(record.unresolvedCount(), 1);
        QCOMPARE(record.firstUnresolved().id, 3u);
    }

    void outcomesKeepTheNewest()
    {
        ReceiptRecord record;
        // One outcome more than the record keeps, so the first, id 1, has to drop out.
        for (uint id = 1; id <= uint(ReceiptRecord::maxKeptOutcomes) + 1; ++id)
            record.keepOutcome(id, int(id) + 1000);
        QCOMPARE(record.outcomes().size(), ReceiptRecord::maxKeptOutcomes);
        QVERIFY(!record.outcomes().contains(1));
        // The last id is maxKeptOutcomes + 1, and its stored value is 1000 higher, hence 1001.
        QCOMPARE(record.outcomes().value(ReceiptRecord::maxKeptOutcomes + 1), ReceiptRecord::maxKeptOutcomes + 1001);
        QVERIFY(record.acknowledge(2));
        // The first call removed the outcome, so a second one has nothing to acknowledge and
        // returns false.
        QVERIFY(!record.acknowledge(2));
        QVERIFY(!record.outcomes().contains(2));
    }

    void saveWritesAndRemoves()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ReceiptRecord record;
        record.setFile(dir.filePath("fp-racuni"));
        record.addUnresolved(4, 44);
        // save() returns the error text, so an empty string means success.
        QCOMPARE(record.save(), QString());
        QCOMPARE(contentOf(record.file()), QByteArray("4,44\n"));
        QCOMPARE(pairs(ReceiptRecord::read(record.file()).unresolved), (Unresolved { { 4, 44 } }));
        // Receipt 8 is written to the file but not added to the record. That is why taking receipt
        // 4 alone, below, leaves the record empty.
        QCOMPARE(record.save(8, 80), QString());
        QCOMPARE(contentOf(record.file()), QByteArray("4,44\n8,80\n"));
        // Nothing left to check: no file is left behind.
        record.takeFirstUnresolved();
        QCOMPARE(record.save(), QString());
        QVERIFY(!QFile::exists(record.file()));
        // Saving an empty record when the file is already gone is no error, and reading the
        // missing file gives empty contents.
        QCOMPARE(record.save(), QString());
        QVERIFY(ReceiptRecord::read(record.file()).unresolved.isEmpty());
    }

    void saveFailureIsTold()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ReceiptRecord record;
        // The folder "missing" does not exist and save() does not create it, so the write has to
        // fail.
        record.setFile(dir.filePath("missing/fp-racuni"));
        record.keepOutcome(3, 300);
        const QString failure = record.save();
        // Only the start is compared, because the reason after the colon comes from the system and
        // varies.
        QVERIFY2(failure.startsWith("Stanje racuna nije upisano u " + record.file() + ": "), qPrintable(failure));
        QVERIFY(!QFile::exists(record.file()));
    }

    void defaultFile_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("name");
        QTest::newRow("object path") << "/fp"
                                     << "fp-racuni-fp-";
        QTest::newRow("class name") << "Datecs"
                                    << "fp-racuni-Datecs-";
        // The leading slash is dropped; other slashes, blanks and dots become '-', so the name
        // stays a single file in the current folder.
        QTest::newRow("marks and blanks") << "/kasa 2/fp.1"
                                          << "fp-racuni-kasa-2-fp-1-";
    }
    void defaultFile()
    {
        QFETCH(QString, printer);
        QFETCH(QString, name);
        const QByteArray database("QSQLITE\nlocalhost\nkasa");
        // The first eight hex digits of the SHA-1 over the database description end the file name.
        const QString key = QCryptographicHash::hash(database, QCryptographicHash::Sha1).toHex().left(8);
        QCOMPARE(ReceiptRecord::defaultFile(printer, database), QDir::current().filePath(name + key));
        // Only the database driver differs here, and that is enough for another file, so two
        // databases do not mix their receipts.
        QVERIFY(ReceiptRecord::defaultFile(printer, "QMYSQL\nlocalhost\nkasa")
                != ReceiptRecord::defaultFile(printer, database));
    }
};

QTEST_GUILESS_MAIN(TestReceiptRecord)
#include "tst_receiptrecord.moc"
