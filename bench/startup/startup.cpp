// Start-up of a configuration of 1 000 objects with configuration texts and 2 000 property rows,
// against creating and configuring the same objects directly through the meta-object system.
#include "app/mainapp.h"
#include "core/timer.h"
#include "database/baza.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kObjects = 1000;

bool buildDatabase(const QString &file, const QString &schemaPath)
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
        for (int i = 1; i <= kObjects; ++i) {
            query.addBindValue(i);
            query.addBindValue(QStringLiteral("/t%1").arg(i, 4, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("tajmer %1").arg(i));
            query.exec();
        }
        query.prepare(QStringLiteral("INSERT INTO object_property (id, object_id, name, value) VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= kObjects; ++i) {
            for (int j = 0; j < 2; ++j) {
                query.addBindValue(2 * i + j);
                query.addBindValue(i);
                query.addBindValue(j == 0 ? QStringLiteral("interval") : QStringLiteral("active"));
                query.addBindValue(j == 0 ? QStringLiteral("200") : QStringLiteral("false"));
                query.exec();
            }
        }
        db.commit();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-setup"));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Measured as a site runs with debug lines switched off; "--debug" keeps them (to a handler that drops them).
    const bool debug = argc > 1 && qstrcmp(argv[1], "--debug") == 0;
    if (!debug)
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    const QString schema = QStringLiteral(KASA_SOURCE_DIR "/resources/sql/QSQLITE.sql");
    if (!buildDatabase(file, schema)) {
        std::fprintf(stderr, "cannot build the database\n");
        return 1;
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    Baza::dbType = QStringLiteral("QSQLITE");
    Baza::dbName = file;
    QElapsedTimer clock;
    clock.start();
    MainApp mainApp;
    mainApp.init();
    const qint64 startup = clock.nsecsElapsed();
    if (mainApp.property("error").isValid() || ObjectModel::instance()->pathMap.size() != kObjects + 2) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }

    clock.restart();
    QList<QObject *> direct;
    for (int i = 1; i <= kObjects; ++i) {
        QObject *object = Timer::staticMetaObject.newInstance();
        object->setObjectName(QStringLiteral("tajmer %1").arg(i));
        object->setProperty("id", i);
        object->setProperty("interval", 100);
        object->setProperty("singleShot", true);
        object->setProperty("interval", 200);
        object->setProperty("active", false);
        direct.append(object);
    }
    const qint64 plain = clock.nsecsElapsed();
    qDeleteAll(direct);

    std::printf("debug lines %s\n", debug ? "built" : "off");
    std::printf("start-up of %d objects: %.1f ms (%.1f us per object)\n", kObjects, startup / 1e6,
                startup / 1e3 / kObjects);
    std::printf("direct creation and configuration: %.1f ms (%.1f us per object)\n", plain / 1e6,
                plain / 1e3 / kObjects);
    std::printf("ratio: %.1f\n", double(startup) / double(plain));
    return 0;
}
