// From the start of a process to the first paint of its window: the sales screen (its database opened, the
// engine loaded on a small shop) beside a bare Qt window, on the same display (QT_QPA_PLATFORM, offscreen when
// unset; run it under Xvfb or a desktop for a real one). Each window is a process of its own, the two taking
// turns; the time spent making the test database (schema and rows, which the program finds made) is left out.
// Medians are printed beside the machine's load.
#include "../tests/screens/retailshop.h"
#include "benchload.h"
#include "gui/guitypes.h"
#include "screens/retail.h"

#include <QApplication>
#include <QProcess>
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
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 768);
    FirstPaint watch(started, 0);
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}

int salesScreen(int argc, char **argv, qint64 started)
{
    // The program opens a database that is made already: its making is not counted. Made before the display is
    // opened, so that nothing of the display's start goes on meanwhile.
    const qint64 setupStart = nowNs();
    qInstallMessageHandler(benchErrorsOnly);
    retailshop::resetTables();
    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open() || !retailshop::storeShop()) {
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
    std::vector<double> sales;
    std::vector<double> bare;
    for (int run = 0; run <= runs; ++run) {
        // The sides take turns in both orders; the first round warms the caches up.
        const bool salesFirst = run % 2 == 0;
        const double first = runChild(program, salesFirst ? QStringLiteral("sales") : QStringLiteral("bare"));
        const double second = runChild(program, salesFirst ? QStringLiteral("bare") : QStringLiteral("sales"));
        if (first < 0 || second < 0)
            return 1;
        if (run == 0)
            continue;
        sales.push_back(salesFirst ? first : second);
        bare.push_back(salesFirst ? second : first);
    }
    const double salesMs = median(sales);
    const double bareMs = median(bare);
    printf("Start to the first paint (%s): sales screen %.2f ms, bare Qt window %.2f ms, ratio %.2f (%s)\n",
           qPrintable(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")).isEmpty()
                          ? QStringLiteral("display %1").arg(QString::fromLocal8Bit(qgetenv("DISPLAY")))
                          : QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"))),
           salesMs, bareMs, salesMs / bareMs, qPrintable(benchLoad()));
    return 0;
}
