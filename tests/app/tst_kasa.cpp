/*
 * Runs the built program as a separate process and judges it by its exit code, its output and its
 * log files. database() feeds the schema and a scenario's rows to the sqlite3 tool, start()
 * launches the program in the temporary folder, and run() adds the wait for programs that end by
 * themselves. Tests of a program that keeps running call start() directly, wait for a known line
 * of output before the next step, and then end the process.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "pseudoterminal.h"

#include <unistd.h>

// The program started as users start it, on databases made for the test.
class TestKasa : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests: it holds their databases and is the program's working directory, so
    // the log folder collects files from several runs. Each database therefore needs a name of its
    // own.
    QTemporaryDir m_dir;

    static QString sourceFile(const QString &path)
    {
        return qEnvironmentVariable("KASA_SOURCE_DIR") + QLatin1Char('/') + path;
    }

    // An SQLite database built from the schema and, when given, the rows of a scenario.
    QString database(const QString &name, const QString &rows)
    {
        // The SQL goes to sqlite3 through standard input, and closing the write channel is what
        // tells the tool to finish. If the schema cannot be read, a null string is returned
        // instead of a path.
        const QString path = m_dir.filePath(name);
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), { path });
        QFile schema(sourceFile(QStringLiteral("resources/sql/QSQLITE.sql")));
        if (!schema.open(QIODevice::ReadOnly))
            return QString();
        sqlite.write(schema.readAll());
        sqlite.write(rows.toUtf8());
        sqlite.closeWriteChannel();
        sqlite.waitForFinished(30000);
        return path;
    }

    // A port of this test's own for the single-instance guard: 11979 is shared by the whole machine.
    static quint16 freePort()
    {
        // Port 0 lets the system pick an unused port. The probe stops listening when it goes out
        // of scope, which leaves the number for the program to take; 0 means that listening
        // failed.
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
    }

    // The caller deletes the process when done; the parent is there for tests that return early
    // from a failed check. A guardPort of 0 leaves KASA_GUARD_PORT as inherited. Leak detection is
    // switched off because, in a build with AddressSanitizer, a leak report would change the exit
    // code the tests compare.
    QProcess *start(const QStringList &arguments, quint16 guardPort = 0)
    {
        auto *process = new QProcess(this);
        process->setWorkingDirectory(m_dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        if (guardPort)
            environment.insert(QStringLiteral("KASA_GUARD_PORT"), QString::number(guardPort));
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(KASA_BINARY), arguments);
        return process;
    }

    // Closes the program's input, waits up to a minute and returns the exit code. A crash gives
    // -1, which differs from the 0 and 1 the tests expect. Standard error is handed over only when
    // the caller asks for it.
    int run(const QStringList &arguments, QByteArray *out, QByteArray *err = nullptr, quint16 guardPort = 0)
    {
        QProcess *process = start(arguments, guardPort);
        process->closeWriteChannel();
        if (!process->waitForFinished(60000))
            process->kill();
        *out = process->readAllStandardOutput();
        if (err)
            *err = process->readAllStandardError();
        const int code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        delete process;
        return code;
    }

private slots:
    void help()
    {
        QByteArray out;
        QByteArray err;
        QCOMPARE(run({ "--multiple", "--db-name", "x", "--help" }, &out, &err), 0);
        const QList<QByteArray> lines = out.split('\n');
        QVERIFY(lines.at(0).endsWith("kasa"));
        QCOMPARE(lines.at(1), QByteArray("--multiple"));
        QCOMPARE(lines.at(2), QByteArray("--db-name"));
        QCOMPARE(lines.at(3), QByteArray("--help"));
        // The option's name is echoed but its value is not, so "x" must not appear as a line of
        // its own.
        QVERIFY(!out.contains("\nx\n"));
        QVERIFY((out + err).contains("Help nije zavrsen, imas --active --qss"));
    }

    void emptyObjectTable()
    {
        // Only the schema goes in, so the program connects but finds no objects to build, and is
        // expected to exit with 1.
        const QString file = database(QStringLiteral("empty.sqlite"), QString());
        QByteArray out;
        QByteArray err;
        QCOMPARE(run({ "--no-gui", "--multiple", "--db-type", "qsqlite", "--db-name", file }, &out, &err), 1);
        QVERIFY2(err.contains("Greska definisanja objekata"), err.constData());
    }

    void unreachableMysql()
    {
        QByteArray out;
        QByteArray err;
        QCOMPARE(run({ "--no-gui", "--multiple", "--db-type", "qmysql", "--db-host", "127.0.0.1", "--db-name",
                       "kasa_none", "--db-password", "x" },
                     &out, &err),
                 1);
        QVERIFY2(err.contains("Greska povezivanja sa bazom podataka"), err.constData());
    }

    void runsTheScenarioWithoutWindows()
    {
        // The timer's singleShot comes from object_property, not from its config, so the line
        // awaited below shows that the second table was read and applied too. The MainWindow row
        // is there to see how a window class is treated under --no-gui.
        const QString rows = QStringLiteral(
            "INSERT INTO object (id, path, \"group\", class, name, config, active) VALUES "
            "(1, '/log', 'a', 'MessageHandler', 'Log', NULL, 3),"
            "(2, '/t', 'a', 'Timer', 'tajmer', 'interval=100', 3),"
            "(3, '/gui', 'a', 'MainWindow', 'kasa', 'init()', 3);"
            "INSERT INTO object_property (id, object_id, name, value) VALUES (1, 2, 'singleShot', 'true');");
        const QString file = database(QStringLiteral("scenario.sqlite"), rows);
        QProcess *process = start({ "--no-gui", "--multiple", "--db-type", "qsqlite", "--db-name", file });
        QByteArray out;
        // Each read returns only the new bytes, so they are added to out; otherwise a line split
        // between two reads would never match.
        QTRY_VERIFY_WITH_TIMEOUT((out += process->readAllStandardOutput()).contains("property `singleShot` set"),
                                 60000);
        // Checked before the kill: a window class in the scenario must not end a run without
        // windows.
        QCOMPARE(process->state(), QProcess::Running);
        process->kill();
        process->waitForFinished();
        out += process->readAllStandardOutput();
        const QByteArray err = process->readAllStandardError();
        // The bytes C4 8D are the UTF-8 form of the accented letter, so the word is accepted with
        // or without it, and a shorter fragment is accepted on standard error.
        QVERIFY(out.contains("Ucitavanje") || out.contains("U\xc4\x8ditavanje") || err.contains("itavanje objekata"));
        QVERIFY2((out + err).contains("Klasa MainWindow je prozor"), (out + err).constData());
        QVERIFY(!QDir(m_dir.filePath(QStringLiteral("log"))).entryList(QDir::Files).isEmpty());
        delete process;
    }

    void secondInstance()
    {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        const QString rows
            = QStringLiteral("INSERT INTO object (id, path, \"group\", class, name, config, active) VALUES "
                             "(1, '/t', 'a', 'Timer', 'tajmer', NULL, 3);");
        const QString file = database(QStringLiteral("guard.sqlite"), rows);
        // --multiple is left out here and below, since it would turn the single-instance rule off.
        // Both processes get the same port, which is how the second one meets the first.
        QProcess *first = start({ "--no-gui", "--db-type", "qsqlite", "--db-name", file }, port);
        QByteArray firstOut;
        // Without a configured handler the loader's lines go to standard error.
        QTRY_VERIFY_WITH_TIMEOUT((firstOut += first->readAllStandardError()).contains("object_connection"), 60000);

        QByteArray out;
        QByteArray err;
        // Started only after the first instance has printed its loading line, so there is no race
        // over which of the two comes first.
        QCOMPARE(run({ "--no-gui", "--db-type", "qsqlite", "--db-name", file }, &out, &err, port), 1);
        QVERIFY2(err.contains("Aplikacija je vec pokrenuta"), err.constData());
        // The running instance took exactly the word, though the second one had no window to wait on.
        QTRY_VERIFY_WITH_TIMEOUT((firstOut += first->readAllStandardError()).contains("primljena naredba \"morvant\""),
                                 60000);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY2(!firstOut.contains("nepoznata naredba za instancu"), firstOut.constData());
        first->kill();
        first->waitForFinished();
        delete first;
    }

    // SIGTERM ends the program as the exit action does: every configured object is deleted, the last
    // made first, so the port's and the port logger's threads end and their last lines reach the log.
    void sigtermShutsDownInOrder()
    {
        // Stands in for a serial line: the program opens the other end by its path, while the test
        // writes to the master end.
        PseudoTerminal line;
        QVERIFY(line.isValid());
        const QString rows
            = QStringLiteral("INSERT INTO object (id, path, \"group\", class, name, config, active) VALUES "
                             "(1, '/log', 'a', 'MessageHandler', 'Log', NULL, 3),"
                             "(2, '/port', 'a', 'PortSerial', 'linija', 'address=%1;start()', 3),"
                             "(3, '/plog', 'a', 'PortLogger', 'zapis', 'port=/port', 3),"
                             "(4, '/t', 'a', 'Timer', 'tajmer', 'interval=100;start()', 3);")
                  .arg(line.otherEnd());
        const QString file = database(QStringLiteral("sigterm.sqlite"), rows);
        QProcess *process = start({ "--no-gui", "--multiple", "--db-type", "qsqlite", "--db-name", file });
        QByteArray out;
        // The bytes are sent only once the port reports that it is reading, so the signal arrives
        // with the port's thread at work.
        QTRY_VERIFY_WITH_TIMEOUT((out += process->readAllStandardOutput()).contains("citanje podataka u toku"), 60000);
        // write() returns ssize_t and QCOMPARE needs both sides to have the same type, hence the
        // cast.
        QCOMPARE(::write(line.master(), "abc", 3), ssize_t(3));

        process->terminate();
        QVERIFY(process->waitForFinished(30000));
        out += process->readAllStandardOutput();
        const QByteArray err = process->readAllStandardError();
        // A process killed by the signal itself would be reported as CrashExit, so NormalExit with
        // code 0 shows that the program handled SIGTERM and left by its own path.
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        QVERIFY2(!(out + err).contains("QThread: Destroyed while thread is still running"), (out + err).constData());
        QVERIFY2(out.contains("Primljen signal 15"), out.constData());

        const QDir logs(m_dir.filePath(QStringLiteral("log")));
        QByteArray logged;
        // The folder may hold logs of earlier tests, so the file is chosen by its content, newest
        // first. peek() looks at up to 1048576 bytes without moving the position, so readAll()
        // still returns the file from its start. With no match logged stays empty and the next
        // check fails.
        for (const QString &name : logs.entryList(QDir::Files, QDir::Time)) {
            QFile log(logs.filePath(name));
            if (log.open(QIODevice::ReadOnly) && log.peek(1 << 20).contains("Primljen signal 15")) {
                logged = log.readAll();
                break;
            }
        }
        // The port's thread ends in its destructor, after the logger's; both lines are in the file.
        QVERIFY2(logged.contains("itanje sa serijskog porta zavr"), logged.constData());
        // The number is that of the rows inserted above: log, port, port logger and timer.
        QVERIFY(logged.contains("Gasenje objekata: 4"));
        // Both texts were found by the checks before this, so neither indexOf() can be -1 and the
        // comparison really is about order.
        QVERIFY(logged.indexOf("Gasenje objekata") < logged.indexOf("sa serijskog porta zavr"));
        delete process;
    }
};

// No QApplication is needed, because the test opens no window itself and the program runs in a
// process of its own.
QTEST_GUILESS_MAIN(TestKasa)
#include "tst_kasa.moc"
