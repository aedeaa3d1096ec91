// Applies a server snapshot to an SQLite file through a record table (updateMap and dbSaveErrorCount), and
// the same changes with plain prepared statements in one transaction; prints both times and their ratio.
#include "core/prompt.h"
#include "database/baza.h"
#include "database/subject.h"
#include "database/synctabletemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

class SubjectTable : public SyncTableTemplate<Subject>
{
public:
    SubjectTable() { setObjectName(QStringLiteral("SubjectTable")); }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return QVariant(); }
};

// The rows' work logs a line each: it is formatted as always, but only warnings and worse are shown.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    fprintf(stderr, "%s: %s\n", qPrintable(query.lastQuery()), qPrintable(query.lastError().text()));
    return false;
}

// n stored subjects with ids 1..n.
bool fill(QSqlDatabase db, int n)
{
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO subject (id, name, type, status, version) VALUES (?, ?, ?, ?, 1)"));
    for (int id = 1; id <= n; ++id) {
        query.addBindValue(id);
        query.addBindValue(QStringLiteral("subjekat %1").arg(id));
        query.addBindValue(QStringLiteral("partner"));
        query.addBindValue(QStringLiteral("aktivan"));
        if (!exec(query))
            return false;
    }
    return db.commit();
}

// The snapshot's changes: ids 1..n/10 are gone, every third remaining id changed, n/3 new ids after n.
struct Plan
{
    QList<int> deleted, changed, unchanged, added;
};

Plan plan(int n)
{
    Plan p;
    for (int id = 1; id <= n; ++id) {
        if (id <= n / 10)
            p.deleted.append(id);
        else if (id % 3 == 0)
            p.changed.append(id);
        else
            p.unchanged.append(id);
    }
    for (int id = n + 1; id <= n + n / 3; ++id)
        p.added.append(id);
    return p;
}

Subject *subject(int id, const QString &name, int version)
{
    auto *s = new Subject();
    s->insert(QStringLiteral("id"), id);
    s->insert(QStringLiteral("name"), name);
    s->insert(QStringLiteral("type"), QStringLiteral("partner"));
    s->insert(QStringLiteral("status"), QStringLiteral("aktivan"));
    s->insert(QStringLiteral("version"), version);
    return s;
}

qint64 modelPath(int n, const Plan &p, int *errors, long *memory)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    SubjectTable table;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT * FROM subject"));
    QMap<int, Record *> stored;
    while (query.next()) {
        auto *s = new Subject();
        s->loadRecord(query.record());
        stored.insert(s->id(), s);
    }
    table.setMap(stored);
    QMap<int, Record *> snapshot;
    for (int id : p.unchanged)
        snapshot.insert(id, subject(id, QStringLiteral("subjekat %1").arg(id), 1));
    for (int id : p.changed)
        snapshot.insert(id, subject(id, QStringLiteral("promijenjen %1").arg(id), 2));
    for (int id : p.added)
        snapshot.insert(id, subject(id, QStringLiteral("nov %1").arg(id), 1));
    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    table.updateMap(snapshot);
    *errors = table.dbSaveErrorCount();
    const qint64 elapsed = timer.nsecsElapsed();
    *memory = residentKiB() - before;
    if (table.rowCount() != n - p.deleted.size() + p.added.size())
        *errors += 1;
    return elapsed;
}

qint64 plainPath(QSqlDatabase db, const Plan &p, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    db.transaction();
    QSqlQuery update(db), remove(db), insert(db);
    update.prepare(
        QStringLiteral("UPDATE subject SET id = ?, name = ?, status = ?, type = ?, version = ? WHERE id = ?"));
    remove.prepare(QStringLiteral("DELETE FROM subject WHERE id = ?"));
    insert.prepare(QStringLiteral("INSERT INTO subject (id, name, status, type, version) VALUES (?, ?, ?, ?, ?)"));
    *ok = true;
    for (int id : p.changed) {
        update.addBindValue(id);
        update.addBindValue(QStringLiteral("promijenjen %1").arg(id));
        update.addBindValue(QStringLiteral("aktivan"));
        update.addBindValue(QStringLiteral("partner"));
        update.addBindValue(2);
        update.addBindValue(id);
        *ok = exec(update) && *ok;
    }
    for (int id : p.deleted) {
        remove.addBindValue(id);
        *ok = exec(remove) && *ok;
    }
    for (int id : p.added) {
        insert.addBindValue(id);
        insert.addBindValue(QStringLiteral("nov %1").arg(id));
        insert.addBindValue(QStringLiteral("aktivan"));
        insert.addBindValue(QStringLiteral("partner"));
        insert.addBindValue(1);
        *ok = exec(insert) && *ok;
    }
    *ok = db.commit() && *ok;
    return timer.nsecsElapsed();
}

QString content(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT COUNT(*), SUM(id), SUM(version), SUM(LENGTH(name)) FROM subject"));
    query.next();
    return QStringList { query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toString() }
        .join(QLatin1Char('/'));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    Prompt::setHandler([](const Prompt::Question &) {
        Prompt::Answer answer;
        answer.accepted = true;
        answer.text = QStringLiteral("none"); // no scenario script
        return answer;
    });
    QTemporaryDir folder;
    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = QDir(folder.path()).filePath(QStringLiteral("model.db"));
    if (!Baza::instance()->dbConnect()) {
        fprintf(stderr, "no database\n");
        return 1;
    }
    const QString template_ = QDir(folder.path()).filePath(QStringLiteral("empty.db"));
    QFile::copy(Baza::dbName, template_);

    QTextStream out(stdout);
    out << "records  snapshot  model ms  plain ms  ratio  model memory KiB\n";
    int failed = 0;
    for (int n : { 10000, 100000 }) {
        QSqlDatabase modelDb = Baza::instance()->threadConnection();
        QSqlQuery(modelDb).exec(QStringLiteral("DELETE FROM subject"));
        if (!fill(modelDb, n))
            return 1;
        const QString plainName = QDir(folder.path()).filePath(QStringLiteral("plain%1.db").arg(n));
        QFile::copy(template_, plainName);
        QSqlDatabase plainDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        plainDb.setDatabaseName(plainName);
        if (!plainDb.open() || !fill(plainDb, n))
            return 1;

        const Plan p = plan(n);
        int errors = 0;
        long memory = 0;
        const qint64 model = modelPath(n, p, &errors, &memory);
        bool ok = false;
        const qint64 plain = plainPath(plainDb, p, &ok);
        const bool same = content(modelDb) == content(plainDb);
        if (errors || !ok || !same) {
            fprintf(stderr, "n=%d: errors %d, plain %s, same content %s\n", n, errors, ok ? "ok" : "failed",
                    same ? "yes" : "no");
            ++failed;
        }
        out << qSetFieldWidth(7) << n << qSetFieldWidth(10) << (n - p.deleted.size() + p.added.size())
            << qSetFieldWidth(10) << QString::number(model / 1e6, 'f', 1) << QString::number(plain / 1e6, 'f', 1)
            << qSetFieldWidth(7) << QString::number(double(model) / plain, 'f', 2) << qSetFieldWidth(12) << memory
            << qSetFieldWidth(0) << "\n";
        out.flush();
        plainDb.close();
        plainDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }
    return failed ? 1 : 0;
}
