// Start-up of configurations of 1 000, 10 000 and 30 000 objects (configuration texts, two property rows and one
// connection row per object), against a floor that reads the same tables with plain queries, creates and
// configures the objects directly through the meta-object system and wires their connections; the floor without
// the connections is printed as well. Each
// side of a run is a process of its own, the sides taking turns; the medians of several runs are printed with the
// machine's load.
#include "../benchload.h"
#include "app/mainapp.h"
#include "core/timer.h"
#include "database/baza.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;

bool buildDatabase(const QString &file, const QString &schemaPath, int objects)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-setup"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    {
        QFile schema(schemaPath);
        if (!schema.open(QIODevice::ReadOnly))
            return false;
        QSqlQuery query(db);
        db.transaction();
        for (const QString &statement : QString::fromUtf8(schema.readAll()).split(QLatin1Char(';'))) {
            if (!statement.trimmed().isEmpty())
                query.exec(statement);
        }
        query.prepare(QStringLiteral("INSERT INTO object (id, path, \"group\", class, name, config, active) "
                                     "VALUES (?, ?, 'bench', 'Timer', ?, 'interval=100;singleShot=true', 1)"));
        for (int i = 1; i <= objects; ++i) {
            query.addBindValue(i);
            query.addBindValue(QStringLiteral("/t%1").arg(i, 5, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("tajmer %1").arg(i));
            query.exec();
        }
        query.prepare(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= objects; ++i) {
            for (int j = 0; j < 2; ++j) {
                query.addBindValue(2 * i + j);
                query.addBindValue(i);
                query.addBindValue(j == 0 ? QStringLiteral("interval") : QStringLiteral("active"));
                query.addBindValue(j == 0 ? QStringLiteral("200") : QStringLiteral("false"));
                query.exec();
            }
        }
        // Each timer stops the next one: receivers are named by id, as the loader finds them.
        query.prepare(QStringLiteral("INSERT INTO object_connection (id, emiter_id, \"signal\", receiver_id, "
                                     "\"slot\", active) VALUES (?, ?, '2timeout()', ?, '1stop()', 1)"));
        for (int i = 1; i <= objects; ++i) {
            query.addBindValue(i);
            query.addBindValue(QString::number(i));
            query.addBindValue(QString::number(i % objects + 1));
            query.exec();
        }
        db.commit();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-setup"));
    return true;
}

// The unavoidable work: open the file, read both tables, create each object by class name and apply its
// configuration text and property rows.
qint64 floorStartup(const QString &file, int objects, qint64 *wiring, bool *ok)
{
    QElapsedTimer clock;
    clock.start();
    QHash<int, QObject *> created;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        db.setDatabaseName(file);
        db.open();
        const QHash<QString, const QMetaObject *> classes { { QStringLiteral("Timer"), &Timer::staticMetaObject } };
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(
            QStringLiteral("SELECT id, path, class, name, config FROM object WHERE (active & 3) <> 0 ORDER BY id"));
        while (query.next()) {
            const QMetaObject *meta = classes.value(query.value(2).toString());
            QObject *object = meta ? meta->newInstance() : nullptr;
            if (!object)
                continue;
            const int id = query.value(0).toInt();
            object->setObjectName(query.value(3).toString());
            object->setProperty("id", id);
            object->setProperty("path", query.value(1).toString());
            for (const QString &item : query.value(4).toString().split(QLatin1Char(';'))) {
                const int equals = item.indexOf(QLatin1Char('='));
                if (equals > 0)
                    object->setProperty(item.left(equals).toLatin1().constData(), item.mid(equals + 1));
            }
            created.insert(id, object);
        }
        // In id order, the table's own: each object's rows come in their order without walking an index.
        query.exec(QStringLiteral("SELECT object_id, name, value FROM object_property ORDER BY id"));
        while (query.next()) {
            if (QObject *object = created.value(query.value(0).toInt()))
                object->setProperty(query.value(1).toString().toLatin1().constData(), query.value(2));
        }
    }
    const qint64 elapsed = clock.nsecsElapsed();
    // The same wiring as the loader's, timed apart so that the floor without it is printed as well.
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("floor"));
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT emiter_id, \"signal\", receiver_id, \"slot\" FROM object_connection "
                                  "WHERE active = 1"));
        while (query.next()) {
            QObject *sender = created.value(query.value(0).toInt());
            QObject *receiver = created.value(query.value(2).toInt());
            if (sender && receiver)
                QObject::connect(sender, query.value(1).toString().toLatin1().constData(), receiver,
                                 query.value(3).toString().toLatin1().constData());
        }
    }
    *wiring = clock.nsecsElapsed() - elapsed;
    *ok = created.size() == objects;
    qDeleteAll(created);
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    return elapsed;
}

// One side of a run, in a process of its own: the floor ("floor") or the start-up itself; prints its time in
// nanoseconds (the floor also the time of its connections).
int child(const QString &file, int objects, const QString &side)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The driver plugin is loaded once per process: neither side pays for it.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plugin"));
    QSqlDatabase::removeDatabase(QStringLiteral("plugin"));
    if (side == QLatin1String("floor")) {
        bool ok = false;
        qint64 wiring = 0;
        const qint64 floor = floorStartup(file, objects, &wiring, &ok);
        if (!ok) {
            std::fprintf(stderr, "the floor failed\n");
            return 1;
        }
        std::printf("%lld %lld\n", static_cast<long long>(floor), static_cast<long long>(wiring));
        return 0;
    }
    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = file;
    QElapsedTimer clock;
    clock.start();
    MainApp mainApp;
    mainApp.init();
    const qint64 startup = clock.nsecsElapsed();
    if (mainApp.property("error").isValid() || ObjectModel::instance()->pathMap.size() != objects + 2) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(startup));
    return 0;
}

// Runs one side in a process of its own and returns the figures it printed; empty when it failed.
QList<QByteArray> runSide(const QString &file, int objects, const char *side, bool debug)
{
    QProcess process;
    QStringList childArguments { QStringLiteral("--child"), file, QString::number(objects), QString::fromLatin1(side) };
    if (debug)
        childArguments.append(QStringLiteral("--debug"));
    process.start(QCoreApplication::applicationFilePath(), childArguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s run failed: %s\n", side, process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput().trimmed().split(' ');
}

} // namespace

int main(int argc, char *argv[])
{
    // Measured as a site runs with debug lines switched off; "--debug" keeps them (to a handler that drops them).
    const QStringList arguments = [&]() {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }();
    const bool debug = arguments.contains(QStringLiteral("--debug"));
    if (!debug)
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    const QString schema = QStringLiteral(KASA_SOURCE_DIR "/resources/sql/QSQLITE.sql");
    const int childAt = arguments.indexOf(QStringLiteral("--child"));
    if (childAt >= 0 && childAt + 3 < arguments.size())
        return child(arguments.at(childAt + 1), arguments.at(childAt + 2).toInt(), arguments.at(childAt + 3));
    // "--build FILE N" only writes the database of N objects, for profiling a run by hand.
    const int buildAt = arguments.indexOf(QStringLiteral("--build"));
    if (buildAt >= 0 && buildAt + 2 < arguments.size())
        return buildDatabase(arguments.at(buildAt + 1), schema, arguments.at(buildAt + 2).toInt()) ? 0 : 1;
    QTemporaryDir dir;

    std::printf("debug lines %s, %d runs each, each side in a process of its own, interleaved, medians (%s)\n",
                debug ? "built" : "off", kRuns, qPrintable(benchLoad()));
    std::printf("objects  start-up ms  floor ms  ratio  us per object  floor us per object  "
                "floor without connections ms  ratio\n");
    const std::vector<int> sizes { 1000, 10000, 30000 };
    std::vector<double> perObject;
    for (int objects : sizes) {
        const QString file = dir.filePath(QStringLiteral("bench%1.sqlite").arg(objects));
        if (!buildDatabase(file, schema, objects)) {
            std::fprintf(stderr, "cannot build the database\n");
            return 1;
        }
        std::vector<qint64> startups, floors, wirings;
        for (int run = 0; run < kRuns; ++run) {
            const QList<QByteArray> floor = runSide(file, objects, "floor", debug);
            const QList<QByteArray> startup = runSide(file, objects, "startup", debug);
            if (floor.size() != 2 || startup.size() != 1)
                return 1;
            startups.push_back(startup.at(0).toLongLong());
            floors.push_back(floor.at(0).toLongLong());
            wirings.push_back(floor.at(0).toLongLong() + floor.at(1).toLongLong());
        }
        const qint64 startup = median(startups);
        const qint64 floor = median(floors);
        const qint64 wired = median(wirings);
        perObject.push_back(startup / 1e3 / objects);
        std::printf("%7d  %11.1f  %8.1f  %5.2f  %13.1f  %19.1f  %28.1f  %5.2f\n", objects, startup / 1e6, wired / 1e6,
                    double(startup) / double(wired), startup / 1e3 / objects, wired / 1e3 / objects, floor / 1e6,
                    double(startup) / double(floor));
    }
    std::printf("cost per object at 10000 / at 1000: %.2f, at 30000 / at 1000: %.2f\n", perObject[1] / perObject[0],
                perObject[2] / perObject[0]);
    return 0;
}
