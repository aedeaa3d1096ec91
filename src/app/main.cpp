#include "app/applog.h"
#include "app/commandline.h"
#include "app/mainapp.h"
#include "app/signalwatcher.h"
#include "core/heap.h"
#include "core/secret.h"
#include "core/serviceowner.h"
#include "database/baza.h"
#include "gui/guitypes.h"
#include "gui/openedwindows.h"
#include "io/ports/tcp/tcpserver.h"
#include "io/ports/tcp/tcpsocket.h"
#include "registry/objectmodel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int kGuardPort = 11979;
// How long a second instance waits for its word to leave, so that the running one receives it.
constexpr int kGuardWriteMs = 5000;

// The guard's port; KASA_GUARD_PORT moves it, so that tests need not share the machine's port.
quint16 guardPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("KASA_GUARD_PORT", &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : quint16(kGuardPort);
}

void applySettings(const CommandLine &line)
{
    if (!line.dbType.isNull())
        Baza::dbType = line.dbType;
    if (!line.dbName.isNull())
        Baza::dbName = line.dbName;
    if (!line.dbHost.isNull())
        Baza::dbHost = line.dbHost;
    if (!line.dbUsername.isNull())
        Baza::dbUsername = line.dbUsername;
    if (!line.dbPassword.isNull())
        Baza::setDbPassword(line.dbPassword);
    if (!line.active.isNull())
        ObjectModel::active = line.active;
    if (line.dbInit)
        Baza::dbInit = true;
}

void loadStyleSheet(QApplication *app, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp) << "Nije pronadjen fajl " + path;
        return;
    }
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    app->setStyleSheet(QString::fromUtf8(bytes));
}

// Shows a start-up failure for at most 10 seconds; without a display it is only logged.
int showError(const QString &text, bool gui)
{
    if (gui) {
        QMessageBox box;
        box.setText(text);
        QTimer timer;
        timer.setInterval(10000);
        QObject::connect(&timer, &QTimer::timeout, &box, &QMessageBox::close);
        timer.start();
        box.exec();
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    qCDebug(lcApp) << text;
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    Heap::keepFreedMemory();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    qputenv("QT_USE_ANDROID_NATIVE_DIALOGS", "0");
    QThread::currentThread()->setObjectName(QStringLiteral("MainThread"));
    // Lines logged before the message handler exists show the text alone, without their category.
    qSetMessagePattern(QStringLiteral("%{message}"));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    for (const QString &echoed : line.echoed)
        std::printf("%s\n", echoed.toLocal8Bit().constData());
    std::fflush(stdout);
    applySettings(line);
    if (line.help) {
        qCDebug(lcApp)
            << "Help nije zavrsen, imas --active --qss --db-password --db-username --db-host --db-type --single "
               "--no-gui --db-init";
        return 0;
    }

    std::unique_ptr<QCoreApplication> app;
    if (line.noGui) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        const Gui::RasterStart raster;
        auto *gui = new QApplication(argc, argv);
        app.reset(gui);
        loadStyleSheet(gui, line.qss);
        Gui::registerTypes();
        OpenedWindows::install();
    }
    const bool gui = !line.noGui;
    // The process-wide services go before the application object, which some of them still use as they go.
    auto services = std::make_unique<ServiceOwner>();

    qCDebug(lcApp) << "Working dir: " << QDir::currentPath();
    qCDebug(lcApp) << "Application: " << QCoreApplication::applicationDirPath() << QT_VERSION
                   << QCoreApplication::applicationPid();
    qCDebug(lcApp) << "QThread: " << QThread::currentThread();
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::Montenegro));

    TcpServer *guard = nullptr;
    if (line.single) {
        // Loopback only: the guard is for instances on this machine.
        const quint16 port = guardPort();
        guard = new TcpServer();
        guard->listen(QHostAddress::LocalHost, port);
        if (!guard->isListening()) {
            delete guard;
            TcpSocket socket;
            socket.setAddress(QStringLiteral("localhost"));
            socket.setPort(port);
            socket.waitForConnected();
            socket.write(QByteArrayLiteral("morvant"));
            // Without a window nothing else keeps the process alive until the word has left.
            if (!socket.waitForBytesWritten(kGuardWriteMs))
                qCWarning(lcApp) << "Pokrenuta instanca nije obavijestena";
            return showError(QStringLiteral("Aplikacija je vec pokrenuta"), gui);
        }
    }

    for (const auto &property : line.properties) {
        app->setProperty(property.first.toLatin1().constData(), property.second);
        if (isSecretName(property.first))
            qCCritical(lcApp) << "Dinamicka osobina" << qMakePair(property.first, maskedSecret(property.second));
        else
            qCCritical(lcApp) << "Dinamicka osobina" << property;
    }

    auto mainApp = std::make_unique<MainApp>();
    if (guard)
        QObject::connect(guard, &TcpServer::received, mainApp.get(), &MainApp::serverCommand);
    mainApp->init();

    const QVariant error = mainApp->property("error");
    if (error.isValid()) {
        const QString text = error.toString();
        ObjectModel::instance()->shutdown();
        mainApp.reset();
        services.reset();
        return showError(text, gui);
    }
    // SIGTERM and SIGINT end the event loop like the exit action, and the same shutdown follows.
    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::signalReceived, app.get(), [] { QCoreApplication::exit(0); });
    const int code = app->exec();
    qCDebug(lcApp) << "Kraj rada, kod" << code;
    // The configured objects go first, the last made first, while the application still exists.
    ObjectModel::instance()->shutdown();
    delete guard;
    services.reset();
    app.reset();
    mainApp.reset();
    return code == 0 ? 0 : 1;
}
