#include "app/mainapp.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "logcapture.h"
#include "pseudoterminal.h"
#include "registry/objectmodel.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

const QString password = QStringLiteral("Prva lozinka 1");
// The fiscal printer's port, when the test has started a fake printer for the installation.
QString printerPort;
// The port of the parking lanes' controller line, when the test has opened one for the installation.
QString laneLinePort;
// The card reader's line, the barcode scanner's device and the message server's port, when the test has
// made them for the installation.
QString cardReaderPort;
QString scannerPort;
QString messagePort;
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
    if (!cardReaderPort.isEmpty() && question.label.endsWith(QLatin1String("Serijski port citaca kartica")))
        answer.text = cardReaderPort;
    if (!scannerPort.isEmpty() && question.label.endsWith(QLatin1String("Uredjaj citaca bar koda")))
        answer.text = scannerPort;
    if (!messagePort.isEmpty() && question.label.endsWith(QLatin1String("Port HTTP servera")))
        answer.text = messagePort;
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

// The fake that answers for a fiscal printer class, the one ./run.sh starts; empty for a class without one.
QString fakePrinterProgram(const QString &className)
{
    if (QStringList { "Datecs", "FP550", "FP700", "FP1000" }.contains(className))
        return QStringLiteral(FAKE_DATECS);
    if (className.startsWith(QLatin1String("Tremol")))
        return QStringLiteral(FAKE_TREMOL);
    if (QStringList { "QUORION", "QPrintFM", "CR21" }.contains(className))
        return QStringLiteral(FAKE_QUORION);
    if (className == QLatin1String("EpsonTMT81F"))
        return QStringLiteral(FAKE_EPSON);
    if (className == QLatin1String("HCPBest"))
        return QStringLiteral(FAKE_HCP);
    return QString();
}

// A fake device or peer as a program: the first line it prints says where it is.
QString startFake(QProcess *process, const QString &program, const QStringList &arguments)
{
    process->start(program, arguments);
    if (!process->waitForStarted())
        return QString();
    QDeadlineTimer deadline(60000);
    while (!process->canReadLine() && process->state() == QProcess::Running && !deadline.hasExpired())
        process->waitForReadyRead(500);
    return QString::fromLocal8Bit(process->readLine()).trimmed();
}

// The access-control client's fakes: the card reader presenting the codes on a line the installation is given,
// and, once the installation is loaded, the centre that knows its subjects, at the port of the client's row.
struct AccessSite
{
    QProcess reader;
    QProcess center;
    QTemporaryDir folder;

    bool startReader(int intervalMs, const QStringList &codes)
    {
        cardReaderPort = startFake(&reader, QStringLiteral(FAKE_CARD_READER),
                                   QStringList { QString::number(intervalMs), QStringLiteral("1") } + codes);
        return !cardReaderPort.isEmpty();
    }
    bool startCenter()
    {
        const QString subjects = folder.filePath(QStringLiteral("subjects.json"));
        QSqlQuery query(Baza::instance()->threadConnection());
        if (!query.exec(QStringLiteral("SELECT id, type, name, code FROM subject")))
            return false;
        QJsonArray array;
        while (query.next())
            array.append(QJsonObject { { QStringLiteral("id"), query.value(0).toInt() },
                                       { QStringLiteral("type"), query.value(1).toString() },
                                       { QStringLiteral("name"), query.value(2).toString() },
                                       { QStringLiteral("code"), query.value(3).toString() } });
        QFile file(subjects);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(array).toJson()) < 0)
            return false;
        file.close();
        const QString port = startFake(&center, QStringLiteral(FAKE_ACCESS_CENTER), { QStringLiteral("0"), subjects });
        return !port.isEmpty()
            && TestDatabase::exec(QStringLiteral("UPDATE object_property SET value = '%1' WHERE name = 'port' AND "
                                                 "object_id IN (SELECT id FROM object WHERE path = '/ac')")
                                      .arg(port.toInt()));
    }
    ~AccessSite()
    {
        cardReaderPort.clear();
        for (QProcess *fake : { &reader, &center }) {
            fake->terminate();
            if (!fake->waitForFinished(10000))
                fake->kill();
        }
    }
};

} // namespace

// Each installation the program carries, loaded on its dialect as the first start loads it, and then the program
// started on it: every object names a class the program has, the first user administers it, and nothing fails.
class TestScenarios : public QObject
{
    Q_OBJECT

private:
    MainApp *m_app = nullptr;
    QTemporaryDir m_dir;
    // A screen of the tests' own where the program's windows are drawn for their pictures; without Xvfb and
    // ImageMagick's import the program runs offscreen and no picture is made.
    QProcess m_screen;
    QString m_display;

    // The program on the database the test made; its output once configuration has reached a
    // marker object configured last, or the failure.
    // With a picture file, the screen is saved there once the configuration has ended; then, when asked, the
    // program runs on until the condition holds.
    QString startProgram(QByteArray *output, const QString &picture = QString(),
                         const std::function<bool()> &until = {})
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
        if (m_display.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            environment.insert(QStringLiteral("DISPLAY"), m_display);
        }
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KASA_BINARY),
                      { "--multiple", "--db-type", Baza::dbType, "--db-host", Baza::dbHost, "--db-name", Baza::dbName,
                        "--db-username", Baza::dbUsername, "--db-password", Baza::dbPassword() });
        if (!process.waitForStarted())
            return QStringLiteral("the program did not start");
        // Waits for the marker, or for the end of the program, within a generous bound.
        QDeadlineTimer deadline(120000);
        while (!output->contains("property `singleShot` set") && process.state() == QProcess::Running
               && !deadline.hasExpired()) {
            process.waitForReadyRead(500);
            *output += process.readAll();
        }
        QString pictureFailure;
        if (!picture.isEmpty() && !m_display.isEmpty() && process.state() == QProcess::Running
            && output->contains("property `singleShot` set")) {
            // The windows paint after the last object is configured: their events run first.
            QDeadlineTimer painted(1500);
            while (!painted.hasExpired() && process.state() == QProcess::Running) {
                process.waitForReadyRead(100);
                *output += process.readAll();
            }
            if (QProcess::execute(QStringLiteral("import"), { "-display", m_display, "-window", "root", picture }) != 0)
                pictureFailure = QStringLiteral("the picture ") + picture + QStringLiteral(" was not saved");
        }
        // Then, when asked, until the condition holds.
        while (until && output->contains("property `singleShot` set") && process.state() == QProcess::Running
               && !deadline.hasExpired() && !until()) {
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
        if (!output->contains("property `singleShot` set"))
            return QStringLiteral("the configuration did not end");
        return pictureFailure;
    }

private slots:
    void initTestCase()
    {
        m_app = new MainApp;
        m_app->registerObjects();
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty()) {
            qWarning("Xvfb or import is missing: the installations start offscreen, without pictures");
            return;
        }
        // Xvfb writes the number of the display it took, whichever is free, when it is ready.
        m_screen.start(QStringLiteral("Xvfb"),
                       { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1366x768x24" });
        QVERIFY(m_screen.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.canReadLine() || m_screen.state() != QProcess::Running, 60000);
        const QString number = QString::fromLatin1(m_screen.readLine()).trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb did not start");
        m_display = QLatin1Char(':') + number;
        QVERIFY(QDir().mkpath(QStringLiteral(KASA_SCREENSHOT_DIR)));
    }
    void cleanupTestCase()
    {
        if (m_screen.state() != QProcess::NotRunning) {
            m_screen.terminate();
            if (!m_screen.waitForFinished(10000))
                m_screen.kill();
        }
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
        row("point of sale in Podgorica, FP700", "pos-podgorica", "QMYSQL", true, "");
        row("point of sale in Niksic, FP1000", "pos-niksic", "QMYSQL", true, "");
        row("point of sale in Cetinje, FP550", "pos-cetinje", "QMYSQL", true, "");
        row("point of sale in Bar, Tremol", "pos-bar", "QMYSQL", true, "");
        row("point of sale in Budva, CR21", "pos-budva", "QMYSQL", true, "");
        row("point of sale in Kotor, Epson", "pos-kotor", "QMYSQL", true, "");
        row("point of sale in Bijelo Polje, HCP", "pos-bijelo-polje", "QMYSQL", true, "");
        row("shop on a file", "pos-sqlite", "QSQLITE", true, "");
        row("bare file", "sqlite", "QSQLITE", false, "");
        row("sms gateway", "web2sms", "QSQLITE", false, "");
        row("track and trace", "tracktrace", "QSQLITE", false, "");
        row("access-control client", "kontrola_pristupa", "QMYSQL", true, "");
        row("bus-station gates", "zelvo_ocr", "QSQLITE", false, "");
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
        QTest::newRow("bus-station gates") << "zelvo_ocr";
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
        // The points of sale named after their sites: each printer class has its fake on the port's line.
        QTest::newRow("point of sale in Podgorica, FP700") << "pos-podgorica"
                                                           << "QMYSQL" << QStringList {};
        QTest::newRow("point of sale in Niksic, FP1000") << "pos-niksic"
                                                         << "QMYSQL" << QStringList {};
        QTest::newRow("point of sale in Cetinje, FP550") << "pos-cetinje"
                                                         << "QMYSQL" << QStringList {};
        QTest::newRow("point of sale in Bar, Tremol") << "pos-bar"
                                                      << "QMYSQL" << QStringList {};
        QTest::newRow("point of sale in Budva, CR21") << "pos-budva"
                                                      << "QMYSQL" << QStringList {};
        QTest::newRow("point of sale in Kotor, Epson") << "pos-kotor"
                                                       << "QMYSQL" << QStringList {};
        QTest::newRow("point of sale in Bijelo Polje, HCP") << "pos-bijelo-polje"
                                                            << "QMYSQL" << QStringList {};
        QTest::newRow("shop on a file") << "pos-sqlite"
                                        << "QSQLITE" << QStringList {};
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
        // Its card reader is the fake reader, its centre the fake centre on loopback.
        QTest::newRow("access-control client")
            << "kontrola_pristupa"
            << "QMYSQL" << QStringList { "SystemTrayIcon nije dostupan na ovom OS-u" };
        // Its card readers' line and its scanner are pseudo-terminals; its message server takes no port.
        QTest::newRow("bus-station gates") << "zelvo_ocr"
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
        if (scenario == QLatin1String("parking") || scenario == QLatin1String("zelvo_ocr"))
            laneLinePort = laneLine.otherEnd();
        PseudoTerminal scanner;
        const auto noScanner = qScopeGuard([] {
            scannerPort.clear();
            messagePort.clear();
        });
        if (scenario == QLatin1String("zelvo_ocr")) {
            scannerPort = scanner.otherEnd();
            messagePort = QStringLiteral("0");
        }
        AccessSite site;
        // The reader presents the sample card once while the program starts.
        if (scenario == QLatin1String("kontrola_pristupa"))
            QVERIFY(site.startReader(3600000, { QStringLiteral("5A1122335A") }));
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
        // A printer whose port the test has not answered gets the fake of its class, as ./run.sh gives it, and
        // the fake's line in the port's address row.
        const QStringList printerClass = column(QStringLiteral("SELECT class FROM object WHERE path = '/fp'"));
        if (printerPort.isEmpty() && !printerClass.isEmpty()
            && !column(QStringLiteral("SELECT id FROM object WHERE path = '/fp-port'")).isEmpty()) {
            const QString fake = fakePrinterProgram(printerClass.first());
            QVERIFY2(!fake.isEmpty(), qPrintable(QStringLiteral("no fake for ") + printerClass.first()));
            const QString baud = column(QStringLiteral("SELECT p.value FROM object_property p JOIN object o ON o.id = "
                                                       "p.object_id WHERE o.path = '/fp-port' AND p.name = 'baudRate'"))
                                     .value(0, QStringLiteral("115200"));
            QStringList arguments { baud };
            if (fake == QLatin1String(FAKE_DATECS))
                arguments << QStringLiteral("0") << m_dir.filePath(QStringLiteral("fake-fp-journal-") + scenario);
            printer.start(fake, arguments);
            QVERIFY(printer.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(printer.canReadLine(), 60000);
            printerPort = QString::fromLocal8Bit(printer.readLine()).trimmed();
            QSqlQuery address(Baza::instance()->threadConnection());
            QVERIFY(address.prepare(QStringLiteral("UPDATE object_property SET value = ? WHERE name = 'address' AND "
                                                   "object_id IN (SELECT id FROM object WHERE path = '/fp-port')")));
            address.addBindValue(printerPort);
            QVERIFY2(address.exec(), qPrintable(address.lastError().text()));
            QCOMPARE(address.numRowsAffected(), 1);
        }
        if (scenario == QLatin1String("kontrola_pristupa"))
            QVERIFY(site.startCenter());
        QByteArray output;
        const QString failure
            = startProgram(&output,
                           QDir(QStringLiteral(KASA_SCREENSHOT_DIR))
                               .filePath(QStringLiteral("scenario-") + scenario + QStringLiteral(".png")));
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

    // The access-control client's entrance lets in the holder of a card the database knows, from the fake reader
    // through the program as installed: one pass booked into the site, the reader told to accept and unlock; a
    // card no one owns is put on record and lets no one in.
    void accessPointGrantsCard()
    {
        if (!TestDatabase::available(QStringLiteral("QMYSQL")))
            QSKIP(TestDatabase::skipReason());
        TestDatabase database(QStringLiteral("QMYSQL"));
        QVERIFY(database.open());
        AccessSite site;
        // The sample card of the installation, then one that no one owns, two seconds apart; the sample card
        // again within the reader's repeat time is not announced again.
        QVERIFY(site.startReader(2000, { QStringLiteral("5A1122335A"), QStringLiteral("1234567808") }));
        {
            Prompt::setHandler(&install);
            const auto restore = qScopeGuard([] { Prompt::setHandler(&ScriptedPrompt::cancelAll); });
            Baza::instance()->dbExecFile(Baza::scriptFolder + QStringLiteral("kontrola_pristupa.sql"));
        }
        QVERIFY(site.startCenter());
        QByteArray heard;
        // The program's database seen while it runs, through a connection of the test's own (made at the first
        // look: the program's start closes the test's connections).
        const QString watchName = QStringLiteral("scenario-watch");
        const auto forget = qScopeGuard([&watchName] { QSqlDatabase::removeDatabase(watchName); });
        const auto rows = [&watchName](const QString &statement) {
            if (!QSqlDatabase::contains(watchName)) {
                QSqlDatabase made = QSqlDatabase::addDatabase(Baza::dbType, watchName);
                made.setHostName(Baza::dbHost);
                made.setDatabaseName(Baza::dbName);
                made.setUserName(Baza::dbUsername);
                made.setPassword(Baza::dbPassword());
            }
            QSqlDatabase watch = QSqlDatabase::database(watchName);
            QSqlQuery query(watch);
            QStringList values;
            if (watch.isOpen() && query.exec(statement))
                while (query.next())
                    values.append(query.value(0).toString());
            return values;
        };
        const auto bothCards = [&] {
            // The reader's pipe is read by the event loop.
            QCoreApplication::processEvents();
            heard += site.reader.readAllStandardError();
            return heard.contains("heard ~1d")
                && rows(QStringLiteral("SELECT COUNT(*) FROM card WHERE code = '1234567808'")) == QStringList { "1" };
        };
        QByteArray output;
        const QString failure = startProgram(&output, QString(), bothCards);
        QVERIFY2(failure.isEmpty(), qPrintable(failure + QLatin1Char('\n') + QString::fromLocal8Bit(output)));
        QVERIFY2(bothCards(), output.constData());

        QCOMPARE(rows(QStringLiteral("SELECT CONCAT(subject_id, ':', enter_area_id) FROM access")),
                 QStringList { "3:1" });
        QCOMPARE(rows(QStringLiteral("SELECT status FROM document WHERE type = 'presence' AND customer_id = 3")),
                 QStringList { "open" });
        QCOMPARE(rows(QStringLiteral("SELECT COALESCE(subject_id, 0) FROM card WHERE code = '1234567808'")),
                 QStringList { "0" });
        QCOMPARE(heard.count("heard ~1s"), 1);
        QCOMPARE(heard.count("heard ~1d"), 1);
    }
};

QTEST_MAIN(TestScenarios)
#include "tst_scenarios.moc"
