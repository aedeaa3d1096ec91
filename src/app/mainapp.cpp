/*
 * Brings the configured application up and serves the few slots that belong to the whole process.
 * The start is one fixed sequence: register the classes, name the root object and the database in
 * the registry, connect, install the translation, load the object table, then its connections and
 * settings. A step that fails leaves its text in the "error" property and ends the sequence; main
 * reads that property after init and stops the program. While the program runs, a word from a
 * second instance arrives through the guard's server and brings the main window forward.
 */
#include "mainapp.h"
#include "access/accesscontrol.h"
#include "access/accesscontroladministrationform.h"
#include "access/accesscontrolmenu.h"
#include "access/accesspoint.h"
#include "access/accesspointform.h"
#include "access/ustrel.h"
#include "app/applog.h"

#include "app/mainwindow.h"
#include "app/modules.h"
#include "cash/cash.h"
#include "database/baza.h"
#include "database/tablejson.h"
#include "fuel/fuel.h"
#include "io/forms/iodevicemonitorform.h"
#include "io/ports/websocket/websocket.h"
#include "io/ports/websocket/websocketserver.h"
#include "legacy/legacy.h"
#include "parking/parking.h"
#include "registry/objectmodel.h"
#include "rfid/cardreaderform.h"
#include "rfid/rfid.h"
#include "sale/pos.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QTranslator>
#include <QWidget>

namespace {

// Null when the program runs with --no-gui: the application is then a plain QCoreApplication, and
// QGuiApplication's clipboard needs a graphical one. Both callers test for it.
QClipboard *clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

MainApp::MainApp() { }

// The time at which this source file was compiled, so a build that leaves this file alone keeps
// the old stamp.
QString MainApp::buildStamp()
{
    return QStringLiteral(__DATE__ " " __TIME__);
}

QString MainApp::getClipboardText() const
{
    QClipboard *board = clipboard();
    return board ? board->text(QClipboard::Clipboard) : QString();
}

void MainApp::setClipboardText(QString text)
{
    QClipboard *board = clipboard();
    if (!board) {
        qCWarning(lcApp) << objectName() << "Nema clipboard-a bez graficke sesije";
        return;
    }
    // Equal text stops here without a signal, so two objects that pass the text to each other
    // through clipboardTextChanged do not go round for ever.
    if (board->text(QClipboard::Clipboard) == text)
        return;
    board->setText(text, QClipboard::Clipboard);
    qCDebug(lcApp) << objectName() << " Kopiran tekst u clipboard " << text;
    emit clipboardTextChanged(text);
}

void MainApp::callMethod(QString object, QString method)
{
    ObjectModel::instance()->invokeObjectMethod(object, method);
}

// The names go to Qt's string-based connect, so they need the code that the SIGNAL and SLOT macros
// put in front: "2clicked()" for a signal, "1init()" for a slot. If either path is not found, no
// connection is made and nothing is logged.
void MainApp::makeConnection(QString sender, QString signal, QString receiver, QString slot)
{
    QObject *from = ObjectModel::instance()->findObject(sender);
    QObject *to = ObjectModel::instance()->findObject(receiver);
    if (!from || !to)
        return;
    qCDebug(lcApp) << "Uspostavljanje konekcije" << from->objectName() << to->objectName();
    // With an automatic connection the slot runs in the receiver's thread: directly if the signal
    // is sent from that thread, otherwise queued, which needs argument types known to Qt's
    // meta-type system.
    QObject::connect(from, signal.toUtf8().constData(), to, slot.toUtf8().constData(), Qt::AutoConnection);
}

void MainApp::registerObjects()
{
    ObjectModel *model = ObjectModel::instance();
    Core::registerObjects();
    Lime::registerObjects();
    Cash::registerObjects();
    Fuel::registerObjects();
    Network::registerObjects();
    Ustrel::registerObjects();
    AccessControl::registerObjects();
    model->registerMetaObject(&WebSocket::staticMetaObject);
    model->registerMetaObject(&WebSocketServer::staticMetaObject);
    model->registerMetaObject(&TableJSON::staticMetaObject);
    Raspberry::registerObjects();
    Multimedia::registerObjects();
    Pos::registerObjects();
    RFID::registerObjects();
    model->registerMetaObject(&MainWindow::staticMetaObject);
    model->registerMetaObject(&CardReaderForm::staticMetaObject);
    model->registerMetaObject(&IODeviceMonitorForm::staticMetaObject);
    model->registerMetaObject(&AccessPointForm::staticMetaObject);
    model->registerMetaObject(&AccessControlMenu::staticMetaObject);
    model->registerMetaObject(&AccessControlAdministrationForm::staticMetaObject);
    model->registerMetaObject(&AccessPoint::staticMetaObject);
    Parking::registerObjects();
    Legacy::registerObjects();
}

// Compares the whole block of bytes with the word that main writes when it finds the guard's port
// taken; everything else counts as unknown.
void MainApp::serverCommand(QByteArray command)
{
    if (command != QByteArrayLiteral("morvant")) {
        // Leaves before any text is built, so unknown input costs almost nothing while debug lines
        // are off.
        if (!lcApp().isDebugEnabled())
            return;
        constexpr int shown = 64;
        // 64 bytes are logged whole; of 65 the first 64 are shown, together with the full size.
        if (command.size() > shown)
            m_commandLog.log(QtDebugMsg, lcApp(), QStringLiteral("unknown command"),
                             LogThrottle::text(objectName(), "nepoznata naredba za instancu", command.left(shown),
                                               "(skraceno, naredba ima", command.size(), "okteta)"));
        else
            m_commandLog.log(QtDebugMsg, lcApp(), QStringLiteral("unknown command"),
                             LogThrottle::text(objectName(), "nepoznata naredba za instancu", command));
        return;
    }
    qCDebug(lcApp) << objectName() << "primljena naredba" << command;
    // The list is empty when no main window is configured, and the command then has no effect.
    // With several windows only the first comes forward.
    const QList<QObject *> windows = ObjectModel::instance()->findClass(QStringLiteral("MainWindow"));
    if (windows.isEmpty())
        return;
    auto *window = qobject_cast<QWidget *>(windows.first());
    if (!window)
        return;
    window->show();
    window->raise();
    window->show();
    // Replaces the whole window state instead of adding to it, so a minimised window comes back.
    window->setWindowState(Qt::WindowActive);
}

// Only records the failure and does not stop anything, so init returns right after each call.
// "error" is a dynamic property: it becomes valid by being set here, and main tests exactly that.
void MainApp::fail(const QString &message)
{
    qCCritical(lcApp) << message;
    setProperty("error", message);
}

void MainApp::init()
{
    qCDebug(lcApp) << "Version: " << buildStamp();
    // Comes before loadTable so that the classes are already in the registry when the table is
    // read.
    registerObjects();
    setObjectName(QStringLiteral("Aplikacija"));
    setProperty("id", 0);
    qCDebug(lcApp) << "Library path: " << QCoreApplication::libraryPaths();

    Baza *baza = Baza::instance();
    baza->setObjectName(QStringLiteral("Database"));
    ObjectModel *model = ObjectModel::instance();
    // These two paths are in the registry before the table is read; the size test further down
    // counts on them.
    model->registerObject(QStringLiteral("/"), this);
    model->registerObject(QStringLiteral("/db"), baza);

    if (!baza->dbConnect()) {
        // A schema that did not load says why; otherwise the driver's error tells.
        const QString reason
            = baza->lastError().isEmpty() ? QSqlDatabase::database().lastError().text() : baza->lastError();
        fail(QStringLiteral("Greska povezivanja sa bazom podataka\r\n") + reason);
        return;
    }

    // installTranslator does not take ownership, and the translator must live as long as texts are
    // looked up, so it has no parent and is not deleted here. It is installed before loadTable so
    // that texts fetched with tr() while the objects are made come out translated.
    auto *translator = new QTranslator();
    translator->load(QStringLiteral(":/translation/sr_ME.qm"));
    QCoreApplication::installTranslator(translator);

    model->loadTable();
    // A table that could not be read is a failed start, whatever part of it was read.
    if (!model->loadError().isEmpty()) {
        fail(QStringLiteral("Greska definisanja objekata\r\n") + model->loadError());
        return;
    }
    // "/" and "/db" already make two, so a table that adds no object leaves the size at 2 and the
    // start fails below.
    if (model->pathMap.size() > 2) {
        model->loadConnections();
        model->configureObjects();
        for (QObject *object : model->findClass(QStringLiteral("QThread"))) {
            auto *thread = qobject_cast<QThread *>(object);
            // A thread that does not run is only reported and the start still counts as good,
            // though slots queued to objects in that thread will wait.
            if (thread && !thread->isRunning())
                qCWarning(lcApp) << thread->objectName() << " - nit nije pokrenuta";
        }
        return;
    }
    // Reached when the table gave no error of its own but also no objects; the driver's last error
    // is the only reason left to show, and it may be empty.
    fail(QStringLiteral("Greska definisanja objekata\r\n") + QSqlDatabase::database().lastError().text());
}
