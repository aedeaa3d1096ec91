/*
 * Runs the translator against a real table, on each driver in the list where the storage matters
 * and on SQLite alone elsewhere. A test first calls use() to bring the table to two known rows,
 * then creates the translator, which loads the rows on construction; rows changed later would not
 * be in that load. Results are read from three places: the returned text, the captured log and the
 * row counts.
 */
#include "gui/dbtranslator.h"

#include "logcapture.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <thread>

// Translations read from table "translation"; texts without one are appended to the table and come back marked.
class TestDBTranslator : public QObject
{
    Q_OBJECT

private:
    // Stays open from one test to the next as long as the driver is the same, so the contents have
    // to be reset by use() each time.
    std::unique_ptr<TestDatabase> m_database;

    static bool exec(const QString &statement) { return TestDatabase::exec(statement, QSqlDatabase::database()); }
    static int rows(const QString &where = QStringLiteral("1 = 1"))
    {
        return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM translation WHERE ") + where,
                                   QSqlDatabase::database())
            .toInt();
    }
    // Must run before a translator is created. It leaves two rows, "Save" with a translation and
    // "Close" without one, and the later counts start from these: 2 means nothing was appended, 3
    // means one miss was.
    bool use(const QString &driver)
    {
        if (!m_database || m_database->driver() != driver) {
            // The old database goes before the new one is built. A plain assignment would
            // construct the new one first, with both alive at once.
            m_database.reset();
            m_database = std::make_unique<TestDatabase>(driver);
            if (!m_database->open())
                return false;
        }
        return exec(QStringLiteral("DELETE FROM translation"))
            && exec(QStringLiteral("INSERT INTO translation (language, context, comment, text, translation) VALUES "
                                   "('me', 'Form', '', 'Save', 'Spremi'), ('en', 'Form', '', 'Close', '')"));
    }
    // The context is fixed to "Form", that of the two rows, so a miss comes from the text or the
    // disambiguation alone.
    static QString translate(const DBTranslator &translator, const char *text, const char *disambiguation = nullptr)
    {
        return translator.translate("Form", text, disambiguation);
    }

private slots:
    void cleanupTestCase() { m_database.reset(); }

    void loadedRowAnswers_data() { TestDatabase::driverRows(); }
    void loadedRowAnswers()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        QVERIFY(use(driver));
        LogCapture log;
        DBTranslator translator;
        // Every row is loaded, whatever its language, and logged.
        QVERIFY(log.contains(QStringLiteral("Form  Save Spremi"), QtWarningMsg));
        // Drops the lines logged while loading, so that the next check sees only what translate()
        // logs.
        log.clear();
        QCOMPARE(translate(translator, "Save"), QStringLiteral("Spremi"));
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(rows(), 2);
        // Another disambiguation is another text.
        QCOMPARE(translate(translator, "Save", "menu"), QStringLiteral("Sâvê"));
        QCOMPARE(rows(QStringLiteral("comment = 'menu'")), 1);
    }

    void missIsAppendedOnce_data() { TestDatabase::driverRows(); }
    void missIsAppendedOnce()
    {
        QFETCH(QString, driver);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        QVERIFY(use(driver));
        DBTranslator translator;
        LogCapture log;
        QCOMPARE(translate(translator, "Cancel"), QStringLiteral("Câncêl"));
        QCOMPARE(log.count(QStringLiteral("Translation needed Form  Cancel"), QtWarningMsg), 1);
        QCOMPARE(rows(), 3);
        // The appended row has an empty translation and the language 'en', ready to be filled in.
        QCOMPARE(rows(QStringLiteral("language = 'en' AND context = 'Form' AND comment = '' AND text = 'Cancel' AND "
                                     "translation = ''")),
                 1);

        log.clear();
        QCOMPARE(translate(translator, "Cancel"), QStringLiteral("Câncêl"));
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(rows(), 3);

        // A new translator reads the appended row: no second append after a restart.
        DBTranslator restarted;
        // The load of the second translator logs its rows too; only what the request logs counts
        // here.
        log.clear();
        QCOMPARE(translate(restarted, "Cancel"), QStringLiteral("Câncêl"));
        QVERIFY(!log.contains(QStringLiteral("Translation needed")));
        QCOMPARE(rows(), 3);
    }

    void emptyTranslationIsMarkedWithoutAppend()
    {
        QVERIFY(use(QStringLiteral("QSQLITE")));
        DBTranslator translator;
        LogCapture log;
        // The row exists with an empty translation, so the text counts as known: it is marked, but
        // neither logged nor appended.
        QCOMPARE(translate(translator, "Close"), QStringLiteral("Clôsê"));
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(rows(), 2);
    }

    void marked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        QTest::newRow("upper case only") << "OK"
                                         << "OK";
        QTest::newRow("upper case vowel kept") << "Iznos"
                                               << "Iznôs";
        QTest::newRow("every vowel, placeholders") << "aeiou %1 AEIOU"
                                                   << "âêîôû %1 AEIOU";
    }
    void marked()
    {
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QCOMPARE(DBTranslator::marked(text), marked);
    }

    void insertedTranslationStaysInMemory()
    {
        QVERIFY(use(QStringLiteral("QSQLITE")));
        DBTranslator translator;
        translator.insertTranslation(QStringLiteral("Form"), QString(), QStringLiteral("Print"),
                                     QStringLiteral("Štampaj"));
        // The null disambiguation passed here finds the entry inserted with a null comment.
        QCOMPARE(translate(translator, "Print"), QStringLiteral("Štampaj"));
        QCOMPARE(rows(), 2);
    }

    void missingTableStillMarks()
    {
        QVERIFY(use(QStringLiteral("QSQLITE")));
        // Renamed rather than dropped, so the two rows survive and can be counted at the end.
        QVERIFY(exec(QStringLiteral("ALTER TABLE translation RENAME TO translation_away")));
        LogCapture log;
        DBTranslator translator;
        // Results are kept in variables until the table has its name back. A failed check returns
        // at once and would leave the table renamed for the next test.
        const bool notFound = log.contains(QStringLiteral("translation table not found"), QtWarningMsg);
        log.clear();
        const QString first = translate(translator, "Save");
        // The request and the refused append, each with a warning.
        const int warnings = log.count(QString(), QtWarningMsg);
        log.clear();
        const QString second = translate(translator, "Save");
        QVERIFY(exec(QStringLiteral("ALTER TABLE translation_away RENAME TO translation")));
        QVERIFY(notFound);
        QCOMPARE(first, QStringLiteral("Sâvê"));
        QCOMPARE(warnings, 2);
        // Not tried again.
        QCOMPARE(second, QStringLiteral("Sâvê"));
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(rows(), 2);
    }

    // Asked from another thread, the translator answers at once and appends on its own thread.
    void otherThreadAppendsOnTheTranslatorsThread()
    {
        QVERIFY(use(QStringLiteral("QSQLITE")));
        DBTranslator translator;
        QString fromThread;
        std::thread worker([&] { fromThread = translate(translator, "Delete"); });
        // After the join fromThread can be read without a race. No events have run on this thread
        // yet, so the append is still waiting and the count below is 2.
        worker.join();
        QCOMPARE(fromThread, QStringLiteral("Dêlêtê"));
        QCOMPARE(rows(), 2);
        // The macro processes events while it waits, which lets the queued append run.
        QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("text = 'Delete'")), 1, 60000);
        QCOMPARE(translate(translator, "Delete"), QStringLiteral("Dêlêtê"));
        // Gives a second append, had the repeated request queued one, the chance to show up in the
        // count.
        QCoreApplication::processEvents();
        QCOMPARE(rows(), 3);
    }

    // Installed, its own warning goes through it too, once, without looping.
    void installedTranslatorTranslatesItsOwnWarning()
    {
        QVERIFY(use(QStringLiteral("QSQLITE")));
        DBTranslator translator;
        QCoreApplication::installTranslator(&translator);
        LogCapture log;
        QCOMPARE(QCoreApplication::translate("Form", "Save"), QStringLiteral("Spremi"));
        QCOMPARE(QCoreApplication::translate("Form", "Open"), QStringLiteral("Opên"));
        QCOMPARE(QCoreApplication::translate("Form", "Open"), QStringLiteral("Opên"));
        // Taken out before the counts, so that nothing translated during them can add a row.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(rows(QStringLiteral("text = 'Open'")), 1);
        // The warning's own text had no translation either and was appended once under this
        // context, while the second "Open" added nothing.
        QCOMPARE(rows(QStringLiteral("context = 'DBTranslator'")), 1);
        QCOMPARE(log.count(QStringLiteral("Form  Open"), QtWarningMsg), 1);
    }
};

QTEST_MAIN(TestDBTranslator)
#include "tst_dbtranslator.moc"
