/*
 * Feeds prepared reply frames to the driver through a harness and looks at what is left of its
 * command queue. Commands are queued, a tick sends the head, and the reply then decides whether
 * the head goes, stays or takes the whole queue with it. The tests read the driver's queue, its
 * waiting state, its signals and the captured log. A tick has to come before the reply, because a
 * reply with no command in flight takes the path for late ones.
 */
#include "driverharness.h"
#include "epsonframes.h"
#include "fiscal/drivers/epsontmt81f.h"
#include "logcapture.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using namespace EpsonFrames;

// How each Epson TM-T81F reply ends the command in flight: finished (the head is removed), kept waiting
// (the head stays in flight) or cancelled (the queue is emptied), and what it queues and reports on the way.
class TestEpsonTMT81FResponses : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. Rows compare log texts, so debug output of these categories has
    // to be on or such messages would never reach LogCapture.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    void ends_data()
    {
        // "left" holds the command codes still queued after the reply, head first. An empty
        // "error" means that lastErrorChanged must not be emitted at all, while "logged" is always
        // looked for.
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logged");
        const QByteArray ok = QByteArray::fromHex("ffff");
        const QByteArray zero = QByteArray::fromHex("0000");
        // Behind every command in flight a status request waits.
        QTest::newRow("status") << 0x70 << QByteArray() << QList<int> { 0x70 } << false << QString()
                                << QStringLiteral(" spreman za rad");
        QTest::newRow("deposit done") << 0x14 << QByteArray::fromHex("0001") << QList<int> { 0x70 } << false
                                      << QString() << QStringLiteral(" izvrsena Uplata/Isplata");
        // A refusal that cancels empties the queue, so the status request behind it is lost as
        // well, not only the refused command.
        QTest::newRow("deposit refused") << 0x14 << zero << QList<int>() << false
                                         << QStringLiteral("Uplata/Isplata NIJE IZVRSENA")
                                         << QStringLiteral(" Uplata/Isplata NIJE IZVRSENA");
        QTest::newRow("transaction done") << 0x2E << QByteArray::fromHex("0001") << QList<int> { 0x70 } << false
                                          << QString() << QStringLiteral(" Izvrsena transakcija ");
        // The first two bytes 00 00 mark the refusal and the next two hold the reason: 00 0D is
        // printed as 0x000d.
        QTest::newRow("transaction refused") << 0x2E << QByteArray::fromHex("0000000d") << QList<int>() << false
                                             << QStringLiteral(" Komanda: 0x2E NIJE IZVRSENA, kod greske = 0x000d")
                                             << QStringLiteral(" Komanda: 0x2E NIJE IZVRSENA, kod greske = 0x000d");
        // The date read back goes in front, behind the command in flight.
        QTest::newRow("summer time set") << 0x39 << ok << QList<int> { 0x3E, 0x70 } << false << QString()
                                         << QStringLiteral(" Podeseno Ljetnje/Zimsko racunaje vremena");
        QTest::newRow("summer time refused")
            << 0x39 << zero << QList<int>() << false << QStringLiteral("Ljetnje/Zimsko racunaje vremena NIJE PODESENO")
            << QStringLiteral(" Ljetnje/Zimsko racunaje vremena NIJE PODESENO");
        // The date is read back after a refusal too, so 0x3E is queued in front here just as after
        // a success, and no error is reported.
        QTest::newRow("clock refused") << 0x3D << zero << QList<int> { 0x3E, 0x70 } << false << QString()
                                       << QStringLiteral("Datum i vrijeme NISU uspjesno podeseni");
        // Here the follow-up command 0x2C goes to the back, behind the waiting status request,
        // unlike 0x3E, which goes to the front.
        QTest::newRow("ticket not opened") << 0x18 << zero << QList<int> { 0x70, 0x2C } << false << QString()
                                           << QStringLiteral(" Komanda: Otvori tiket NIJE IZVRSENA");
        QTest::newRow("ticket not closed") << 0x2F << zero << QList<int> { 0x70, 0x2C } << false << QString()
                                           << QStringLiteral(" Komanda: Zatvori tiket NIJE IZVRSENA");
        // Failures that are only logged: the queue goes on.
        QTest::newRow("receipt not opened") << 0x2D << zero << QList<int> { 0x70 } << false << QString()
                                            << QStringLiteral("Greska prilikom otvaranja fiskalnog bloka ");
        // 00 01 means failure for this command, although the same two bytes mean success for 0x14
        // and 0x2E above. The meaning of a payload depends on the command code.
        QTest::newRow("drawer not opened")
            << 0x31 << QByteArray::fromHex("0001") << QList<int> { 0x70 } << false << QString()
            << QStringLiteral("Fioka za novac NIJE otvorena, da li je otvoren fiskalni blok?");
        QTest::newRow("articles not deleted")
            << 0x34 << zero << QList<int> { 0x70 } << false << QString() << QStringLiteral("GRESKA BRISANJA ARTIKALA");
        QTest::newRow("tax rates programmed") << 0x36 << ok << QList<int> { 0x70 } << false << QString()
                                              << QStringLiteral("Poreske stope uspjesno programirane");
        QTest::newRow("no copy") << 0x51 << zero << QList<int> { 0x70 } << false << QString()
                                 << QStringLiteral("Greska stampanja duplikata racuna ");
        QTest::newRow("report refused") << 0x33 << zero << QList<int> { 0x70 } << false << QString()
                                        << QStringLiteral("Komanda nije izvrsena X/Z izvjestaj");
        // A code the driver does not decode still finishes its command; otherwise the queue would
        // stop at it. The log shows the code in hex, 13 for 0x13.
        QTest::newRow("code without decoding") << 0x13 << QByteArray::fromHex("01") << QList<int> { 0x70 } << false
                                               << QString() << QStringLiteral(" Komanda  13  nije obradjena");
        // The printer's own errors: paper and display wait, the others cancel.
        QTest::newRow("no paper") << 0x6F << QByteArray::fromHex("02") << QList<int> { 0x70, 0x70 } << true
                                  << QStringLiteral("Nema papira")
                                  << QStringLiteral(" Komanda 0x6F greska =  Nema papira");
        // 2A is error 42. It differs from the row above in that the queue is emptied and nothing
        // is awaited any more.
        QTest::newRow("no SD card") << 0x6F << QByteArray::fromHex("2a") << QList<int>() << false
                                    << QStringLiteral("Nedostaje SD kartica")
                                    << QStringLiteral(" Komanda 0x6F greska =  Nedostaje SD kartica");
        // Busy is no error: the head stays in flight and no error signal is emitted.
        QTest::newRow("busy") << 0x71 << QByteArray() << QList<int> { 0x70, 0x70 } << true << QString()
                              << QStringLiteral("zauzet...");
    }
    void ends()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, left);
        QFETCH(bool, waiting);
        QFETCH(QString, error);
        QFETCH(QString, logged);
        DriverHarness<EpsonTMT81F> h;
        FiscalPrinterCommand command;
        // The reply to 0x71 and 0x6F answers any command: a status request stands for it.
        command.code = quint32(code == 0x71 || code == 0x6F ? 0x70 : code);
        // The command under test must be queued first, so that it is the head and the status
        // request is the one behind it. The tick then sends the head alone, which the size of 1
        // confirms.
        h.driver.addCommand(command);
        h.driver.getStatus();
        h.tick();
        QCOMPARE(h.takeSent().size(), 1);
        // The spy and the log capture are created after the sending, so what they hold comes from
        // the reply.
        QSignalSpy errors(&h.driver, &FiscalPrinter::lastErrorChanged);
        LogCapture log;
        h.reply(reply(quint8(code), payload));
        QList<int> codes;
        // qAsConst keeps the loop from detaching, that is copying, the Qt container.
        for (const FiscalPrinterCommand &queued : qAsConst(h.driver.commands))
            codes.append(int(queued.code));
        QCOMPARE(codes, left);
        QCOMPARE(h.driver.waitingResponse(), waiting);
        // value() returns a default on an empty list, so a missing signal shows up as a text
        // mismatch and not as an index out of range. Only the first signal is compared.
        if (error.isEmpty())
            QCOMPARE(errors.count(), 0);
        else
            QCOMPARE(errors.value(0).value(0).toString(), error);
        QVERIFY2(log.contains(logged), qPrintable(log.text()));
    }

    // A reply that arrives twice is processed once; one that matches the head's code but not its data leaves
    // the head in place.
    void repeatedAndForeignReplies()
    {
        // Three equal requests are queued. The first reply removes one, and after the second tick
        // the same bytes arrive again while an equal command is in flight. Code and data would
        // fit, yet the queue must stay at 2 and the driver must go on waiting.
        DriverHarness<EpsonTMT81F> h;
        h.driver.getStatus();
        h.driver.getStatus();
        h.driver.getStatus();
        h.tick();
        const QByteArray answer = reply(0x70);
        h.reply(answer);
        QCOMPARE(h.driver.commands.size(), 2);
        h.tick();
        LogCapture log;
        h.reply(answer);
        QVERIFY(log.contains(QStringLiteral("ponovljen odgovor")));
        QCOMPARE(h.driver.commands.size(), 2);
        QVERIFY(h.driver.waitingResponse());
        // The record of the command in flight gets data that the head of the queue does not have,
        // so the two no longer match. The reply below ends the waiting but must not remove the
        // head.
        h.driver.currentCommand.data = QByteArray::fromHex("01");
        // The third argument makes this frame differ from the one before it; an identical frame
        // would be dropped as a repeat.
        h.reply(reply(0x70, QByteArray(), 7));
        QCOMPARE(h.driver.commands.size(), 2);
        QVERIFY(!h.driver.waitingResponse());
    }

    // A reply with nothing in flight is late: logged, nothing removed.
    void lateReply()
    {
        // No command is queued and no tick is made, so nothing is in flight when the reply comes.
        // The fastRollCall signal is still expected once.
        DriverHarness<EpsonTMT81F> h;
        LogCapture log;
        QSignalSpy fast(&h.driver, &FiscalPrinter::fastRollCall);
        h.reply(reply(0x70));
        QVERIFY(log.contains(QStringLiteral("stigao zakasnjeli odgovor")));
        QCOMPARE(fast.count(), 1);
        QVERIFY(h.driver.commands.isEmpty());
    }
};

QTEST_MAIN(TestEpsonTMT81FResponses)
#include "tst_epsontmt81fresponses.moc"
