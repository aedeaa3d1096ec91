// From the start of a process to the first paint of its window: the sales screen (its database opened, the
// engine loaded on a small shop) beside a bare Qt main window with an icon and a status line, on the same display
// (QT_QPA_PLATFORM, offscreen when unset; run it under Xvfb or a desktop for a real one). Both sides start as the
// program does, painting with the raster engine and probing no OpenGL. Each window is a process of its own, the sides
// taking turns; the time spent making the test database (schema and rows, and what a first start writes, all of
// which the program finds made) is left out.
// The program itself is timed too as ./run.sh starts it: its point-of-sale database with the sample catalogue (made
// once, and started once before the timed runs, so that its first-start migrations are not counted) and a fake Datecs
// printer on a pseudo-terminal, from its exec to the first paint of its sales screen, seen by a Qt plugin loaded into
// it. Medians are printed beside the machine's load.
#include "../tests/screens/retailshop.h"
#include "benchload.h"
#include "gui/guitypes.h"
#include "screens/retail.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const int runs = benchRuns(10);

// Prints the milliseconds from the start to the first paint of the watched window, less the set-up, and ends
// the process's loop.
class FirstPaint : public QObject
{
public:
    FirstPaint(qint64 started, qint64 setupNs)
        : m_started(started)
        , m_setupNs(setupNs)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            const qint64 painted = nowNs();
            printf("%.3f\n", (painted - m_started - m_setupNs) / 1e6);
            fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    qint64 m_started;
    qint64 m_setupNs;
    bool m_done = false;
};

int bareWindow(int argc, char **argv, qint64 started)
{
    // As the sales screen and the program start: the floor pays no OpenGL probe the other side does not.
    qInstallMessageHandler(benchErrorsOnly);
    std::optional<Gui::RasterStart> raster(std::in_place);
    QApplication app(argc, argv);
    raster.reset();
    // A real program's bare main window: its icon and one line of text, which load the image plugins and the fonts
    // that the sales screen needs too.
    QMainWindow window;
    window.setWindowIcon(QIcon(QStringLiteral(":/RES/home.png")));
    window.statusBar()->showMessage(QStringLiteral("kasa"));
    window.resize(1024, 768);
    FirstPaint watch(started, 0);
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}

// What the first start on a new shop's database writes into it: a fiscal number for each item and the open fiscal
// day. The program as ./run.sh starts it is started once before it is timed; the sales screen's database is given
// the same rows, so that neither side counts the writes of a first start.
bool firstStartRows()
{
    return TestDatabase::exec(QStringLiteral("UPDATE item SET fiscal_id = id WHERE fiscal_id IS NULL"))
        && TestDatabase::exec(QStringLiteral("INSERT INTO fiscal_closure (closure, total, started_at) "
                                             "VALUES (0, 0, '2026-12-01 08:00:00')"));
}

int salesScreen(int argc, char **argv, qint64 started)
{
    // The program opens a database that is made already, and started on before: its making is not counted. Made
    // before the display is opened, so that nothing of the display's start goes on meanwhile.
    const qint64 setupStart = nowNs();
    qInstallMessageHandler(benchErrorsOnly);
    retailshop::resetTables();
    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open() || !retailshop::storeShop() || !firstStartRows()) {
        fprintf(stderr, "the database did not open\n");
        return 1;
    }
    const qint64 setupNs = nowNs() - setupStart;
    // As the program starts.
    std::optional<Gui::RasterStart> raster(std::in_place);
    QApplication app(argc, argv);
    raster.reset();
    Gui::registerTypes();
    retailshop::CountingPos engine;
    engine.setStoreId(QStringLiteral("2"));
    engine.load();
    Shift::instance();
    Retail screen;
    screen.resize(1024, 768);
    FirstPaint watch(started, setupNs);
    screen.installEventFilter(&watch);
    screen.show();
    const int code = app.exec();
    retailshop::resetTables();
    return code;
}

// One window's process: its figure in milliseconds, or a negative value when it failed.
double runChild(const QString &program, const QString &mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = nowNs();
    child.start(program, { mode, QString::number(started) });
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        fprintf(stderr, "the %s process failed\n", qPrintable(mode));
        return -1;
    }
    bool ok = false;
    const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

// The program as ./run.sh starts it: its database, made once, and a fake printer of its own at every start.
class ShippedStart
{
public:
    // Builds the database from the schema, the point-of-sale scenario and the sample catalogue with the function
    // ./run.sh uses.
    bool prepare()
    {
        if (!m_dir.isValid())
            return false;
        m_database = m_dir.filePath(QStringLiteral("kasa.sqlite"));
        QProcess build;
        build.setWorkingDirectory(QString::fromUtf8(KASA_SOURCE_DIR));
        build.start(QStringLiteral("bash"),
                    { QStringLiteral("-c"), QStringLiteral("source scripts/build.sh && kasa_shop_database \"$0\""),
                      m_database });
        if (!build.waitForFinished(120000) || build.exitStatus() != QProcess::NormalExit || build.exitCode() != 0) {
            fprintf(stderr, "the database was not built: %s\n", build.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // One start: milliseconds from the program's exec to the first paint of its sales screen, or a negative value
    // when it failed.
    double run()
    {
        QProcess printer;
        printer.start(QString::fromUtf8(KASA_FAKE_DATECS),
                      { QStringLiteral("115200"), QStringLiteral("0"), m_dir.filePath(QStringLiteral("fp-journal")) });
        const QString port = printerPort(printer);
        const double ms = port.isEmpty() || !setPrinterPort(port) ? -1 : startProgram();
        printer.terminate();
        if (!printer.waitForFinished(30000))
            printer.kill();
        printer.waitForFinished(30000);
        return ms;
    }

private:
    static QString printerPort(QProcess &printer)
    {
        if (!printer.waitForStarted(30000))
            return QString();
        while (!printer.canReadLine()) {
            if (!printer.waitForReadyRead(30000))
                return QString();
        }
        return QString::fromLocal8Bit(printer.readLine()).trimmed();
    }

    // The port goes into the address row of the printer's port object at every start, as ./run.sh writes it.
    bool setPrinterPort(const QString &port)
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shipped"));
            db.setDatabaseName(m_database);
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("UPDATE object_property SET value = ? WHERE name = 'address' AND "
                                             "object_id IN (SELECT id FROM object WHERE path = '/fp-port')"));
                query.addBindValue(port);
                ok = query.exec() && query.numRowsAffected() == 1;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("shipped"));
        if (!ok)
            fprintf(stderr, "the printer's port was not set\n");
        return ok;
    }

    double startProgram()
    {
        const QString painted = m_dir.filePath(QStringLiteral("painted"));
        QFile::remove(painted);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString plugins = environment.value(QStringLiteral("QT_PLUGIN_PATH"));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                           plugins.isEmpty() ? QString::fromUtf8(KASA_FIRST_PAINT_PLUGINS)
                                             : QString::fromUtf8(KASA_FIRST_PAINT_PLUGINS ":") + plugins);
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kasafirstpaint"));
        environment.insert(QStringLiteral("KASA_FIRST_PAINT_CLASS"), QStringLiteral("Retail"));
        environment.insert(QStringLiteral("KASA_FIRST_PAINT_FILE"), painted);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(m_dir.path());
        // Its console goes where ./run.sh's goes when nobody reads it; its log files stay beside the database.
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        const qint64 started = nowNs();
        // Without the guard: the benchmark must not hold the port that a running program takes.
        program.start(QString::fromUtf8(KASA_PROGRAM),
                      { QStringLiteral("--db-type"), QStringLiteral("QSQLITE"), QStringLiteral("--db-name"), m_database,
                        QStringLiteral("--multiple") });
        if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit
            || program.exitCode() != 0) {
            program.kill();
            program.waitForFinished(30000);
            fprintf(stderr, "the program did not start and end as it should\n");
            return -1;
        }
        QFile file(painted);
        bool ok = false;
        const qint64 at = file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong(&ok) : 0;
        if (!ok) {
            fprintf(stderr, "the program's sales screen was not painted\n");
            return -1;
        }
        return (at - started) / 1e6;
    }

    QTemporaryDir m_dir;
    QString m_database;
};

QString displayName()
{
    return QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")).isEmpty()
        ? QStringLiteral("display %1").arg(QString::fromLocal8Bit(qgetenv("DISPLAY")))
        : QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3) {
        const QByteArray mode = argv[1];
        const qint64 started = QByteArray(argv[2]).toLongLong();
        if (mode == "bare")
            return bareWindow(argc, argv, started);
        if (mode == "sales")
            return salesScreen(argc, argv, started);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    ShippedStart shipped;
    if (!shipped.prepare())
        return 1;
    std::vector<double> sales;
    std::vector<double> bare;
    std::vector<double> started;
    for (int run = 0; run <= runs; ++run) {
        // The sides take turns in every order; the first round warms the caches up and gives the program's
        // database its first start.
        enum Side { Sales, Bare, Shipped };
        static const Side orders[][3]
            = { { Sales, Bare, Shipped }, { Bare, Shipped, Sales }, { Shipped, Sales, Bare } };
        double figures[3] = {};
        for (const Side side : orders[run % 3]) {
            figures[side] = side == Shipped
                ? shipped.run()
                : runChild(program, side == Sales ? QStringLiteral("sales") : QStringLiteral("bare"));
            if (figures[side] < 0)
                return 1;
        }
        if (run == 0)
            continue;
        sales.push_back(figures[Sales]);
        bare.push_back(figures[Bare]);
        started.push_back(figures[Shipped]);
    }
    const double salesMs = median(sales);
    const double bareMs = median(bare);
    const double startedMs = median(started);
    printf("Start to the first paint (%s): sales screen %.2f ms, bare Qt window %.2f ms, ratio %.2f (%s)\n",
           qPrintable(displayName()), salesMs, bareMs, salesMs / bareMs, qPrintable(benchLoad()));
    printf("The program as ./run.sh starts it, exec to the first paint of its sales screen (%s): %.2f ms, bare Qt "
           "window %.2f ms, ratio %.2f (%s)\n",
           qPrintable(displayName()), startedMs, bareMs, startedMs / bareMs, qPrintable(benchLoad()));
    return 0;
}
