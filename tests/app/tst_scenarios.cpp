#include "app/mainapp.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "logcapture.h"
#include "pseudoterminal.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString password = QStringLiteral("Prva lozinka 1");
// The fiscal printer's port, when the test has started a fake printer for the installation.
QString printerPort;
// The port of the parking lanes' controller line, when the test has opened one for the installation.
QString laneLinePort;
// The ports of fake devices the test has started, by the end of the question that asks for them.
QMap<QString, QString> devicePorts;

// Answers an installation as a person who takes every proposal would, and types the first user's password.
Prompt::Answer install(const Prompt::Question &question)
{
    Prompt::Answer answer;
    answer.accepted = true;
    answer.text = question.kind == Prompt::Secret ? password : question.value;
    if (!printerPort.isEmpty() && question.label.endsWith(QLatin1String("Serijski port za fiskalni stampac")))
        answer.text = printerPort;
    if (!laneLinePort.isEmpty() && question.label.endsWith(QLatin1String("Serijski port RS485")))
        answer.text = laneLinePort;
    for (auto it = devicePorts.cbegin(); it != devicePorts.cend(); ++it) {
        if (question.label.endsWith(it.key()))
            answer.text = it.value();
    }
    return answer;
}

QStringList column(const QString &statement)
{
    return TestDatabase::column(statement);
}

} // namespace

// Each installation the program carries, loaded on its dialect as the first start loads it, and then the program
// started on it: every object names a class the program has, the first user administers it, and nothing fails.
class TestScenarios : public QObject
{
    Q_OBJECT

private:
    MainApp *m_app = nullptr;
    QTemporaryDir m_dir;

    // The program on the database the test made; its output once configuration has reached a
    // marker object configured last, or the failure.
    QString startProgram(QByteArray *output)
    {
        // A timer sorted after every path, so that its property line comes when the rest is configured.
        TestDatabase::exec(QStringLiteral("INSERT INTO object (id, path, `group`, class, name, config, active) "
                                          "VALUES (999, '/~kraj', 'test', 'Timer', 'kraj', 'interval=100', 3)"));
        TestDatabase::exec(QStringLiteral(
            "INSERT INTO object_property (id, object_id, name, value) VALUES (999, 999, 'singleShot', 'true')"));
        TestDatabase::closeAll();
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // With its windows, on a screen of its own: every object of the installation is made.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KASA_BINARY),
                      { "--multiple", "--db-type", Baza::dbType, "--db-host", Baza::dbHost, "--db-name", Baza::dbName,
                        "--db-username", Baza::dbUsername, "--db-password", Baza::dbPassword });
        if (!process.waitForStarted())
            return QStringLiteral("the program did not start");
        // Waits for the marker, or for the end of the program, within a generous bound.
        QDeadlineTimer deadline(120000);
        while (!output->contains("property `singleShot` set") && process.state() == QProcess::Running
               && !deadline.hasExpired()) {
            process.waitForReadyRead(500);
            *output += process.readAll();
        }
        const bool running = process.state() == QProcess::Running;
        process.terminate();
        if (!process.waitForFinished(20000))
            process.kill();
        *output += process.readAll();
        if (!running)
            return QStringLiteral("the program ended at start");
        return output->contains("property `singleShot` set") ? QString()
                                                             : QStringLiteral("the configuration did not end");
    }

private slots:
    void initTestCase()
    {
        m_app = new MainApp;
        m_app->registerObjects();
    }
    void cleanupTestCase()
    {
        delete m_app;
        Prompt::setHandler(Prompt::Handler());
    }

    void installation_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("hasUser");
        // The class the installation names that the program does not have yet, if any.
        QTest::addColumn<QString>("absent");
        const auto row
            = [](const char *name, const char *scenario, const char *driver, bool hasUser, const char *absent) {
                  QTest::newRow(name) << QString::fromLatin1(scenario) << QString::fromLatin1(driver) << hasUser
                                      << QString::fromLatin1(absent);
              };
        row("point of sale on a server", "pos", "QMYSQL", true, "");
        row("synchronised point of sale on a server", "collector", "QMYSQL", true, "");
        row("parking cash desk", "parking", "QMYSQL", true, "");
        row("ticket machine with a cash recycler", "automat_karata", "QMYSQL", true, "");
        row("licence-plate camera", "alpr", "QMYSQL", false, "ALPRCamera");
        row("shop on a file", "pos-sqlite", "QSQLITE", true, "");
        row("bare file", "sqlite", "QSQLITE", false, "");
        row("sms gateway", "web2sms", "QSQLITE", false, "");
        row("track and trace", "tracktrace", "QSQLITE", false, "");
    }
    void installation()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, driver);
        QFETCH(bool, hasUser);
        QFETCH(QString, absent);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QVERIFY(Baza::scenarioNames().contains(scenario));

        LogCapture log;
        {
            Prompt::setHandler(&install);
            const auto restore = qScopeGuard([] { Prompt::setHandler(&ScriptedPrompt::cancelAll); });
            Baza::instance()->dbExecFile(Baza::scriptFolder + scenario + QStringLiteral(".sql"));
        }
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);
        // The password typed is in no log line.
        QVERIFY(!log.text().contains(password));

        // Every wire joins two objects of the installation that are made.
        const QStringList loose = column(QStringLiteral(
            "SELECT c.emiter_id FROM object_connection c WHERE c.active = 1 AND (NOT EXISTS (SELECT 1 FROM object o "
            "WHERE o.path = c.emiter_id AND o.active <> 0) OR NOT EXISTS (SELECT 1 FROM object o WHERE o.path = "
            "c.receiver_id AND o.active <> 0))"));
        QVERIFY2(loose.isEmpty(), qPrintable(loose.join(QStringLiteral(", "))));

        const QStringList classes = column(QStringLiteral("SELECT DISTINCT class FROM object"));
        QVERIFY(!classes.isEmpty());
        for (const QString &name : classes)
            QVERIFY2(ObjectModel::instance()->classMap.contains(name) == (name != absent),
                     qPrintable(QStringLiteral("class ") + name));

        if (hasUser) {
            QSqlQuery users(Baza::instance()->threadConnection());
            QVERIFY(users.exec(QStringLiteral("SELECT username, password_hash, flags FROM user")));
            QVERIFY(users.next());
            QCOMPARE(users.value(0).toString(), QStringLiteral("morvant"));
            QCOMPARE(users.value(1).toByteArray(),
                     QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
            // Bit 0 opens the settings and the user administration.
            QCOMPARE(users.value(2).toLongLong() & 1, 1LL);
            QVERIFY(!users.next());
            QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM shift WHERE `end` IS NULL")), QStringList { "1" });
        }
    }

    // The installations for a bare file database make the object tables they need on a file without the schema.
    void bareFile_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("bare file") << "sqlite";
        QTest::newRow("sms gateway") << "web2sms";
        QTest::newRow("track and trace") << "tracktrace";
    }
    void bareFile()
    {
        QFETCH(QString, scenario);
        TestDatabase database(QStringLiteral("QSQLITE"));
        QFile empty(database.name());
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(Baza::instance()->dbConnect());
        LogCapture log;
        Baza::instance()->dbExecFile(Baza::scriptFolder + scenario + QStringLiteral(".sql"));
        QCOMPARE(log.count(QStringLiteral("Error executing query")), 0);
        QVERIFY(column(QStringLiteral("SELECT COUNT(*) FROM object")).value(0).toInt() > 0);
        QVERIFY(!Baza::instance()->threadConnection().tables().contains(QStringLiteral("user")));
    }

    // The program starts on an installation and logs no error; the devices of the point of sale are its own
    // test's matter (the shipped shop is started by scripts/check-run.sh with the fake printer).
    void programStarts_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("driver");
        // Errors the program gives for the test's own surroundings: a screen without a tray, and a database
        // that holds no shift yet.
        QTest::addColumn<QStringList>("surroundings");
        QTest::newRow("synchronised point of sale on a server")
            << "collector"
            << "QMYSQL" << QStringList { "SystemTrayIcon nije dostupan na ovom OS-u" };
        // Its fiscal printer is the fake Datecs printer on a pseudo-terminal.
        QTest::newRow("point of sale on a server")
            << "pos"
            << "QMYSQL" << QStringList { "SystemTrayIcon nije dostupan na ovom OS-u" };
        // Its fiscal printer is the fake Datecs printer too; its lane controller's line is a pseudo-terminal.
        QTest::newRow("parking cash desk") << "parking"
                                           << "QMYSQL" << QStringList {};
        // Its note recycler and coin changer are the fake devices on pseudo-terminals. The two bus layers live in
        // threads of their own from their construction on, which the loader says (their port comes from a property
        // row), and the threads of the ports say that they end when the test stops the program.
        QTest::newRow("ticket machine with a cash recycler")
            << "automat_karata"
            << "QMYSQL"
            << QStringList { "\"EBDS\" is in different thread, cannot set objConfig",
                             "\"MDB\" is in different thread, cannot set objConfig", "itanje sa serijskog porta zavr" };
        QTest::newRow("bare file") << "sqlite"
                                   << "QSQLITE" << QStringList { "Smjena automatski napravljena" };
        QTest::newRow("sms gateway") << "web2sms"
                                     << "QSQLITE" << QStringList { "Smjena automatski napravljena" };
        QTest::newRow("track and trace") << "tracktrace"
                                         << "QSQLITE" << QStringList { "Smjena automatski napravljena" };
        // The loader says the camera is not there yet: the class is missing, so its object is not made.
        QTest::newRow("licence-plate camera")
            << "alpr"
            << "QMYSQL"
            << QStringList { "Smjena automatski napravljena", "Class ALPRCamera does not exist",
                             "Ne moze se kreirati objekat klase ALPRCamera" };
    }
    void programStarts()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, driver);
        QFETCH(QStringList, surroundings);
        if (!TestDatabase::available(driver))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(driver);
        QVERIFY(database.open());
        QProcess printer;
        const auto noPrinter = qScopeGuard([] { printerPort.clear(); });
        PseudoTerminal laneLine;
        const auto noLaneLine = qScopeGuard([] { laneLinePort.clear(); });
        if (scenario == QLatin1String("parking"))
            laneLinePort = laneLine.otherEnd();
        if (scenario == QLatin1String("pos") || scenario == QLatin1String("parking")) {
            printer.start(QStringLiteral(FAKE_DATECS),
                          { "115200", "0", m_dir.filePath(QStringLiteral("fake-fp-journal")) });
            QVERIFY(printer.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(printer.canReadLine(), 60000);
            printerPort = QString::fromLocal8Bit(printer.readLine()).trimmed();
        }
        QProcess notes;
        QProcess coins;
        const auto noDevices = qScopeGuard([] { devicePorts.clear(); });
        if (scenario == QLatin1String("automat_karata")) {
            const struct
            {
                QProcess *process;
                const char *binary;
                const char *question;
            } fakes[] = { { &notes, FAKE_EBDS, "(EBDS)" }, { &coins, FAKE_MDB, "(MDB)" } };
            for (const auto &fake : fakes) {
                fake.process->start(QString::fromLocal8Bit(fake.binary), QStringList());
                QVERIFY(fake.process->waitForStarted());
                QTRY_VERIFY_WITH_TIMEOUT(fake.process->canReadLine(), 60000);
                devicePorts.insert(QLatin1String(fake.question),
                                   QString::fromLocal8Bit(fake.process->readLine()).trimmed());
            }
        }
        {
            Prompt::setHandler(&install);
            const auto restore = qScopeGuard([] { Prompt::setHandler(&ScriptedPrompt::cancelAll); });
            Baza::instance()->dbExecFile(Baza::scriptFolder + scenario + QStringLiteral(".sql"));
        }
        QByteArray output;
        const QString failure = startProgram(&output);
        QVERIFY2(failure.isEmpty(), qPrintable(failure + QLatin1Char('\n') + QString::fromLocal8Bit(output)));
        QStringList errors;
        for (const QByteArray &line : output.split('\n')) {
            const QString text = QString::fromLocal8Bit(line);
            if (line.contains("ERROR\t")
                && std::none_of(surroundings.cbegin(), surroundings.cend(),
                                [&](const QString &known) { return text.contains(known); }))
                errors << text;
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        if (!printerPort.isEmpty())
            QVERIFY2(output.contains("Otvoren serijski port"), output.constData());
        for (QProcess *process : { &printer, &notes, &coins }) {
            process->terminate();
            process->waitForFinished(10000);
        }
    }
};

QTEST_MAIN(TestScenarios)
#include "tst_scenarios.moc"
