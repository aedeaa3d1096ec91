#include "app/mainapp.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "scriptedprompt.h"
#include "testdatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString printerPort;
QString laneLinePort;

// The installation answered as the one who installs it would, with the fakes' lines for the two serial ports.
Prompt::Answer install(const Prompt::Question &question)
{
    Prompt::Answer answer;
    answer.accepted = true;
    answer.text = question.kind == Prompt::Secret ? QStringLiteral("Prva lozinka 1") : question.value;
    if (question.label.endsWith(QLatin1String("Serijski port za fiskalni stampac")))
        answer.text = printerPort;
    if (question.label.endsWith(QLatin1String("Serijski port RS485")))
        answer.text = laneLinePort;
    return answer;
}

QStringList column(const QString &statement)
{
    return TestDatabase::column(statement);
}

QList<QByteArray> lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> all = file.readAll().split('\n');
    all.removeAll(QByteArray());
    return all;
}

// A helper program started by the test, whose first line is the path of its line.
bool startFake(QProcess *process, const QString &program, const QStringList &arguments, QString *path)
{
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    if (!process->waitForStarted())
        return false;
    QDeadlineTimer deadline(60000);
    while (!process->canReadLine() && !deadline.hasExpired())
        process->waitForReadyRead(500);
    *path = QString::fromLocal8Bit(process->readLine()).trimmed();
    return !path->isEmpty();
}

void stop(QProcess *process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(20000))
        process->kill();
    process->waitForFinished(5000);
}

bool xdotool(const QStringList &arguments, const QString &display, QByteArray *output = nullptr)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(30000))
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

// The parking installation as a site runs it: the program on a fresh parking database, its lanes behind the fake
// lane controllers and its fiscal printer the fake Datecs printer. A car at the entry takes a ticket, the
// cashier types its number at the pay desk and takes the payment, and the receipt comes out of the printer.
class TestParkingDesk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The scenario's classes, as the loader of the installation sees them.
        auto *app = new MainApp;
        app->registerObjects();
        delete app;
    }

    void ticketPaidAtTheDesk()
    {
        if (!TestDatabase::available(QStringLiteral("QMYSQL")))
            QSKIP(TestDatabase::skipReason());
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("the pay desk is typed at on Xvfb with xdotool, and one of them is missing");
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());

        const QString receipts = m_dir.filePath(QStringLiteral("fake-fp-journal"));
        const QString tickets = m_dir.filePath(QStringLiteral("fake-tickets"));
        QProcess printer;
        QProcess lanes;
        QProcess screen;
        QProcess kasa;
        const auto cleanup = qScopeGuard([&] {
            stop(&kasa);
            stop(&screen);
            stop(&lanes);
            stop(&printer);
            printerPort.clear();
            laneLinePort.clear();
        });
        QVERIFY(startFake(&printer, QStringLiteral(FAKE_DATECS), { "115200", "0", receipts }, &printerPort));
        QVERIFY(startFake(&lanes, QStringLiteral(FAKE_LANES), { tickets }, &laneLinePort));
        {
            Prompt::setHandler(&install);
            const auto restore = qScopeGuard([] { Prompt::setHandler(&ScriptedPrompt::cancelAll); });
            Baza::instance()->dbExecFile(Baza::scriptFolder + QStringLiteral("parking.sql"));
        }
        QCOMPARE(column(QStringLiteral("SELECT value FROM object_property WHERE name = 'address' AND object_id = "
                                       "(SELECT id FROM object WHERE path = '/plc-port')")),
                 QStringList { laneLinePort });

        // A screen of its own, whichever number is free; it writes the number on its output.
        screen.start(QStringLiteral("Xvfb"), { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1366x768x24" });
        QVERIFY(screen.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(screen.canReadLine(), 60000);
        const QString display = QLatin1Char(':') + QString::fromLatin1(screen.readLine()).trimmed();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        kasa.setProcessEnvironment(environment);
        kasa.setWorkingDirectory(m_dir.path());
        kasa.setProcessChannelMode(QProcess::MergedChannels);
        kasa.start(QStringLiteral(KASA_BINARY),
                   { "--multiple", "--db-type", Baza::dbType, "--db-host", Baza::dbHost, "--db-name", Baza::dbName,
                     "--db-username", Baza::dbUsername, "--db-password", Baza::dbPassword() });
        QVERIFY(kasa.waitForStarted());
        QByteArray output;
        const auto readOutput = [&] {
            output += kasa.readAll();
            return output;
        };
        // Both serial ports open: the printer's and the lanes' line.
        QTRY_VERIFY_WITH_TIMEOUT(readOutput().count("Otvoren serijski port") >= 2, 120000);
        QByteArray window;
        const QString pid = QString::number(kasa.processId());
        QTRY_VERIFY_WITH_TIMEOUT(xdotool({ "search", "--onlyvisible", "--pid", pid, "--name", "." }, display, &window)
                                     && !window.isEmpty(),
                                 120000);
        window = window.split('\n').first();
        // The desk takes the screen and no more: the amount due and the receipt and barrier keys are on it.
        QByteArray geometry;
        QTRY_VERIFY_WITH_TIMEOUT(
            xdotool({ "getwindowgeometry", "--shell", QString::fromLatin1(window) }, display, &geometry)
                && geometry.contains("WIDTH=1366\nHEIGHT=768\n"),
            60000);

        // A car stands on the entry's front loop and its driver presses the button, until a ticket comes (the
        // entry gate may not have heard from its controller yet when the first press comes).
        QDeadlineTimer ticketDeadline(120000);
        QDeadlineTimer nextPress(0);
        while (lines(tickets).isEmpty() && !ticketDeadline.hasExpired()) {
            if (nextPress.hasExpired()) {
                lanes.write("car !B\n");
                nextPress.setRemainingTime(5000);
            }
            QTest::qWait(100);
        }
        QVERIFY2(!lines(tickets).isEmpty(), readOutput().constData());
        const QByteArray printed = QByteArray::fromPercentEncoding(lines(tickets).first());
        const QRegularExpressionMatch number
            = QRegularExpression(QStringLiteral("PARKING\n\n(\\d+)\n")).match(QString::fromLatin1(printed));
        QVERIFY2(number.hasMatch(), printed.constData());
        const QString ticket = number.captured(1);
        // The entry is stamped as printed: the ticket is valid at the pay desk.
        QTRY_COMPARE_WITH_TIMEOUT(
            column(QStringLiteral("SELECT receipt_date IS NOT NULL FROM document WHERE id = ") + ticket),
            QStringList { "1" }, 30000);
        QCOMPARE(column(QStringLiteral("SELECT status FROM document WHERE id = ") + ticket), QStringList { "open" });
        QVERIFY(lines(receipts).isEmpty());

        // The cashier: a new ticket (F5 puts the cursor in the ticket number), its number, Enter, the receipt (F3).
        QVERIFY(xdotool({ "windowfocus", "--sync", QString::fromLatin1(window) }, display));
        QVERIFY(xdotool({ "key", "--delay", "100", "F5" }, display));
        QVERIFY(xdotool({ "type", "--delay", "60", ticket }, display));
        QVERIFY(xdotool({ "key", "--delay", "100", "Return", "F3" }, display));

        // Paid by the car tariff (the day or the night hour), saved, and its fiscal number written back.
        QTRY_VERIFY2_WITH_TIMEOUT(
            column(QStringLiteral("SELECT fiscal_id FROM document WHERE id = ") + ticket).value(0).toInt() > 0,
            readOutput().constData(), 60000);
        QCOMPARE(column(QStringLiteral("SELECT type FROM document WHERE id = ") + ticket), QStringList { "invoice" });
        QCOMPARE(column(QStringLiteral("SELECT payment_date IS NOT NULL FROM document WHERE id = ") + ticket),
                 QStringList { "1" });
        QCOMPARE(column(QStringLiteral("SELECT status FROM document WHERE id = ") + ticket), QStringList { "ok" });
        QCOMPARE(column(QStringLiteral("SELECT description FROM document WHERE id = ") + ticket),
                 QStringList { "Automobil" });
        const QStringList items
            = column(QStringLiteral("SELECT item_id FROM document_item WHERE document_id = ") + ticket);
        QVERIFY(!items.isEmpty());
        for (const QString &item : items)
            QVERIFY2(item == QLatin1String("1") || item == QLatin1String("2"), qPrintable(item));
        const int total
            = column(QStringLiteral("SELECT ROUND(SUM(quantity * price) * 100) FROM document_item WHERE document_id = ")
                     + ticket)
                  .value(0)
                  .toInt();
        QVERIFY(total > 0);
        QCOMPARE(column(QStringLiteral("SELECT ROUND(SUM(price) * 100) FROM payment WHERE document_id = ") + ticket),
                 QStringList { QString::number(total) });

        // One receipt on the printer, with the ticket's fiscal number and its total.
        const QString fiscal = column(QStringLiteral("SELECT fiscal_id FROM document WHERE id = ") + ticket).value(0);
        const QList<QByteArray> journal = lines(receipts);
        QCOMPARE(journal.size(), 1);
        const QList<QByteArray> fields = journal.first().split(',');
        QCOMPARE(QString::fromLatin1(fields.value(0)), fiscal);
        QCOMPARE(fields.value(1).toInt(), total);

        QStringList errors;
        for (const QByteArray &line : readOutput().split('\n')) {
            if (line.contains("ERROR\t"))
                errors << QString::fromLocal8Bit(line);
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestParkingDesk)
#include "tst_parkingdesk.moc"
