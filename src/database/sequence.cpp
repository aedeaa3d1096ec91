#include "sequence.h"
#include "database/databaselog.h"

#include "database/baza.h"
#include "database/sqlquery.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlError>

QMap<QString, Sequence *> Sequence::map;

Sequence::Sequence(QObject *parent)
    : QObject(parent)
{
}

Sequence *Sequence::instance(const QString &name)
{
    // Workers ask for their counters too: the map is only touched under this lock.
    static QBasicMutex lock;
    QMutexLocker locker(&lock);
    Sequence *sequence = map.value(name);
    if (sequence)
        return sequence;
    sequence = new Sequence();
    sequence->setName(name);
    map.insert(name, sequence);
    return sequence;
}

void Sequence::setName(QString name)
{
    if (name == m_name)
        return;
    QSqlDatabase db = Baza::instance()->threadConnection();
    SqlQuery select(db);
    select.prepare(QStringLiteral("SELECT * FROM sequence where name = ?"));
    select.addBindValue(name);
    // The name is kept even when the row could not be read or made: the next value makes the row, and a
    // counter without its name would draw from the nameless one.
    if (!select.exec()) {
        qCCritical(lcDatabase) << "Greška učitavanja sekvence " << name << select.lastError().text();
    } else if (!select.next()) {
        SqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO sequence (name) VALUES (?)"));
        insert.addBindValue(name);
        if (insert.exec())
            qCDebug(lcDatabase) << "Sekvenca kreirana " << name;
        else
            qCCritical(lcDatabase) << "Greska kreiranja sekvence" << name << insert.lastError().text();
    }
    m_name = name;
    emit nameChanged(m_name);
}

int Sequence::next()
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    if (db.driverName() == QLatin1String("QMYSQL"))
        return nextFromFunction(db);
    return nextFromTable(db);
}

// The server counts in its stored function, so every connection shares the series.
int Sequence::nextFromFunction(QSqlDatabase db)
{
    SqlQuery query(db);
    query.prepare(QStringLiteral("SET @seq = ?"));
    query.addBindValue(m_name);
    if (query.exec()) {
        query.prepare(QStringLiteral("SELECT sequence(?) AS sequence"));
        query.addBindValue(m_name);
        if (query.exec()) {
            if (query.next()) {
                const int number = query.value(0).toInt();
                qCDebug(lcDatabase) << "Uzimam broj " << number << "iz sekvence " << m_name;
                return number;
            }
            qCDebug(lcDatabase) << "sekvenca nije pronadjena" << m_name;
        }
    }
    qCCritical(lcDatabase) << m_name << "Sekvenca nije ucitana " << query.lastError().text();
    return 0;
}

// Without stored functions the row is advanced and read in one transaction, which the file database serialises.
int Sequence::nextFromTable(QSqlDatabase db)
{
    // Threads of this process take turns instead of waiting on the file's lock, which gives up after the
    // busy time-out on a loaded machine; other processes still wait on the file.
    static QMutex turns;
    QMutexLocker turn(&turns);
    Baza *baza = Baza::instance();
    if (!baza->beginTransaction(db)) {
        qCCritical(lcDatabase) << m_name << "Sekvenca nije ucitana " << db.lastError().text();
        return 0;
    }
    SqlQuery query(db);
    auto run = [&](const QString &statement) {
        query.prepare(statement);
        query.addBindValue(m_name);
        return query.exec();
    };
    // The write comes first: it takes the write lock before anything is read.
    bool done = run(QStringLiteral("UPDATE sequence SET value = value + increment WHERE name = ?"));
    if (done && query.numRowsAffected() == 0)
        done = run(QStringLiteral("INSERT INTO sequence (name, value) VALUES (?, 1)"));
    if (done)
        done = run(QStringLiteral("SELECT value FROM sequence WHERE name = ?"));
    if (done && !query.next()) {
        qCDebug(lcDatabase) << "sekvenca nije pronadjena" << m_name;
        done = false;
    }
    if (!done) {
        qCCritical(lcDatabase) << m_name << "Sekvenca nije ucitana " << query.lastError().text();
        baza->rollbackTransaction(db);
        return 0;
    }
    const int number = query.value(0).toInt();
    query.finish();
    if (!baza->commitTransaction(db)) {
        qCCritical(lcDatabase) << m_name << "Sekvenca nije ucitana " << db.lastError().text();
        return 0;
    }
    qCDebug(lcDatabase) << "Uzimam broj " << number << "iz sekvence " << m_name;
    return number;
}

void Sequence::setIncrement(int increment)
{
    if (increment == m_increment)
        return;
    m_increment = increment;
    emit incrementChanged(m_increment);
}

void Sequence::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

bool Sequence::isValid()
{
    return true;
}
