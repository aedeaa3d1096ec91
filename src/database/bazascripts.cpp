// The script runner of the database manager: SQL scripts with their placeholders, the schema, the scenarios, the
// import of a dump and the first migration.
#include "baza.h"
#include "database/databaselog.h"

#include "core/clock.h"
#include "core/jobmonitor.h"
#include "core/prompt.h"
#include "core/secret.h"
#include "database/sqlquery.h"
#include "database/sqlscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QTextStream>

// A missing and an empty script both come back as an empty string; a caller that must tell them
// apart passes found, as loadSchema and migrate do. Without it, a missing file shows only in the
// log.
QString Baza::readScript(const QString &fileName, bool *found)
{
    QFile file(fileName);
    if (found)
        *found = file.open(QIODevice::ReadOnly);
    else
        file.open(QIODevice::ReadOnly);
    if (!file.isOpen()) {
        qCWarning(lcDatabase) << "Skripta nije pronadjena" << fileName;
        return QString();
    }
    const QByteArray data = file.readAll();
    return QString::fromUtf8(data.constData());
}

bool Baza::dbExecFile(QString fileName)
{
    return dbExec(readScript(fileName), QStringLiteral(";"));
}

bool Baza::dbExec(QString file)
{
    return dbExec(file, QStringLiteral(";"));
}

// The result is true whatever the statements did. A caller that needs the outcome takes runScript,
// which returns the number of failures, as loadSchema does.
bool Baza::dbExec(QString file, QString delimiter)
{
    runScript(file, delimiter, nullptr);
    return true;
}

// Works in three passes: each placeholder is asked for and replaced, the finished text is cut at
// the delimiter, and the pieces run one by one on this thread's connection. A failed statement is
// counted but does not stop those after it. No transaction is opened here; a caller that wants one
// wraps the call.
int Baza::runScript(const QString &script, const QString &delimiter, QString *firstError)
{
    int failed = 0;
    QString text = script;
    QStringList secrets;
    // The list is taken once from the original text, so an entered value that itself looks like a
    // placeholder adds no further question.
    const QList<SqlScript::Placeholder> placeholders = SqlScript::placeholders(text);
    for (const SqlScript::Placeholder &placeholder : placeholders) {
        QCoreApplication::processEvents();
        Prompt::Question question;
        question.kind = placeholder.secret ? Prompt::Secret : Prompt::Text;
        question.title = QStringLiteral("MySQL Server: inicijalizacija lokacije");
        question.label = QStringLiteral("Unesi vrijednost variable:\r\n") + placeholder.label;
        question.value = placeholder.value;
        question.okText = QStringLiteral("potvrdi");
        const QString value = Prompt::ask(question).text;
        qCDebug(lcDatabase) << objectName() << "Sql variabla :" << placeholder.label << " postavljena na "
                            << (placeholder.secret ? maskedSecret(value) : value);
        if (placeholder.secret) {
            // The literal spells the secret out in hexadecimal: the statement log masks it as it does the text.
            secrets.append(value);
            secrets.append(SqlScript::secretLiteral(value));
            text = SqlScript::substituteSecret(text, placeholder.key, value);
        } else {
            text = SqlScript::substitute(text, placeholder.key, value);
        }
    }

    // Cutting comes after the substitution, so a delimiter inside an entered value cuts too; the
    // quote check below joins such pieces again when the value stands in quotes.
    const QStringList statements = SqlScript::statements(text, delimiter);
    SqlQuery query(threadConnection());
    JobMonitor monitor;
    if (statements.size() > 1)
        monitor.startProgress(QStringLiteral("DB EXEC"), 1);
    monitor.startJob(QStringLiteral("Izvrsavanje upita"), statements.size());
    QByteArray pending;
    for (const QString &statement : statements) {
        monitor.nextTask();
        QCoreApplication::processEvents();
        const QString trimmed = statement.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Pieces gather here until the quotes are closed. With ';' as delimiter, INSERT INTO t
        // VALUES ('a;b') arrives as two pieces: the first ends after 'a with its quote open, gets
        // its ';' back and waits, and the second completes it to ('a;b').
        pending.append(trimmed.toUtf8());
        if (SqlScript::cutInQuotes(pending)) {
            // The delimiter fell inside a quoted string: the next piece continues this statement.
            pending.append(';');
            continue;
        }
        const QString sql = QString::fromUtf8(pending.constData());
        const QString shown = SqlScript::masked(sql, secrets);
        if (query.exec(sql)) {
            qCDebug(lcDatabase) << objectName() << " Executed SQL: " << shown;
        } else {
            const QString error = SqlScript::masked(query.lastError().text(), secrets);
            qCCritical(lcDatabase) << objectName() << "Error executing query " << shown << error;
            // Only the first error is kept, since later ones are often mere consequences, such as
            // inserts into a table that was not created.
            if (firstError && failed == 0)
                *firstError = error;
            ++failed;
        }
        pending.clear();
    }
    // Text left here never closed its quotes and was not sent. It counts as one more failure, so a
    // script cut short cannot end with 0.
    if (!pending.isEmpty()) {
        qCCritical(lcDatabase) << objectName() << "Upit sa otvorenim navodnicima nije izvrsen"
                               << SqlScript::masked(QString::fromUtf8(pending), secrets);
        if (firstError && failed == 0)
            *firstError = QStringLiteral("Upit sa otvorenim navodnicima nije izvrsen");
        ++failed;
    }
    monitor.endProgress();
    return failed;
}

// A missing script fails before the database is touched. The statements run on threadConnection(),
// so the transaction covers them only if db is that connection, or is invalid and beginTransaction
// puts that connection in its place. On false, m_error holds the reason.
bool Baza::loadSchema(QSqlDatabase db)
{
    const QString fileName = scriptFolder + dbType + QStringLiteral(".sql");
    bool found = false;
    const QString text = readScript(fileName, &found);
    if (!found) {
        m_error = QStringLiteral("Skripta nije pronadjena ") + fileName;
        return false;
    }
    // One transaction instead of one per statement: the file is written once, not once per table.
    if (!beginTransaction(db)) {
        m_error = QStringLiteral("Transakcija nije zapoceta ") + db.lastError().text();
        return false;
    }
    QString error;
    const int failed = runScript(text, QStringLiteral(";"), &error);
    // Called even after failed statements: beginTransaction raised the connection's depth, and
    // skipping this would leave the level open, so a later transaction would count as nested in
    // it.
    const bool committed = commitTransaction(db);
    if (failed > 0) {
        m_error = QStringLiteral("Sema baze nije ucitana: ") + error;
        return false;
    }
    if (!committed) {
        m_error = QStringLiteral("Sema baze nije potvrdjena: ") + db.lastError().text();
        return false;
    }
    return true;
}

QStringList Baza::scenarioNames()
{
    // The schema scripts and the sample rows that a scenario script loads beside itself are no installation.
    static const QStringList notScenarios { QStringLiteral("QMYSQL"), QStringLiteral("QSQLITE"),
                                            QStringLiteral("schema"), QStringLiteral("pos-sqlite-items") };
    QStringList names;
    const QFileInfoList files
        = QDir(scriptFolder).entryInfoList({ QStringLiteral("*.sql") }, QDir::Files | QDir::Readable);
    for (const QFileInfo &file : files) {
        const QString name = file.completeBaseName();
        if (!notScenarios.contains(name))
            names.append(name);
    }
    names.sort();
    return names;
}

// False means only that the dialog was cancelled. A refused name and a script with failed
// statements both give true, with the details in the log.
bool Baza::dbInitScenario()
{
    Prompt::Question question;
    question.choices = scenarioNames();
    question.okText = QStringLiteral("potvrdi");
    question.cancelText = QStringLiteral("odustani");
    question.title = dbType + QStringLiteral(" Server: inicijalizacija");
    question.label = QStringLiteral("Unesi vrstu aplikacije");
    const Prompt::Answer answer = Prompt::ask(question);
    if (!answer.accepted)
        return false;
    const QString name = answer.text.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // The name becomes part of a path, so it is checked whatever the choices offered. With
    // letters, digits, _ and - alone, ../other or sub/x is refused and the file is looked for
    // directly in scriptFolder.
    if (!plain.match(name).hasMatch()) {
        qCWarning(lcDatabase) << objectName() << "Neispravno ime scenarija" << name;
        return true;
    }
    return dbExec(readScript(scriptFolder + name + QStringLiteral(".sql")), QStringLiteral(";"));
}

// Reads the dump line by line and runs each statement as soon as it is complete, so the whole file
// is never held in memory. A failed statement is counted and the import goes on; false means only
// that the file could not be opened.
bool Baza::importDatabase()
{
    QFile file(dbName + QStringLiteral(".sql"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCCritical(lcDatabase) << objectName() << "greska prilikom importa baze" << file.errorString();
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    SqlQuery query(threadConnection());
    QString pending;
    int succeeded = 0;
    int failed = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1String("--")))
            continue;
        pending.append(line);
        // A statement ends only where a line ends with ';', blanks after it ignored. A semicolon
        // within a line, as in ('a;b'), does not cut.
        if (!line.trimmed().endsWith(QLatin1Char(';')))
            continue;
        if (query.exec(pending)) {
            ++succeeded;
        } else {
            ++failed;
            qCCritical(lcDatabase) << objectName() << " Greska izvrsavanja upita \r\n"
                                   << pending << "\r\n"
                                   << query.lastError().text();
        }
        pending.clear();
    }
    qCDebug(lcDatabase) << objectName() << "izvseni upiti (uspjeli/neuspjeli) " << succeeded << "/" << failed;
    return true;
}

// Applies schema.sql once per database, remembered by the version init in the table migration. A
// failed select, for example because the table does not exist, leaves the list empty and counts as
// nothing applied.
void Baza::migrate()
{
    SqlQuery query(threadConnection());
    QStringList versions;
    if (query.exec(QStringLiteral("select * from migration"))) {
        while (query.next())
            versions.append(query.value(QStringLiteral("version")).toString());
    }
    if (versions.contains(QStringLiteral("init")))
        return;
    bool found = false;
    const QString script = readScript(scriptFolder + QStringLiteral("schema.sql"), &found);
    if (!found) {
        // Recorded, it would never run once the script is there.
        qCCritical(lcDatabase) << objectName() << "Migracija init nije primijenjena, nema skripte";
        return;
    }
    dbExec(script, QStringLiteral(";"));
    query.prepare(QStringLiteral("INSERT INTO migration (version, apply_time) VALUES (?, ?)"));
    query.addBindValue(QStringLiteral("init"));
    query.addBindValue(Clock::now().toSecsSinceEpoch());
    if (!query.exec())
        qCCritical(lcDatabase) << objectName() << "Greska upisa migracije" << query.lastError().text();
}
