/*
 * Checks a tool bar that asks for a comment and then prints a time ticket with a barcode on a
 * fiscal printer found by its object path. Before each test, init registers two recording
 * printers, /fp with a barCode slot and /plain without one, and sets the clock to a known minute,
 * so the generated code can be foretold. A test scripts the prompt's answer, starts the printing
 * and compares the recorded calls and the captured log. Printer calls may arrive after printTicket
 * has returned, so the tests wait for them or process events before they look.
 */
#include "core/clock.h"
#include "fakefiscalprinter.h"
#include "fiscal/datetickettoolbar.h"
#include "logcapture.h"
#include "registry/objectmodel.h"
#include "scriptedprompt.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Local time, because the expected codes hold the very hour and minute passed in here; a
// conversion between time zones would shift them.
QDateTime local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

// A fiscal printer model that prints barcodes.
class BarcodePrinter : public FakeFiscalPrinter
{
    Q_OBJECT

public slots:
    // The overrides record the call and do not pass it to the base class, so one list shows both
    // the arguments and the order.
    void doOpenTicket() override { calls << QStringLiteral("openTicket()"); }
    void doPrintTicketText(QString tekst) override { calls << QStringLiteral("printTicketText(%1)").arg(tekst); }
    // No override: the base class lacks this slot, which modelWithoutBarcode relies on. It is
    // looked up by name at run time, so renaming it makes the ticket lose its barcode.
    void barCode(QString code, int kind) { calls << QStringLiteral("barCode(%1,%2)").arg(code).arg(kind); }
    void doCloseTicket() override { calls << QStringLiteral("closeTicket()"); }
};

// The tool bar that prints time tickets on a fiscal printer.
class TestDateTicketToolBar : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The printers have no parent, so cleanup has to delete them.
        m_printer = new BarcodePrinter;
        m_printer->setObjectName(QStringLiteral("fp"));
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), m_printer);
        m_plain = new FakeFiscalPrinter;
        m_plain->setObjectName(QStringLiteral("plain"));
        ObjectModel::instance()->registerObject(QStringLiteral("/plain"), m_plain);
        // Tests that set no item expect T2107311259J from this minute; with item 45 it becomes
        // T452107311259I.
        Clock::setNow(local(2021, 7, 31, 12, 59));
    }
    void cleanup()
    {
        Clock::reset();
        // The paths go first, so that none of them leads to a printer that is already deleted.
        ObjectModel::instance()->pathMap.clear();
        delete m_printer;
        delete m_plain;
    }

    void barcode_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QDateTime>("issued");
        QTest::addColumn<QString>("expected");
        // The code is T, the item, the time as yyMMddHHmm and a check letter. The letter is the
        // exclusive-or of the digits, counted from A, with the T left out: 4, 5, 2, 1, 0, 7, 3, 1,
        // 1, 2, 5, 9 give 8, which is I.
        QTest::newRow("item 45") << QStringLiteral("45") << local(2021, 7, 31, 12, 59)
                                 << QStringLiteral("T452107311259I");
        QTest::newRow("empty item") << QString() << local(2021, 7, 31, 12, 59) << QStringLiteral("T2107311259J");
        QTest::newRow("item 12") << QStringLiteral("12") << local(2018, 12, 26, 18, 35)
                                 << QStringLiteral("T121812261835C");
        // Month, day, hour and minute are padded to two digits, here 03, 01, 09 and 05.
        QTest::newRow("item 7") << QStringLiteral("7") << local(2019, 3, 1, 9, 5) << QStringLiteral("T71903010905B");
        QTest::newRow("empty item, March") << QString() << local(2019, 3, 1, 9, 5) << QStringLiteral("T1903010905G");
        QTest::newRow("hour 23") << QStringLiteral("1") << local(2019, 3, 1, 23, 0) << QStringLiteral("T11903012300K");
    }
    void barcode()
    {
        QFETCH(QString, item);
        QFETCH(QDateTime, issued);
        QFETCH(QString, expected);
        QCOMPARE(DateTicketToolBar::barcode(item, issued), expected);
    }

    void checkLetter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letter");
        QTest::newRow("nothing") << QString() << QStringLiteral("A");
        // The question mark is 0x3F; its low four bits are 15, so the letter is P.
        QTest::newRow("15") << QStringLiteral("?") << QStringLiteral("P");
        // The digit 1 is 0x31 and gives 1, so B. If the low byte 0x61 of the second character
        // counted as well, the result would be A.
        QTest::newRow("above 0xFF counts 0") << QStringLiteral("1\u0161") << QStringLiteral("B");
        QTest::newRow("latin-1 letter counts") << QStringLiteral("\u00e9") << QStringLiteral("J");
    }
    void checkLetter()
    {
        QFETCH(QString, text);
        QFETCH(QString, letter);
        QCOMPARE(DateTicketToolBar::checkLetter(text), letter.at(0));
    }

    void construction()
    {
        DateTicketToolBar bar;
        // The name is set after construction, so the title and the tool tip have to follow a later
        // change of the object name.
        bar.setObjectName(QStringLiteral("Ulaznice"));
        QCOMPARE(bar.windowTitle(), QStringLiteral("Ulaznice"));
        QCOMPARE(bar.actions().size(), 1);
        QAction *action = bar.actions().first();
        QCOMPARE(action->text(), QStringLiteral("Barcode Ulaznica"));
        QCOMPARE(action->toolTip(), QStringLiteral("Ulaznice"));
        QVERIFY(!action->icon().isNull());
    }

    void properties()
    {
        DateTicketToolBar bar;
        QSignalSpy item(&bar, &DateTicketToolBar::itemChanged);
        QSignalSpy printer(&bar, &DateTicketToolBar::printerChanged);
        bar.setItem(QStringLiteral("45"));
        // Setting the same value again must not emit a second signal.
        bar.setItem(QStringLiteral("45"));
        QCOMPARE(item.count(), 1);
        bar.setPrinter(QStringLiteral("/fp"));
        QCOMPARE(printer.count(), 1);
        LogCapture log;
        // An unknown path is refused: the earlier printer stays set and no signal is emitted.
        bar.setPrinter(QStringLiteral("/nema"));
        QCOMPARE(bar.printer(), QStringLiteral("/fp"));
        QCOMPARE(printer.count(), 1);
        QVERIFY(log.contains(QStringLiteral("nije pronadjen stampac"), QtCriticalMsg));
    }

    void printsTheTicket()
    {
        DateTicketToolBar bar;
        bar.setObjectName(QStringLiteral("Ulaznice"));
        bar.setItem(QStringLiteral("45"));
        bar.setPrinter(QStringLiteral("/fp"));
        ScriptedPrompt prompt;
        // The comma and the parentheses must reach the printer as part of one argument, not be
        // read as call syntax.
        prompt.answer(QStringLiteral("a, (b)"));
        LogCapture log;
        bar.actions().first()->trigger();
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Barcode ulaznica"));
        QCOMPARE(prompt.questions().first().label, QStringLiteral("Komentar:"));
        QVERIFY(prompt.questions().first().value.isEmpty());
        QVERIFY(log.contains(QStringLiteral("generisana ulaznica T452107311259I")));
        QTRY_COMPARE_WITH_TIMEOUT(m_printer->recorded().size(), 5, 60000);
        QCOMPARE(m_printer->calls,
                 QStringList({ "test()", "openTicket()", "printTicketText(a, (b))", "barCode(T452107311259I,51)",
                               "closeTicket()" }));
    }

    void commentReachesAPrinterThread()
    {
        QThread thread;
        // From here on the printer's slots have to run in the other thread, so the tool bar's
        // calls must be queued to it.
        m_printer->moveToThread(&thread);
        thread.start();
        DateTicketToolBar bar;
        bar.setPrinter(QStringLiteral("/fp"));
        ScriptedPrompt prompt;
        prompt.answer(QStringLiteral("x), closeTicket("));
        bar.printTicket();
        QTRY_COMPARE_WITH_TIMEOUT(m_printer->recorded().size(), 5, 60000);
        // Qt lets an object be moved away only from the thread it lives in, so the move runs
        // there. Blocking makes sure it is done before the thread's event loop is told to quit.
        QMetaObject::invokeMethod(
            m_printer, [this]() { m_printer->moveToThread(qApp->thread()); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        QCOMPARE(m_printer->calls.at(2), QStringLiteral("printTicketText(x), closeTicket()"));
        QCOMPARE(m_printer->calls.at(3), QStringLiteral("barCode(T2107311259J,51)"));
        // One match is the comment text itself, the other the real call at the end; a third would
        // mean the comment had been run as a call.
        QCOMPARE(m_printer->calls.filter(QStringLiteral("closeTicket")).size(), 2);
        QCOMPARE(m_printer->calls.last(), QStringLiteral("closeTicket()"));
    }

    void cancelledPrintsAndLogsNothing()
    {
        DateTicketToolBar bar;
        bar.setPrinter(QStringLiteral("/fp"));
        ScriptedPrompt prompt;
        prompt.cancel();
        LogCapture log;
        bar.printTicket();
        // Gives calls that may still be queued the chance to arrive, so the empty list is not just
        // a matter of timing.
        QCoreApplication::processEvents();
        QCOMPARE(prompt.asked(), 1);
        QVERIFY(m_printer->calls.isEmpty());
        QVERIFY2(log.messages().isEmpty(), qPrintable(log.text()));
    }

    void noPrinterStopsQuietly()
    {
        DateTicketToolBar bar;
        ScriptedPrompt prompt;
        prompt.answer(QStringLiteral("x"));
        LogCapture log;
        bar.printTicket();
        QCoreApplication::processEvents();
        QVERIFY(m_printer->calls.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("generisana")));
    }

    void modelWithoutBarcode()
    {
        DateTicketToolBar bar;
        bar.setItem(QStringLiteral("45"));
        bar.setPrinter(QStringLiteral("/plain"));
        ScriptedPrompt prompt;
        prompt.answer(QStringLiteral("k"));
        LogCapture log;
        bar.printTicket();
        QTRY_COMPARE_WITH_TIMEOUT(m_plain->recorded().size(), 1, 60000);
        QCoreApplication::processEvents();
        // The recorded list holds the test call alone, since this printer handles the ticket calls
        // itself; their effect shows in ticketText and in the log.
        QCOMPARE(m_plain->calls, QStringList({ "test()" }));
        QVERIFY(log.contains(QStringLiteral("method barCode not found"), QtCriticalMsg));
        // The base printer collected the text and closed the block.
        QVERIFY(log.contains(QStringLiteral("Pripremljen nefiskalni blok")));
        QCOMPARE(m_plain->ticketText, QStringLiteral("k\r\n"));
    }

private:
    BarcodePrinter *m_printer = nullptr;
    FakeFiscalPrinter *m_plain = nullptr;
};

// The tool bar is a widget, so the test needs an application object with GUI support.
QTEST_MAIN(TestDateTicketToolBar)
#include "tst_datetickettoolbar.moc"
