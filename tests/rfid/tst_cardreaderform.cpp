/*
 * Drives a CardReaderForm from both of its ends, the reader it is bound to and its own button, and
 * checks what its labels show. A test that needs a reader puts one into the ObjectModel through
 * addReader(), gives the form the same path, and then feeds codes to the reader or clicks the test
 * entry. Clock is set before each test, which makes the time in the panel a value that can be
 * compared.
 */
#include "core/clock.h"
#include "documents/card.h"
#include "formfixture.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "readerspy.h"
#include "registry/objectmodel.h"
#include "rfid/cardform.h"
#include "rfid/cardreader.h"
#include "rfid/cardreaderform.h"
#include "testdatabase.h"

#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// findChild() goes by object name, so "group" has to stay the name inside the form; the same holds
// for "time" and "cardForm" in the two helpers below.
QString title(const CardReaderForm &form)
{
    return form.findChild<QGroupBox *>(QStringLiteral("group"))->title();
}

QString timeText(const CardReaderForm &form)
{
    return form.findChild<QLabel *>(QStringLiteral("time"))->text();
}

// Tests check the returned pointer with QVERIFY first, which leaves the test function on null
// before the card is used.
Card *shown(const CardReaderForm &form)
{
    return form.findChild<CardForm *>(QStringLiteral("cardForm"))->card();
}

} // namespace

// The card reader panel: binding to a configured reader by path, the count of cards in the field with its time,
// the card of the last change, the hidden test entry.
class TestCardReaderForm : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;
    // Held by the fixture and not by the test function, so the reader outlives the local form that
    // is bound to it.
    std::unique_ptr<CardReader> m_reader;

    // Call this before the form gets its path, since setViewee() looks the reader up in the
    // ObjectModel. The returned pointer still belongs to m_reader and is good until cleanup().
    CardReader *addReader()
    {
        m_reader = std::make_unique<CardReader>();
        m_reader->setObjectName(QStringLiteral("rfid-ulaz"));
        m_reader->setType(QStringLiteral("mifare"));
        ObjectModel::instance()->registerObject(QStringLiteral("/rfid-ulaz"), m_reader.get());
        return m_reader.get();
    }

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    // followsReader() expects exactly this time, 17:05:09, in the label.
    void init() { Clock::setNow(QDateTime(QDate(2023, 11, 2), QTime(17, 5, 9))); }
    // QtTest calls this after each test and each data row, so the next one finds no reader left
    // over. The reader goes first, while the database is still open.
    void cleanup()
    {
        m_reader.reset();
        m_database.close();
    }

    void unbound()
    {
        CardReaderForm form;
        QCOMPARE(form.objectName(), QStringLiteral("CardReaderForm"));
        QCOMPARE(title(form), QStringLiteral("Forma nije konfigurisana!"));
        QCOMPARE(timeText(form), QString());
        // A child of a window that is not shown is never visible, so without show() the check
        // below would pass for a plain button too.
        form.show();
        QVERIFY(!form.findChild<QToolButton *>(QStringLiteral("test"))->isVisible());
        QCOMPARE(form.viewee(), nullptr);
    }

    // Paths that name no reader leave the form unbound, with one critical line.
    void badViewee_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << QStringLiteral("/nema") << QStringLiteral("panel: /nema nije pronadjen");
        QTest::newRow("not a reader") << QStringLiteral("/tajmer")
                                      << QStringLiteral("panel: tajmer nije klase CardReader,");
    }
    void badViewee()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QObject other;
        other.setObjectName(QStringLiteral("tajmer"));
        // Registered in both rows: "/tajmer" finds this object and is refused for its class, while
        // "/nema" finds nothing.
        ObjectModel::instance()->registerObject(QStringLiteral("/tajmer"), &other);
        CardReaderForm form;
        form.setObjectName(QStringLiteral("panel"));
        LogCapture log;
        form.setViewee(path);
        QCOMPARE(log.count(message, QtCriticalMsg), 1);
        QCOMPARE(title(form), QStringLiteral("Forma nije konfigurisana!"));
        QCOMPARE(form.viewee(), nullptr);
    }

    // Three cards come, one leaves: the count with its time, and the card of the last change stays shown.
    void followsReader()
    {
        if (!openFormDatabase(m_database))
            return;
        CardReader *reader = addReader();
        // The clock later jumps 11 seconds, from 17:05:09 to 17:05:20, which is past this
        // retention for K1 and K2.
        reader->setRetention(1000);
        CardReaderForm form;
        form.setViewee(QStringLiteral("/rfid-ulaz"));
        QCOMPARE(title(form), QStringLiteral("rfid-ulaz"));
        QCOMPARE(form.viewee(), reader);
        reader->checkCode(QStringLiteral("K1"));
        reader->checkCode(QStringLiteral("K2"));
        reader->checkCode(QStringLiteral("K3"));
        QCOMPARE(timeText(form), QStringLiteral("2023-11-02 17:05:09, Broj kartica u polju: 3"));
        QVERIFY(shown(form));
        QCOMPARE(shown(form)->code(), QStringLiteral("K3"));
        Card *third = shown(form);

        // Only K3 is seen again; K1 and K2 leave once their retention is over.
        Clock::setNow(QDateTime(QDate(2023, 11, 2), QTime(17, 5, 20)));
        reader->updateList();
        reader->checkCode(QStringLiteral("K3"));
        reader->updateList();
        QCOMPARE(timeText(form), QStringLiteral("2023-11-02 17:05:20, Broj kartica u polju: 1"));
        QVERIFY(shown(form));
        QVERIFY(shown(form) != third);
        // The last change was a departure, so the panel shows a card that is out of the field,
        // with its code label disabled, although one card is still counted.
        QVERIFY(!shown(form)->inField);
        QVERIFY(!form.findChild<QLabel *>(QStringLiteral("code"))->isEnabled());
    }

    // The hidden test entry: an accepted code reaches the reader as if read; an empty or cancelled one does not.
    void testEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("code") << QStringLiteral("T7") << true << QStringList { "T7" };
        QTest::newRow("empty") << QString() << true << QStringList();
        // The text is the same as in the accepted row, so the empty result can come from the
        // rejection alone.
        QTest::newRow("cancelled") << QStringLiteral("T7") << false << QStringList();
    }
    void testEntry()
    {
        QFETCH(QString, text);
        QFETCH(bool, accept);
        QFETCH(QStringList, codes);
        if (!openFormDatabase(m_database))
            return;
        CardReader *reader = addReader();
        CardReaderForm form;
        form.setViewee(QStringLiteral("/rfid-ulaz"));
        QSignalSpy emitted(&form, &CardReaderForm::testCard);
        QSignalSpy detected(reader, &CardReader::codeDetected);
        QString dialogTitle;
        QString label;
        // Set up before the click, because the results are compared as soon as click() returns:
        // the dialog has to be filled in and closed while click() is still running.
        whenShown<QInputDialog>([&](QInputDialog *dialog) {
            dialogTitle = dialog->windowTitle();
            label = dialog->labelText();
            dialog->setTextValue(text);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        form.findChild<QToolButton *>(QStringLiteral("test"))->click();
        QCOMPARE(dialogTitle, QStringLiteral("QInputDialog::testInput()"));
        QCOMPARE(label, QStringLiteral("Tekst:"));
        QCOMPARE(emitted.count(), codes.size());
        QCOMPARE(detectedCodes(detected), codes);
    }
};

// The form is a widget, so this test needs the full application object and not the guiless one.
QTEST_MAIN(TestCardReaderForm)
#include "tst_cardreaderform.moc"
