// Applies a server snapshot to an SQLite file through a record table (updateMap and dbSaveErrorCount), with
// debug lines off and on; against a floor that compares the held records with the snapshot in id order,
// writes the difference through three statements prepared once and lets the held records go, and against
// plain statements that only write the known changes. Each case runs several times on a fresh copy of the file; medians
// are printed.
#include "benchload.h"
#include "core/prompt.h"
#include "database/baza.h"
#include "database/subject.h"
#include "database/synctabletemplate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Supplies the two overrides the template needs to be usable as a model: one column, and an
// invalid value for every cell, so a view or proxy that asks gets a row count but no contents.
class SubjectTable : public SyncTableTemplate<Subject>
{
public:
    SubjectTable() { setObjectName(QStringLiteral("SubjectTable")); }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return QVariant(); }
};

// Resident memory of this process in KiB, taken from Linux's proc file system; 0 when the file
// can't be opened or has no such entry.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:    5120 kB" loses its six-character label, then the padding, and
        // the first word left is "5120".
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Runs a prepared query and reports a failure on stderr with its statement, so that the results
// table on stdout stays intact.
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
    // One transaction around all the rows spares SQLite a commit for each insert. A failed row
    // returns before the commit, and main then ends the run.
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO subject (id, name, type, status, version) VALUES (?, ?, ?, ?, 1)"));
    for (int id = 1; id <= n; ++id) {
        query.addBindValue(id);
        // Name, type, status and version must stay equal to what snapshotRecords builds for
        // unchanged ids, or those ids would no longer be unchanged.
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
    // The first three lists split 1..n without overlap, and all four are in ascending id order.
    QList<int> deleted, changed, unchanged, added;
};

Plan plan(int n)
{
    Plan p;
    for (int id = 1; id <= n; ++id) {
        // With n = 10000, ids 1..1000 are deleted, the 3000 multiples of 3 from 1002 to 9999 are
        // changed, and the other 6000 stay as they are. The deletion test comes first, so id 3 is
        // deleted and not changed.
        if (id <= n / 10)
            p.deleted.append(id);
        else if (id % 3 == 0)
            p.changed.append(id);
        else
            p.unchanged.append(id);
    }
    // Integer division: n = 10000 adds 3333 ids, 10001..13333, which leaves 12333 records after
    // the snapshot.
    for (int id = n + 1; id <= n + n / 3; ++id)
        p.added.append(id);
    return p;
}

// Sets the five columns that the floor and plain statements write. The record is allocated here
// and belongs to the caller.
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

// Reads the whole table into new records keyed by id, which the caller owns. Both modelPath and
// floorPath call it before their timers start, so the reading isn't measured.
QMap<int, Record *> storedRecords(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT * FROM subject"));
    QMap<int, Record *> stored;
    while (query.next()) {
        auto *s = new Subject();
        s->loadRecord(query.record());
        stored.insert(s->id(), s);
    }
    return stored;
}

// A deletion is expressed by absence: ids in p.deleted get no entry here. Changed ids get both a
// new name and version 2, against the stored version 1.
QMap<int, Record *> snapshotRecords(const Plan &p)
{
    QMap<int, Record *> snapshot;
    for (int id : p.unchanged)
        snapshot.insert(id, subject(id, QStringLiteral("subjekat %1").arg(id), 1));
    for (int id : p.changed)
        snapshot.insert(id, subject(id, QStringLiteral("promijenjen %1").arg(id), 2));
    for (int id : p.added)
        snapshot.insert(id, subject(id, QStringLiteral("nov %1").arg(id), 1));
    return snapshot;
}

qint64 modelPath(int n, const Plan &p, int *errors, long *memory)
{
    QSqlDatabase db = Baza::instance()->threadConnection();
    SubjectTable table;
    table.setMap(storedRecords(db));
    const QMap<int, Record *> snapshot = snapshotRecords(p);
    // The baseline is read once the stored and snapshot records exist, so the reported memory is
    // only the growth during the update and the save.
    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    table.updateMap(snapshot);
    // Marks the border between the comparison in memory and the writing to the file, for the split
    // figures.
    const qint64 compared = timer.nsecsElapsed();
    *errors = table.dbSaveErrorCount();
    if (qEnvironmentVariableIsSet("BENCH_SPLIT"))
        fprintf(stderr, "model n=%d update %.1f save %.1f\n", n, compared / 1e6,
                (timer.nsecsElapsed() - compared) / 1e6);
    const qint64 elapsed = timer.nsecsElapsed();
    *memory = residentKiB() - before;
    // Checked after the time is taken. For n = 10000 the table must hold 10000 - 1000 + 3333 =
    // 12333 rows; any other count is added as one more error.
    if (table.rowCount() != n - p.deleted.size() + p.added.size())
        *errors += 1;
    return elapsed;
}

// The unavoidable work: the same comparison in id order, then three statements prepared once.
qint64 floorPath(QSqlDatabase db, const Plan &p, bool *ok)
{
    QMap<int, Record *> held = storedRecords(db);
    QMap<int, Record *> snapshot = snapshotRecords(p);
    QElapsedTimer timer;
    timer.start();
    QList<Subject *> updates, deletes, inserts;
    auto h = held.cbegin();
    auto s = snapshot.cbegin();
    // Both maps iterate in ascending key order, so one pass pairs them up. With n = 10000, held
    // ids 1..1000 lie below the snapshot's first key 1001 and become deletes, 1001..10000 meet as
    // equal keys and are compared, and 10001..13333 remain once the held side has ended and become
    // inserts.
    while (h != held.cend() || s != snapshot.cend()) {
        // The end tests stand before the key comparison because an iterator at the end has no key
        // to read.
        if (s == snapshot.cend() || (h != held.cend() && h.key() < s.key())) {
            deletes.append(static_cast<Subject *>(h.value()));
            ++h;
        } else if (h == held.cend() || s.key() < h.key()) {
            inserts.append(static_cast<Subject *>(s.value()));
            ++s;
        } else {
            // Equal ids become an update only when Subject's own comparison ranks the snapshot
            // record above the held one; otherwise the pair is passed over with nothing written.
            if (*static_cast<Subject *>(s.value()) > *static_cast<Subject *>(h.value()))
                updates.append(static_cast<Subject *>(s.value()));
            ++h;
            ++s;
        }
    }
    const qint64 compared = timer.nsecsElapsed();
    // The order must match the placeholders of both the UPDATE and the INSERT below, since values
    // are bound by their position in this list.
    const QStringList columns { QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("status"),
                                QStringLiteral("type"), QStringLiteral("version") };
    db.transaction();
    QSqlQuery update(db), remove(db), insert(db);
    update.prepare(
        QStringLiteral("UPDATE subject SET id = ?, name = ?, status = ?, type = ?, version = ? WHERE id = ?"));
    remove.prepare(QStringLiteral("DELETE FROM subject WHERE id = ?"));
    insert.prepare(QStringLiteral("INSERT INTO subject (id, name, status, type, version) VALUES (?, ?, ?, ?, ?)"));
    *ok = true;
    // In these loops exec stands to the left of &&, so each statement still runs after an earlier
    // one has failed, while *ok keeps the failure.
    for (Subject *record : updates) {
        for (int i = 0; i < columns.size(); ++i)
            update.bindValue(i, record->value(columns.at(i)));
        // Positions 0 to 4 are the SET columns; position 5 is the id in the WHERE clause.
        update.bindValue(columns.size(), record->id());
        *ok = exec(update) && *ok;
    }
    for (Subject *record : deletes) {
        remove.bindValue(0, record->id());
        *ok = exec(remove) && *ok;
    }
    for (Subject *record : inserts) {
        for (int i = 0; i < columns.size(); ++i)
            insert.bindValue(i, record->value(columns.at(i)));
        *ok = exec(insert) && *ok;
    }
    *ok = db.commit() && *ok;
    // The held records that the snapshot replaced or deleted are let go, as the table must.
    qDeleteAll(held);
    // Read after the held records are freed, so that their release counts, and before the snapshot
    // is freed, which doesn't. Neither map could go earlier: deletes points into held, updates and
    // inserts into snapshot.
    const qint64 elapsed = timer.nsecsElapsed();
    if (qEnvironmentVariableIsSet("BENCH_SPLIT"))
        fprintf(stderr, "floor compare %.1f save %.1f\n", compared / 1e6, (elapsed - compared) / 1e6);
    qDeleteAll(snapshot);
    return elapsed;
}

// Works straight from the plan's id lists, with no records built and nothing compared, so its time
// is that of the statements and their bound values.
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
        // Values go in placeholder order, so the id is bound twice: first for SET, last for WHERE.
        // Executing the query starts the positions again from the first placeholder.
        update.addBindValue(id);
        // The names and versions written here must match those of snapshotRecords, or the final
        // contents of the paths would differ.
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

// A short fingerprint for comparing the files the paths leave. For n = 10000 it begins
// 12333/88390611/15333: the row count, the sum of the ids, and the versions as 6000 + 2 * 3000 +
// 3333. Type, status and the wording of names aren't covered, only the names' total length.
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
    // The rows' work logs a line each: it is formatted as always, but only warnings and worse are shown.
    qInstallMessageHandler(benchWarningsAndErrors);
    // Answers any question at once, so the benchmark never waits for a person.
    Prompt::setHandler([](const Prompt::Question &) {
        Prompt::Answer answer;
        answer.accepted = true;
        answer.text = QStringLiteral("none"); // no scenario script
        return answer;
    });
    QTemporaryDir folder;
    // Type and name have to be set before dbConnect opens the database.
    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = QDir(folder.path()).filePath(QStringLiteral("model.db"));
    if (!Baza::instance()->dbConnect()) {
        fprintf(stderr, "no database\n");
        return 1;
    }
    // This copy is the base of every filled file. It must already contain the subject table,
    // because fill only inserts rows.
    const QString template_ = QDir(folder.path()).filePath(QStringLiteral("empty.db"));
    QFile::copy(Baza::dbName, template_);

    QTextStream out(stdout);
    out << "records  snapshot  runs  debug   model ms  floor ms  plain ms  model/floor  model/plain  model KiB\n";
    int failed = 0;
    // Takes its list by value because it sorts it. Seven runs give the element at index 3, five
    // the one at index 2; an empty list gives 1, which keeps the ratios below from dividing by
    // zero.
    const auto median = [](std::vector<qint64> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? qint64(1) : values[values.size() / 2];
    };
    QSqlDatabase modelDb = Baza::instance()->threadConnection();
    const QList<int> sizes
        = qEnvironmentVariableIsSet("BENCH_MODEL_ONLY") ? QList<int> { 100000 } : QList<int> { 10000, 100000 };
    for (int n : sizes) {
        // A file with n stored subjects; every run starts from a copy of it.
        const QString filled = QDir(folder.path()).filePath(QStringLiteral("filled%1.db").arg(n));
        QFile::copy(template_, filled);
        {
            // The inner block ends this handle's life before removeDatabase is called, as Qt
            // requires that no handle to a connection is still in use then.
            QSqlDatabase fillDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            fillDb.setDatabaseName(filled);
            if (!fillDb.open() || !fill(fillDb, n))
                return 1;
            fillDb.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        const Plan p = plan(n);
        const int runs = n <= 10000 ? 7 : 5;
        const auto fresh = [&](const QString &name) {
            const QString copy = QDir(folder.path()).filePath(name);
            // QFile::copy doesn't overwrite, so the previous run's file has to go first.
            QFile::remove(copy);
            QFile::copy(filled, copy);
            return copy;
        };
        // model[0] collects the times with debug lines off, model[1] those with them on.
        std::vector<qint64> model[2], floors, plains;
        long memory = 0;
        QString modelContent, floorContent, plainContent;
        for (int run = 0; run < runs; ++run) {
            for (int debug = 0; debug < 2; ++debug) {
                QLoggingCategory::setFilterRules(debug ? QStringLiteral("kasa.*.debug=true")
                                                       : QStringLiteral("kasa.*.debug=false"));
                // The manager's connection is reopened on a fresh copy for every run.
                modelDb.close();
                // The new name takes effect at the next open, which is why the connection is
                // closed first; that also releases the old file before it is replaced.
                modelDb.setDatabaseName(fresh(QStringLiteral("model.db")));
                if (!modelDb.open())
                    return 1;
                int errors = 0;
                long used = 0;
                model[debug].push_back(modelPath(n, p, &errors, &used));
                // The memory column comes from the last run with debug lines off.
                if (!debug)
                    memory = used;
                modelContent = content(modelDb);
                if (errors) {
                    fprintf(stderr, "n=%d: model errors %d\n", n, errors);
                    ++failed;
                }
            }
            QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=false"));
            // For profiling the model alone.
            if (qEnvironmentVariableIsSet("BENCH_MODEL_ONLY"))
                continue;
            // Kind 0 is the floor and kind 1 the plain statements; each gets its own fresh copy,
            // as both write to the file.
            for (int kind = 0; kind < 2; ++kind) {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                other.setDatabaseName(fresh(QStringLiteral("other.db")));
                if (!other.open())
                    return 1;
                bool ok = false;
                if (kind == 0) {
                    floors.push_back(floorPath(other, p, &ok));
                    floorContent = content(other);
                } else {
                    plains.push_back(plainPath(other, p, &ok));
                    plainContent = content(other);
                }
                if (!ok) {
                    fprintf(stderr, "n=%d: %s failed\n", n, kind == 0 ? "floor" : "plain");
                    ++failed;
                }
                other.close();
                // Assigning an empty handle drops the last reference held here, so the connection
                // name can be removed and used again in the next pass.
                other = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("other"));
            }
        }
        if (modelContent != floorContent || modelContent != plainContent) {
            fprintf(stderr, "n=%d: contents differ: model %s floor %s plain %s\n", n, qPrintable(modelContent),
                    qPrintable(floorContent), qPrintable(plainContent));
            ++failed;
        }
        const qint64 floor = median(floors);
        const qint64 plain = median(plains);
        for (int debug = 0; debug < 2; ++debug) {
            const qint64 m = median(model[debug]);
            // A field width stays in force until the next one is set, so the plain time shares the
            // floor's width of 10 and both ratios share 13. It returns to 0 before the newline,
            // which would otherwise be padded.
            out << qSetFieldWidth(7) << n << qSetFieldWidth(10) << (n - p.deleted.size() + p.added.size())
                << qSetFieldWidth(6) << runs << qSetFieldWidth(7) << (debug ? "on" : "off") << qSetFieldWidth(11)
                << QString::number(m / 1e6, 'f', 1) << qSetFieldWidth(10) << QString::number(floor / 1e6, 'f', 1)
                << QString::number(plain / 1e6, 'f', 1) << qSetFieldWidth(13)
                << QString::number(double(m) / floor, 'f', 2) << QString::number(double(m) / plain, 'f', 2)
                << qSetFieldWidth(11) << (debug ? QString() : QString::number(memory)) << qSetFieldWidth(0) << "\n";
        }
        // Shows the rows for this size before the next, longer one begins.
        out.flush();
    }
    // A bulk JSON load into a table that a proxy model watches, as a view would.
    if (!qEnvironmentVariableIsSet("BENCH_MODEL_ONLY")) {
        QJsonArray array;
        for (int id = 1; id <= 100000; ++id)
            array.append(QJsonObject { { QStringLiteral("id"), id },
                                       { QStringLiteral("name"), QStringLiteral("s%1").arg(id) } });
        SubjectTable table;
        QSortFilterProxyModel view;
        // The proxy is attached before the load so that it has to follow the table's signals, and
        // its work falls inside the measured time.
        view.setSourceModel(&table);
        int resets = 0;
        int insertions = 0;
        // The counters tell a single reset from row-by-row insertion, which would make the proxy
        // react again and again.
        QObject::connect(&table, &QAbstractItemModel::modelReset, [&resets]() { ++resets; });
        QObject::connect(&table, &QAbstractItemModel::rowsInserted, [&insertions]() { ++insertions; });
        QElapsedTimer timer;
        timer.start();
        table.loadJsonArray(array);
        const qint64 elapsed = timer.nsecsElapsed();
        out << "loadJsonArray of " << array.size() << " rows with a view: " << QString::number(elapsed / 1e6, 'f', 1)
            << " ms, " << resets << " reset(s), " << insertions << " row insertion(s), " << view.rowCount()
            << " rows in the view\n";
        out.flush();
        // The load must reach the view as exactly one reset with all 100000 rows present. The
        // insertion count is printed but not checked.
        if (resets != 1 || view.rowCount() != array.size())
            ++failed;
    }
    return failed ? 1 : 0;
}
