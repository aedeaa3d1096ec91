/*
 * Drives RetailMessages through a bare Retail screen and reads the result from the label
 * searchStringMessage, the one line that all these messages share. Most of the cases are about who
 * may overwrite or empty that line: a refused close gives way when the document becomes ready, and
 * a count of unfiscalised sales replaces what stands there, yet clears only its own text. Refused
 * changes and failed entries must also reach the critical log under the screen's name.
 */
#include "gui/actionlineedit.h"
#include "logcapture.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "screens/retailmessages.h"

#include <QLabel>
#include <QTest>

namespace {

using retailshop::child;

// Holds the text for a count of 2, so the rows that expect it pass 2.
const char *const unfiscalisedText = "Zakljuceno 2 fiskalnih dokumenata bez fiskalnog broja";

} // namespace

// The sales screen's message line: refusals, failed entries, refused closes and the unfiscalised sales. The
// screen here has no engine and no document.
class TestRetailMessages : public QObject
{
    Q_OBJECT

private slots:
    void refuseClosed_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("shown");
        QTest::newRow("open document") << false << QString();
        // The id is 0 because the screen has no document.
        QTest::newRow("closed document") << true
                                         << QStringLiteral("Dokument je zaključen i ne može se mijenjati id: 0");
    }
    // The return value tells the caller whether to stop: true for a closed document, false for one
    // that may be changed.
    void refuseClosed()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, shown);
        Retail screen;
        screen.setObjectName(QStringLiteral("Kasa1"));
        screen.setReadOnly(readOnly);
        auto *messages = screen.findChild<RetailMessages *>();
        QVERIFY(messages);
        LogCapture log;
        QCOMPARE(messages->refuseClosed(), readOnly);
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), shown);
        // Counted rather than just looked for, so a refusal logged twice fails as well. An open
        // document must log nothing critical under this name.
        QCOMPARE(log.count(QStringLiteral("Kasa1"), QtCriticalMsg), readOnly ? 1 : 0);
        QCOMPARE(log.count(QStringLiteral("Dokument je zaključen i ne može se mijenjati"), QtCriticalMsg),
                 readOnly ? 1 : 0);
    }

    // Only a refused close goes when the document becomes ready; any other message stays.
    void readyClears_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("stays");
        QTest::newRow("refused close, document ready") << true << true << false;
        QTest::newRow("refused close, not ready") << true << false << true;
        QTest::newRow("other refusal, document ready") << false << true << true;
    }
    // The same text goes through both methods, so the result depends on which method showed it and
    // not on its wording.
    void readyClears()
    {
        QFETCH(bool, closing);
        QFETCH(bool, ready);
        QFETCH(bool, stays);
        Retail screen;
        auto *messages = screen.findChild<RetailMessages *>();
        const QString text = QStringLiteral("Dokument bez stavki se ne moze zakljuciti");
        if (closing)
            messages->showClosingRefusal(text);
        else
            messages->showRefusal(text);
        // Only ready = true clears a refused close; a change to not ready leaves it standing.
        messages->documentReadyChanged(ready);
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), stays ? text : QString());
        // Once the refused close has gone, readiness clears no later refusal.
        if (!stays) {
            // Clearing must also end the state of a refused close. If it were kept, this plain
            // refusal would vanish at the next ready signal.
            messages->showRefusal(text);
            messages->documentReadyChanged(true);
            QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), text);
        }
    }

    // The count of unfiscalised sales replaces the line; a count of 0 empties only its own text.
    void unfiscalised_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("after");
        QTest::newRow("count shown") << QString() << 2 << QString::fromLatin1(unfiscalisedText);
        QTest::newRow("count replaces a refusal")
            << QStringLiteral("507; Artikal nije pronadjen") << 2 << QString::fromLatin1(unfiscalisedText);
        // The line still says 2 while the new count is 0, so the old text cannot be recognised by
        // building the text for the new count and comparing.
        QTest::newRow("count gone") << QString::fromLatin1(unfiscalisedText) << 0 << QString();
        QTest::newRow("other message kept")
            << QStringLiteral("507; Artikal nije pronadjen") << 0 << QStringLiteral("507; Artikal nije pronadjen");
    }
    void unfiscalised()
    {
        QFETCH(QString, before);
        QFETCH(int, count);
        QFETCH(QString, after);
        Retail screen;
        auto *line = child<QLabel>(screen, "searchStringMessage");
        // Written straight to the label, not through showUnfiscalised(), so the text has to be
        // recognised from what the line holds and not from an earlier call.
        line->setText(before);
        screen.findChild<RetailMessages *>()->showUnfiscalised(count);
        QCOMPARE(line->text(), after);
    }

    // A failed entry does three things: it shows the message, empties the search field and logs
    // the message after the screen's name.
    void fail()
    {
        Retail screen;
        screen.setObjectName(QStringLiteral("Kasa1"));
        auto *field = child<ActionLineEdit>(screen, "searchString");
        // Setting the text would otherwise signal the screen, and its own handling of the field
        // could change what is checked below. With signals blocked, the field is emptied by fail()
        // alone.
        field->blockSignals(true);
        field->setText(QStringLiteral("2*3*507"));
        field->blockSignals(false);
        LogCapture log;
        screen.findChild<RetailMessages *>()->fail(QStringLiteral("Nepravilan unos kolicine 0"));
        QCOMPARE(child<QLabel>(screen, "searchStringMessage")->text(), QStringLiteral("Nepravilan unos kolicine 0"));
        QCOMPARE(field->text(), QString());
        QVERIFY(log.contains(QStringLiteral("Kasa1 Nepravilan unos kolicine 0"), QtCriticalMsg));
    }

    // Amounts have two decimals and a point: 12.5 gives 12.50, and -0.5 keeps both its sign and
    // its leading zero.
    void amount_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << QStringLiteral("10.00");
        QTest::newRow("one decimal") << 12.5 << QStringLiteral("12.50");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
        QTest::newRow("negative") << -0.5 << QStringLiteral("-0.50");
        // 0.004 is less than half a cent and comes out as 0.00.
        QTest::newRow("below a cent") << 0.004 << QStringLiteral("0.00");
    }
    void amount()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // A static call, so this test needs no screen.
        QCOMPARE(RetailMessages::amount(value), text);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without it the code behind Q_OBJECT would be missing at link time.
QTEST_MAIN(TestRetailMessages)
#include "tst_retailmessages.moc"
