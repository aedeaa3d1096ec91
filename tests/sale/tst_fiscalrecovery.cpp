#include "core/prompt.h"
#include "documents/document.h"
#include "enginedatabase.h"
#include "fakedatecs.h"
#include "fakehcp.h"
#include "fiscal/drivers/datecs.h"
#include "fiscal/drivers/hcpbest.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerquestions.h"
#include "io/ports/serial/serialport.h"
#include "logcapture.h"
#include "pseudoterminal.h"
#include "registry/objectmodel.h"
#include "sale/poscore.h"
#include "scriptedprompt.h"
#include "testprogram.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Items 1 and 2 with fiscal ids 11 and 12; user 1 "ana" in shift 3; payment types cash and card; fiscal type 1.
// Document 6 is a closed sale of 26.50 paid with 30 and not fiscalised yet.
bool storeSale()
{
    const QStringList statements = enginedatabase::fiscalShopStatements()
        + QStringList {
              QStringLiteral("INSERT INTO document (id, type, type_id, number, code, issue_date, status) VALUES "
                             "(6, 'invoice', 1, 5, 'R-5', '2026-03-15 10:00:00', 'ok')"),
              QStringLiteral(
                  "INSERT INTO document_item (id, document_id, item_id, description, quantity, price, discount) "
                  "VALUES (21, 6, 1, 'Majica', 2, 3, 0), (22, 6, 2, 'Kapa', 1, 20, 2), "
                  "(23, 6, 1, 'Majica', 1, 3, 0.5)"),
              QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, received, price) VALUES "
                             "(31, 6, 1, 0, 10, 6.5), (32, 6, 3, 3, 20, 20)"),
              QStringLiteral("INSERT INTO shift (id, user_id, `start`) VALUES (3, 1, '2026-12-01 08:00:00')"),
          };
    if (!enginedatabase::addClosureColumn())
        return false;
    for (const QString &statement : statements) {
        if (!TestDatabase::exec(statement))
            return false;
    }
    return true;
}

// Kills of the random trial: eight, more for a longer trial by hand (KASA_KILL_TRIALS=40).
int randomKills()
{
    return qEnvironmentVariableIsSet("KASA_KILL_TRIALS") ? qEnvironmentVariableIntValue("KASA_KILL_TRIALS") : 8;
}

// The last of the copies of sale 6: twelve, or three for each kill of a longer trial, so that every kill
// still finds sales to fiscalise.
int lastSale()
{
    return 100 + qMax(12, randomKills() > 8 ? 3 * randomKills() : 12);
}

// Sales 101 to lastSale(): copies of sale 6.
bool storeMoreSales()
{
    if (!storeSale())
        return false;
    for (int id = 101; id <= lastSale(); ++id) {
        const QStringList statements = {
            QStringLiteral("INSERT INTO document (id, type, type_id, number, code, issue_date, status) VALUES "
                           "(%1, 'invoice', 1, %1, 'R-%1', '2026-03-15 10:00:00', 'ok')")
                .arg(id),
            QStringLiteral("INSERT INTO document_item (id, document_id, item_id, description, quantity, price, "
                           "discount) VALUES (%2, %1, 1, 'Majica', 2, 3, 0), (%3, %1, 2, 'Kapa', 1, 20, 2), "
                           "(%4, %1, 1, 'Majica', 1, 3, 0.5)")
                .arg(id)
                .arg(id * 10 + 1)
                .arg(id * 10 + 2)
                .arg(id * 10 + 3),
            QStringLiteral("INSERT INTO payment (id, document_id, payment_type_id, type, received, price) VALUES "
                           "(%2, %1, 1, 0, 10, 6.5), (%3, %1, 3, 3, 20, 20)")
                .arg(id)
                .arg(id * 10 + 1)
                .arg(id * 10 + 2),
        };
        for (const QString &statement : statements)
            if (!TestDatabase::exec(statement))
                return false;
    }
    return true;
}

// Sale 6 and its copies.
QList<int> allSales()
{
    QList<int> sales { 6 };
    for (int id = 101; id <= lastSale(); ++id)
        sales.append(id);
    return sales;
}

// The sales a counter of the kill trials fiscalises: those the test names, else all of them.
QList<int> counterSales()
{
    const QString named = qEnvironmentVariable("KASA_COUNTER_SALES");
    if (named.isEmpty())
        return allSales();
    QList<int> sales;
    for (const QString &id : named.split(QLatin1Char(',')))
        sales.append(id.toInt());
    return sales;
}

QVariant fiscalIdOf(int id)
{
    return TestDatabase::value(QStringLiteral("SELECT fiscal_id FROM document WHERE id = %1").arg(id));
}

// Sales stored as fiscalised.
int fiscalisedCount()
{
    return TestDatabase::value(
               QStringLiteral("SELECT COUNT(*) FROM document WHERE fiscal_id IS NOT NULL AND fiscal_id <> 0"))
        .toInt();
}

// Receipts in a fake printer's journal file.
int journalLines(const QString &file)
{
    QFile journal(file);
    if (!journal.open(QIODevice::ReadOnly))
        return 0;
    return journal.readAll().count('\n');
}

// The engine and a Datecs printer, or an HCP one, on a serial line to the fake printer at the other end of a
// pseudo-terminal, or on a line the test's fake printer answers elsewhere (a child process of the test).
class Counter
{
public:
    explicit Counter(bool hcp = false, const QString &linePath = QString())
        : line(pty.master(), 115200)
        , hcpLine(pty.master(), 115200)
        , hcp(hcp)
    {
        if (linePath.isEmpty()) {
            if (hcp)
                hcpLine.start();
            else
                line.start();
        }
        if (hcp)
            printer = std::make_unique<HCPBest>();
        else
            printer = std::make_unique<FP700>();
        port.setObjectName(QStringLiteral("fp-port"));
        port.setAddress(linePath.isEmpty() ? pty.otherEnd() : linePath);
        port.setBaudRate(115200);
        port.start();
        QObject::connect(&port, SIGNAL(received(QByteArray)), printer.get(), SLOT(read(QByteArray)));
        QObject::connect(printer.get(), SIGNAL(sent(QByteArray)), &port, SLOT(write(QByteArray)));
        ObjectModel::instance()->registerObject(QStringLiteral("/fp"), printer.get());
    }
    bool start(int receiptTimeout, const QString &stateFile = QString())
    {
        printer->setReceiptStateFile(stateFile);
        printer->start();
        if (!QTest::qWaitFor([this]() { return printer->workTimer != nullptr; }, 10000))
            return false;
        QMetaObject::invokeMethod(
            printer.get(), [this, receiptTimeout]() { printer->setReceiptTimeout(receiptTimeout); },
            Qt::BlockingQueuedConnection);
        engine.setFiscalPrinterId(QStringLiteral("/fp"));
        return true;
    }
    // The receipts the fake printer printed: number and total in cents.
    QList<QPair<int, qint64>> journal()
    {
        if (hcp)
            return hcpLine.with([](FakeHcp &fake) { return fake.printed; });
        return line.with([](FakeDatecs &fake) { return fake.printed; });
    }

    PseudoTerminal pty;
    FakeDatecsLine line;
    FakeHcpLine hcpLine;
    const bool hcp;
    SerialPort port;
    PosCore engine;
    // Declared after the engine: it stops before the engine's receipt goes away.
    std::unique_ptr<FiscalPrinter> printer;
};

// Answers as the operator of an HCP counter: every box is read, and the printer's question whether a receipt
// was printed is answered from the printer's journal (printed() tells) once the operator reads it; before that
// it is closed unanswered.
class JournalReader
{
public:
    explicit JournalReader(std::function<bool()> printed)
        : m_printed(std::move(printed))
    {
        Prompt::setHandler([this](const Prompt::Question &question) { return answer(question); });
    }
    ~JournalReader()
    {
        Prompt::setHandler([](const Prompt::Question &question) {
            Prompt::Answer none;
            none.text = question.value;
            return none;
        });
    }
    // Whether the operator reads the journal when asked.
    bool reads = true;
    // Boxes and questions, in order.
    QList<Prompt::Question> asked;

    int count(Prompt::Kind kind) const
    {
        int n = 0;
        for (const Prompt::Question &question : asked)
            n += question.kind == kind ? 1 : 0;
        return n;
    }

private:
    Prompt::Answer answer(const Prompt::Question &question)
    {
        asked.append(question);
        Prompt::Answer given;
        if (question.kind == Prompt::Choice && question.choices.size() == 3 && reads) {
            given.accepted = true;
            given.choice = m_printed() ? PrinterQuestions::PrintedYes : PrinterQuestions::PrintedNo;
        } else if (question.kind == Prompt::Choice) {
            given.choice = PrinterQuestions::PrintedLater;
        }
        return given;
    }

    std::function<bool()> m_printed;
};

} // namespace

// A sale whose receipt was printed while its answer was lost is fiscalised once, with the printer's number.
class TestFiscalRecovery : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> database;

private:
    // The child's part: a counter on the test's line and database that fiscalises each sale that has no number,
    // after the printer has accounted for what it kept.
    void runCounter()
    {
        Baza::dbType = qEnvironmentVariable("KASA_COUNTER_DRIVER");
        Baza::dbHost = QStringLiteral("localhost");
        Baza::dbName = qEnvironmentVariable("KASA_COUNTER_DB");
        Baza::dbUsername = qEnvironmentVariable("KASA_COUNTER_USER");
        Baza::setDbPassword(QStringLiteral("Tajna-lozinka-7"));
        // Every box is closed; the HCP printer cannot tell what became of a receipt, so the operator compares its
        // journal with the sales that have their number.
        const QString journalFile = qEnvironmentVariable("KASA_COUNTER_JOURNAL");
        JournalReader reader([journalFile]() { return journalLines(journalFile) > fiscalisedCount(); });
        const bool hcp = qEnvironmentVariable("KASA_COUNTER_PRINTER") == QLatin1String("hcp");
        QVERIFY(Baza::instance()->dbConnect());
        Counter counter(hcp, qEnvironmentVariable("KASA_COUNTER_LINE"));
        // With every setting at its default: the record of the receipts in flight is kept all the same.
        QVERIFY(counter.start(5000));
        QTRY_VERIFY_WITH_TIMEOUT(
            counter.printer->unresolvedReceipts().isEmpty() && counter.printer->resolvedOutcomes().isEmpty(), 60000);
        QSignalSpy failed(&counter.engine, &PosCore::fiscalReceiptFailed);
        for (int id : counterSales()) {
            for (int attempt = 0; attempt < 5 && fiscalIdOf(id).isNull(); ++attempt) {
                const int failures = failed.count();
                counter.engine.fiscalizeDocumentId(id);
                QTRY_VERIFY_WITH_TIMEOUT(!fiscalIdOf(id).isNull() || failed.count() > failures, 60000);
                QTRY_VERIFY_WITH_TIMEOUT(counter.printer->unresolvedReceipts().isEmpty(), 60000);
            }
            QVERIFY(!fiscalIdOf(id).isNull());
        }
    }

    // The HCP rows of printedAnswerLost: a sale whose receipt may have been printed is not fiscalised again
    // until the operator answered from the printer's journal; one that failed before is fiscalised again; in
    // the end the sale is printed once, alone.
    void hcpAnswerLost(int receiptTimeout, int code, int nth, bool carriedOut, bool mayBePrinted, bool printed)
    {
        Counter counter(true);
        counter.hcpLine.with([=](FakeHcp &fake) {
            fake.loseCode = code;
            fake.loseNth = nth;
            fake.loseCarriedOut = carriedOut;
            return 0;
        });
        QVERIFY(counter.start(receiptTimeout));
        JournalReader reader([&counter]() { return !counter.journal().isEmpty(); });
        // The operator has not looked at the journal yet.
        reader.reads = false;
        QSignalSpy failed(&counter.engine, &PosCore::fiscalReceiptFailed);
        QSignalSpy completed(&counter.engine, &PosCore::fiscalReceiptCompleted);
        QStringList told;
        connect(&counter.engine, &PosCore::fiscalReceiptFailed, this,
                [&]() { told.append(counter.engine.lastError()); });
        counter.engine.fiscalizeDocumentId(6);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(counter.journal().size(), printed ? 1 : 0);
        if (!mayBePrinted) {
            // Failed plainly: the cashier is told to fiscalise it later, and may.
            QCOMPARE(reader.count(Prompt::Message), 1);
            QVERIFY(reader.asked.first().informativeText.contains(QStringLiteral("naknadno fiskalizovati")));
            QVERIFY(counter.printer->unresolvedReceipts().isEmpty());
            counter.engine.fiscalizeDocumentId(6);
            QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        } else {
            // No "fiscalise it later": it may be printed.
            QCOMPARE(reader.count(Prompt::Message), 0);
            QVERIFY2(told.value(0).contains(QStringLiteral("mozda je odstampan")), qPrintable(told.value(0)));
            QCOMPARE(counter.printer->unresolvedReceipts(), QList<uint> { 6 });
            // The operator is asked; closed unanswered, the question comes again.
            QTRY_VERIFY_WITH_TIMEOUT(reader.count(Prompt::Choice) >= 2, 60000);
            QVERIFY2(reader.asked.last().label.contains(QStringLiteral("dokumenta 6")),
                     qPrintable(reader.asked.last().label));
            // Fiscalising it again without the answer is refused with a box; nothing is printed.
            const int boxes = reader.count(Prompt::Message);
            counter.engine.fiscalizeDocumentId(6);
            QVERIFY2(counter.engine.lastError().contains(QStringLiteral("ceka provjeru")),
                     qPrintable(counter.engine.lastError()));
            QCOMPARE(reader.count(Prompt::Message), boxes + 1);
            QTest::qWait(300);
            QCOMPARE(counter.journal().size(), printed ? 1 : 0);
            QCOMPARE(completed.count(), 0);
            // The operator reads the journal and answers.
            reader.reads = true;
            if (printed) {
                QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 60000);
                QVERIFY2(counter.engine.lastError().contains(QStringLiteral("mozete ponovo fiskalizovati")),
                         qPrintable(counter.engine.lastError()));
                QVERIFY(fiscalIdOf(6).isNull());
                counter.engine.fiscalizeDocumentId(6);
                QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
            }
        }
        // Printed once, alone: the lines of an attempt left open on the printer were cancelled.
        QCOMPARE(fiscalIdOf(6).toInt(), -1);
        QCOMPARE(counter.journal().size(), 1);
        QCOMPARE(counter.journal().first(), qMakePair(1, qint64(2900)));
        counter.engine.fiscalizeDocumentId(6);
        QVERIFY2(counter.engine.lastError().contains(QStringLiteral("vec fiskalizovan")),
                 qPrintable(counter.engine.lastError()));
        QTest::qWait(300);
        QCOMPARE(counter.journal().size(), 1);
        QVERIFY(counter.printer->unresolvedReceipts().isEmpty());
        QVERIFY(!counter.engine.busy());
    }

private slots:
    void initTestCase() { qRegisterMetaType<Document *>(); }
    void cleanup()
    {
        enginedatabase::resetTables();
        database.reset();
        TestDatabase::closeAll();
    }

    // Datecs: the close's answer lost (afterClose, the receipt's time-out). HCP: the answer to the nth frame of
    // a command of the receipt lost, after the printer carried it out or with the frame; whether the receipt
    // may have been printed (a payment went out) and whether it was.
    void printedAnswerLost_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("afterClose");
        QTest::addColumn<int>("receiptTimeout");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("mayBePrinted");
        QTest::addColumn<bool>("printed");
        const QString datecs = QStringLiteral("datecs");
        const QString hcp = QStringLiteral("hcp");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "silent")
                << driver.second << datecs << int(FakeDatecs::CloseSilent) << 3000 << 0 << 0 << true << true << true;
            QTest::newRow(driver.first + "busy")
                << driver.second << datecs << int(FakeDatecs::CloseBusy) << 3000 << 0 << 0 << true << true << true;
            // The close sent again after the power came back is refused: the printer no longer knows it.
            QTest::newRow(driver.first + "power loss") << driver.second << datecs << int(FakeDatecs::ClosePowerLoss)
                                                       << 12000 << 0 << 0 << true << true << true;
            // The receipt's commands: the cancel of a receipt left open, three sales, two payments.
            QTest::newRow(driver.first + "HCP cancel")
                << driver.second << hcp << 0 << 3000 << int(HCPBest::CmdSale) << 1 << true << false << false;
            QTest::newRow(driver.first + "HCP sale carried out")
                << driver.second << hcp << 0 << 3000 << int(HCPBest::CmdSale) << 2 << true << false << false;
            QTest::newRow(driver.first + "HCP last sale never arrived")
                << driver.second << hcp << 0 << 3000 << int(HCPBest::CmdSale) << 4 << false << false << false;
            QTest::newRow(driver.first + "HCP first payment carried out")
                << driver.second << hcp << 0 << 3000 << int(HCPBest::CmdPayment) << 1 << true << true << false;
            QTest::newRow(driver.first + "HCP last payment carried out")
                << driver.second << hcp << 0 << 3000 << int(HCPBest::CmdPayment) << 2 << true << true << true;
            QTest::newRow(driver.first + "HCP last payment never arrived")
                << driver.second << hcp << 0 << 3000 << int(HCPBest::CmdPayment) << 2 << false << true << false;
        }
    }
    void printedAnswerLost()
    {
        QFETCH(QString, printer);
        QFETCH(int, afterClose);
        QFETCH(int, receiptTimeout);
        if (!enginedatabase::open(database, storeSale))
            return;
        if (printer == QLatin1String("hcp")) {
            QFETCH(int, code);
            QFETCH(int, nth);
            QFETCH(bool, carriedOut);
            QFETCH(bool, mayBePrinted);
            QFETCH(bool, printed);
            hcpAnswerLost(receiptTimeout, code, nth, carriedOut, mayBePrinted, printed);
            return;
        }
        Counter counter;
        counter.line.with([afterClose](FakeDatecs &fake) {
            fake.afterClose = FakeDatecs::AfterClose(afterClose);
            fake.afterCloseMs = 4000;
            return 0;
        });
        QVERIFY(counter.start(receiptTimeout));
        ScriptedPrompt prompt;
        QSignalSpy failed(&counter.engine, &PosCore::fiscalReceiptFailed);
        QSignalSpy completed(&counter.engine, &PosCore::fiscalReceiptCompleted);
        // What the cashier reads when the failure comes (the answer may follow at once).
        QStringList told;
        connect(&counter.engine, &PosCore::fiscalReceiptFailed, this,
                [&]() { told.append(counter.engine.lastError()); });
        counter.engine.fiscalizeDocumentId(6);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        // No "fiscalise it later" for a receipt that may be printed; the cashier is told to wait.
        QCOMPARE(prompt.asked(), 0);
        QVERIFY2(told.value(0).contains(QStringLiteral("mozda je odstampan")), qPrintable(told.value(0)));
        QVERIFY(!counter.engine.busy());
        // The cashier tries again: refused (still waiting, in a box, or the number has come meanwhile), nothing
        // printed.
        counter.engine.fiscalizeDocumentId(6);
        const bool waiting = counter.engine.lastError().contains(QStringLiteral("ceka provjeru"));
        QVERIFY2(waiting || counter.engine.lastError().contains(QStringLiteral("vec fiskalizovan")),
                 qPrintable(counter.engine.lastError()));
        QCOMPARE(prompt.asked(), waiting ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
        QCOMPARE(fiscalIdOf(6).toInt(), 345);
        QCOMPARE(counter.journal().size(), 1);
        QCOMPARE(counter.journal().first(), qMakePair(345, qint64(2650)));
        // Once more: it has its number now.
        counter.engine.fiscalizeDocumentId(6);
        QVERIFY2(counter.engine.lastError().contains(QStringLiteral("vec fiskalizovan")),
                 qPrintable(counter.engine.lastError()));
        QTest::qWait(300);
        QCOMPARE(counter.journal().size(), 1);
        QVERIFY(!counter.engine.busy());
        QCOMPARE(prompt.asked(), waiting ? 1 : 0);
    }
    // A printer that is dead before the sale: the receipt waits behind an article read sent again and again,
    // and fails within its time-out from the hand-off; the cashier can go on and the sale keeps no number.
    void deadPrinterFreesTheCounter_data() { TestDatabase::driverRows(); }
    void deadPrinterFreesTheCounter()
    {
        if (!enginedatabase::open(database, storeSale))
            return;
        Counter counter;
        counter.line.with([](FakeDatecs &fake) {
            for (int i = 0; i < 1000; ++i)
                fake.script.append(FakeDatecs::Step { FakeDatecs::Silence, 0, 0 });
            return 0;
        });
        QVERIFY(counter.start(2000));
        ScriptedPrompt prompt;
        prompt.answer(QString());
        QSignalSpy failed(&counter.engine, &PosCore::fiscalReceiptFailed);
        counter.engine.fiscalizeDocumentId(6);
        QVERIFY(counter.engine.busy());
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QVERIFY(!counter.engine.busy());
        QCOMPARE(prompt.asked(), 1);
        QVERIFY2(prompt.questions().first().label.startsWith(QStringLiteral("Fiskalni stampac ne odgovara")),
                 qPrintable(prompt.questions().first().label));
        QVERIFY2(counter.engine.lastError().startsWith(QStringLiteral("Dokument 6 nije fiskalizovan: Fiskalni stampac "
                                                                      "ne odgovara")),
                 qPrintable(counter.engine.lastError()));
        QVERIFY(fiscalIdOf(6).isNull());
        QVERIFY(counter.journal().isEmpty());
        // The next hand-off is taken, not refused as queued.
        counter.engine.fiscalizeDocumentId(6);
        QVERIFY(counter.engine.busy());
        QVERIFY(!counter.engine.lastError().startsWith(QStringLiteral("Fiskalni racun u toku")));
    }

    // A sale closed while the journal is read waits behind the read, longer than its time-out while lines keep
    // coming, and prints once the read has reached the journal's end; the cashier is told why it waits.
    void saleDuringJournalReadWaits_data() { TestDatabase::driverRows(); }
    void saleDuringJournalReadWaits()
    {
        if (!enginedatabase::open(database, storeSale))
            return;
        const int journalLines = 200;
        Counter counter;
        counter.line.with([](FakeDatecs &fake) {
            for (int i = 1; i <= journalLines; ++i)
                fake.klen.append({ QDateTime(), "linija " + QByteArray::number(i) });
            fake.answerDelayMs = 15;
            return 0;
        });
        QVERIFY(counter.start(2000));
        QSignalSpy lines(counter.printer.get(), &FiscalPrinter::receivedKlen);
        QSignalSpy completed(&counter.engine, &PosCore::fiscalReceiptCompleted);
        QSignalSpy failed(&counter.engine, &PosCore::fiscalReceiptFailed);
        int linesAtCompletion = -1;
        connect(&counter.engine, &PosCore::fiscalReceiptCompleted, this, [&]() { linesAtCompletion = lines.count(); });
        const QDateTime now = QDateTime::currentDateTime();
        counter.printer->readKlen(now.addDays(-1), now.addDays(1));
        QTRY_VERIFY_WITH_TIMEOUT(lines.count() >= 3, 60000);
        ScriptedPrompt prompt;
        counter.engine.fiscalizeDocumentId(6);
        QCOMPARE(prompt.asked(), 1);
        QCOMPARE(prompt.questions().first().kind, Prompt::Message);
        QVERIFY2(prompt.questions().first().label.contains(QStringLiteral("cita elektronski zurnal")),
                 qPrintable(prompt.questions().first().label));
        QVERIFY(counter.engine.lastError().contains(QStringLiteral("cita elektronski zurnal")));
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 120000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(linesAtCompletion, journalLines);
        QCOMPARE(lines.last().first().toString(), QStringLiteral("linija %1\n").arg(journalLines));
        QVERIFY(!counter.printer->readingJournal());
        QCOMPARE(fiscalIdOf(6).toInt(), 345);
        QCOMPARE(counter.journal().size(), 1);
        QTest::qWait(300);
        QCOMPARE(lines.count(), journalLines);
    }

    // The counter killed at random moments while it fiscalises the sales, started again each time: in the
    // end every sale is printed once and has the number of its own receipt.
    void killedAndStartedAgain_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("hcp");
        QTest::newRow("sqlite") << QStringLiteral("QSQLITE") << false;
        QTest::newRow("mysql") << QStringLiteral("QMYSQL") << false;
        // The HCP printer gives no numbers: every sale printed once, each receipt alone.
        QTest::newRow("sqlite: HCP") << QStringLiteral("QSQLITE") << true;
        QTest::newRow("mysql: HCP") << QStringLiteral("QMYSQL") << true;
    }
    void killedAndStartedAgain()
    {
        if (qEnvironmentVariableIsSet("KASA_COUNTER_LINE")) {
            runCounter();
            return;
        }
        if (!enginedatabase::open(database, storeMoreSales))
            return;
        QFETCH(QString, driver);
        QFETCH(bool, hcp);
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        QTemporaryDir dir;
        const QString journalFile = dir.filePath(QStringLiteral("hcp-zurnal"));
        FakeDatecsLine line(pty.master(), 115200);
        FakeHcpLine hcpLine(pty.master(), 115200);
        hcpLine.with([&journalFile](FakeHcp &fake) {
            fake.journalFile = journalFile;
            return 0;
        });
        if (hcp)
            hcpLine.start();
        else
            line.start();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KASA_COUNTER_LINE"), pty.otherEnd());
        environment.insert(QStringLiteral("KASA_COUNTER_PRINTER"), hcp ? QStringLiteral("hcp") : QString());
        environment.insert(QStringLiteral("KASA_COUNTER_JOURNAL"), journalFile);
        environment.insert(QStringLiteral("KASA_COUNTER_DRIVER"), driver);
        environment.insert(QStringLiteral("KASA_COUNTER_DB"), database->name());
        environment.insert(QStringLiteral("KASA_COUNTER_USER"), database->user());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QStringList arguments = testprogram::arguments(
            { QStringLiteral("killedAndStartedAgain:") + QString::fromLatin1(QTest::currentDataTag()) });
        QStringList moments;
        const int kills = randomKills();
        const QList<int> killTrialSales = allSales();
        for (int trial = 0; trial <= kills; ++trial) {
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(testprogram::program(), arguments);
            QVERIFY(child.waitForStarted(30000));
            if (trial < kills) {
                const int moment = 150 + QRandomGenerator::global()->bounded(800);
                moments.append(QString::number(moment));
                QTest::qWait(moment);
                // A counter that ended by itself has fiscalised the sale already, or failed.
                if (child.state() != QProcess::NotRunning) {
                    child.kill();
                    QVERIFY(child.waitForFinished(30000));
                } else {
                    moments.last() += QStringLiteral(" (ended by itself)");
                    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                             qPrintable(QString::fromUtf8(child.readAll()).right(4000)));
                }
                continue;
            }
            QVERIFY(child.waitForFinished(120000));
            const QString output = QString::fromUtf8(child.readAll());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(moments.join(QLatin1Char(' ')) + QLatin1Char('\n') + output.right(3000)));
        }
        const auto journal = hcp ? hcpLine.with([](FakeHcp &fake) { return fake.printed; })
                                 : line.with([](FakeDatecs &fake) { return fake.printed; });
        line.stop();
        hcpLine.stop();
        // Every sale printed once, each with the number of its own receipt.
        QString trials = QStringLiteral("killed after ") + moments.join(QStringLiteral(", ")) + " ms; printed";
        for (const auto &receipt : journal)
            trials += QLatin1Char(' ') + QString::number(receipt.first);
        trials += QStringLiteral("; stored");
        for (int id : killTrialSales)
            trials += QStringLiteral(" %1:%2").arg(id).arg(fiscalIdOf(id).toString());
        QVERIFY2(journal.size() == killTrialSales.size(), qPrintable(trials));
        QSet<int> numbers;
        for (const auto &receipt : journal) {
            QCOMPARE(receipt.second, qint64(hcp ? 2900 : 2650));
            numbers.insert(receipt.first);
        }
        if (hcp) {
            // No number to match: each sale stored as printed without one.
            for (int id : killTrialSales)
                QVERIFY2(fiscalIdOf(id).toInt() == -1, qPrintable(trials));
            qInfo().noquote() << trials;
            return;
        }
        QSet<int> stored;
        for (int id : killTrialSales)
            stored.insert(fiscalIdOf(id).toInt());
        QVERIFY2(stored == numbers, qPrintable(trials));
        qInfo().noquote() << trials;
    }

    // The counter killed at set moments of the hand-off and the close of its first sale, then started again:
    // both sales printed once, each with the number of its own receipt.
    void killedAtAMoment_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("carriedOut");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "test command not carried out") << driver.second << 0x50 << false;
            QTest::newRow(driver.first + "receipt opened") << driver.second << 0x30 << true;
            QTest::newRow(driver.first + "sale line carried out") << driver.second << 0x34 << true;
            QTest::newRow(driver.first + "paid") << driver.second << 0x35 << true;
            QTest::newRow(driver.first + "close not carried out") << driver.second << 0x38 << false;
            QTest::newRow(driver.first + "close carried out") << driver.second << 0x38 << true;
        }
    }
    void killedAtAMoment()
    {
        if (qEnvironmentVariableIsSet("KASA_COUNTER_LINE")) {
            runCounter();
            return;
        }
        QFETCH(QString, driver);
        QFETCH(int, code);
        QFETCH(bool, carriedOut);
        if (!enginedatabase::open(database, storeMoreSales))
            return;
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        FakeDatecsLine line(pty.master(), 115200);
        line.with([code, carriedOut](FakeDatecs &fake) {
            fake.holdCode = code;
            fake.holdAfterExecute = carriedOut;
            return 0;
        });
        line.start();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KASA_COUNTER_LINE"), pty.otherEnd());
        environment.insert(QStringLiteral("KASA_COUNTER_SALES"), QStringLiteral("6,101"));
        environment.insert(QStringLiteral("KASA_COUNTER_DRIVER"), driver);
        environment.insert(QStringLiteral("KASA_COUNTER_DB"), database->name());
        environment.insert(QStringLiteral("KASA_COUNTER_USER"), database->user());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QStringList arguments = testprogram::arguments(
            { QStringLiteral("killedAtAMoment:") + QString::fromLatin1(QTest::currentDataTag()) });
        {
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(testprogram::program(), arguments);
            QVERIFY(child.waitForStarted(30000));
            QVERIFY(
                QTest::qWaitFor([&line]() { return line.with([](FakeDatecs &fake) { return fake.held; }); }, 120000));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
        }
        line.with([](FakeDatecs &fake) {
            fake.holdCode = -1;
            fake.held = false;
            return 0;
        });
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(testprogram::program(), arguments);
        QVERIFY(child.waitForStarted(30000));
        QVERIFY(child.waitForFinished(180000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output.right(3000)));
        const auto journal = line.with([](FakeDatecs &fake) { return fake.printed; });
        line.stop();
        QString printed = QStringLiteral("printed");
        for (const auto &receipt : journal)
            printed += QLatin1Char(' ') + QString::number(receipt.first);
        printed += QStringLiteral("; stored %1 and %2").arg(fiscalIdOf(6).toString(), fiscalIdOf(101).toString());
        QVERIFY2(journal.size() == 2, qPrintable(printed));
        QSet<int> numbers;
        for (const auto &receipt : journal) {
            QCOMPARE(receipt.second, qint64(2650));
            numbers.insert(receipt.first);
        }
        QVERIFY2((QSet<int> { fiscalIdOf(6).toInt(), fiscalIdOf(101).toInt() }) == numbers, qPrintable(printed));
    }

    // The program was stopped between the printer and the save: at the next start the receipt it was closing
    // is checked on the printer; a printed one gets its number, one that was not printed may be fiscalised.
    void restartAfterAStop_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("hcp");
        QTest::addColumn<bool>("printed");
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "printed") << driver.second << false << true;
            QTest::newRow(driver.first + "left open") << driver.second << false << false;
            // The HCP printer cannot be asked: the operator answers from its journal.
            QTest::newRow(driver.first + "HCP printed") << driver.second << true << true;
            QTest::newRow(driver.first + "HCP left open") << driver.second << true << false;
        }
    }
    void restartAfterAStop()
    {
        QFETCH(bool, hcp);
        QFETCH(bool, printed);
        if (!enginedatabase::open(database, storeSale))
            return;
        Counter counter(hcp);
        // Where the printer keeps its record by default: no setting names it.
        const QString state = counter.printer->defaultReceiptStateFile();
        {
            QFile file(state);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(hcp ? "6,0\n" : "6,345\n");
        }
        // The receipt the printer printed before the stop, or the one it holds open (paid in part).
        const QPair<int, qint64> receipt = hcp ? qMakePair(1, qint64(2900)) : qMakePair(345, qint64(2650));
        if (hcp) {
            counter.hcpLine.with([printed, receipt](FakeHcp &fake) {
                if (printed) {
                    fake.printed.append(receipt);
                    fake.nextNumber = 2;
                } else {
                    fake.receiptOpen = true;
                    fake.receiptTotal = 2900;
                    fake.receiptPaid = 1000;
                }
                return 0;
            });
        } else {
            counter.line.with([printed](FakeDatecs &fake) {
                if (printed) {
                    fake.printed.append({ 345, 2650 });
                    fake.nextNumber = 346;
                } else {
                    fake.receiptOpen = true;
                    fake.receiptTotal = 2650;
                }
                return 0;
            });
        }
        JournalReader reader([&counter]() { return !counter.journal().isEmpty(); });
        QSignalSpy completed(&counter.engine, &PosCore::fiscalReceiptCompleted);
        QSignalSpy failed(&counter.engine, &PosCore::fiscalReceiptFailed);
        LogCapture log;
        QVERIFY(counter.start(20000));
        QVERIFY(log.contains(QStringLiteral("Zakljuceno 1 fiskalnih dokumenata bez fiskalnog broja"), QtWarningMsg)
                || completed.count() == 1);
        if (printed) {
            QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
            QCOMPARE(fiscalIdOf(6).toInt(), hcp ? -1 : 345);
            QCOMPARE(counter.engine.unfiscalisedCount(), 0);
            counter.engine.fiscalizeDocumentId(6);
            QVERIFY2(counter.engine.lastError().contains(QStringLiteral("vec fiskalizovan")),
                     qPrintable(counter.engine.lastError()));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
            QVERIFY(fiscalIdOf(6).isNull());
            QCOMPARE(counter.engine.unfiscalisedCount(), 1);
            QVERIFY2(counter.engine.lastError().contains(QStringLiteral("nije odstampan")),
                     qPrintable(counter.engine.lastError()));
            // The open receipt was cancelled; now it may go out, once.
            counter.engine.fiscalizeDocumentId(6);
            QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 60000);
            QCOMPARE(fiscalIdOf(6).toInt(), hcp ? -1 : 345);
        }
        // Only the HCP printer had to ask the operator, once.
        QCOMPARE(reader.count(Prompt::Choice), hcp ? 1 : 0);
        QCOMPARE(counter.journal().size(), 1);
        QCOMPARE(counter.journal().first(), receipt);
        QTRY_VERIFY_WITH_TIMEOUT(counter.printer->unresolvedReceipts().isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(state), 60000);
    }
};

QTEST_MAIN(TestFiscalRecovery)
#include "tst_fiscalrecovery.moc"
