/*
 * Builds the tools menu and opens a window or starts a program for each entry. The constructor
 * wires the fixed entries; the port monitor submenu appears only after generatePortMonitorMenu is
 * called, and lists the devices registered by then. Each of its actions has its device as parent,
 * and showPortMonitor uses that link to find the device to watch.
 */
#include "toolsmenu.h"

#include "app/applog.h"
#include "core/workerthread.h"
#include "database/baza.h"
#include "gui/objectexplorer.h"
#include "gui/report/reportengine.h"
#include "io/forms/crckalkulator.h"
#include "io/forms/iodevicemonitorform.h"
#include "io/iodevice.h"
#include "registry/objectmodel.h"

#include <QAction>
#include <QProcess>

ToolsMenu::ToolsMenu(QWidget *parent)
    : QMenu(parent)
{
    connect(addAction(QStringLiteral("CRC Kalkulator")), SIGNAL(triggered()), this, SLOT(showCrcCalculator()));
    connect(addAction(QStringLiteral("Kalkulator")), SIGNAL(triggered()), this, SLOT(showCalculator()));
    connect(addAction(QStringLiteral("Object Explorer")), SIGNAL(triggered()), this, SLOT(showObjectExplorer()));
    connect(addAction(QStringLiteral("Report designer")), SIGNAL(triggered()), this, SLOT(showDesigner()));
    QMenu *database = addMenu(QStringLiteral("Baza"));
    QString name = Baza::dbName;
    // Changes a copy for the label only: my_db is shown to the menu as my__db, while Baza::dbName
    // stays as it is.
    name.replace(QLatin1String("_"), QLatin1String("__"));
    // Dropping is this entry's whole job: it asks nothing.
    connect(database->addAction(QStringLiteral("Drop ") + name), SIGNAL(triggered()), Baza::instance(), SLOT(dbDrop()));
}

void ToolsMenu::showCrcCalculator()
{
    // Without a parent this is a window of its own, so closing it has to free it.
    auto *calculator = new CrcKalkulator;
    calculator->setAttribute(Qt::WA_DeleteOnClose);
    calculator->show();
}

void ToolsMenu::showCalculator()
{
    // A missing program is no fault of ours: nothing to report.
    QProcess::startDetached(QStringLiteral("gnome-calculator"), QStringList());
}

void ToolsMenu::showObjectExplorer()
{
    auto *explorer = new ObjectExplorer;
    explorer->setAttribute(Qt::WA_DeleteOnClose);
    explorer->show();
}

void ToolsMenu::showDesigner()
{
    auto *engine = new LimeReport::ReportEngine(this);
    engine->designReport();
    // The designer window lives on its own.
    engine->deleteLater();
}

void ToolsMenu::generatePortMonitorMenu()
{
    auto *monitors = new QMenu(QStringLiteral("Port Monitor"), this);
    const QList<QObject *> objects = ObjectModel::instance()->pathMap.values();
    for (QObject *device : objects) {
        if (!device || !qobject_cast<IODevice *>(device))
            continue;
        // Created without a parent because Qt moves only parentless objects between threads, and
        // setParent needs both objects in the same thread. Hence the order: create, move, then set
        // the parent.
        auto *action = new QAction;
        // The entry goes with its device, so it lives where the device does.
        WorkerThread::moveObject(action, device->thread());
        action->setParent(device);
        action->setText(device->objectName());
        monitors->addAction(action);
        connect(action, SIGNAL(triggered()), this, SLOT(showPortMonitor()));
    }
    addMenu(monitors);
}

void ToolsMenu::showPortMonitor()
{
    // Works only when an action's signal calls this slot. On a direct call sender() is null, and
    // the method logs and returns.
    QObject *action = sender();
    QObject *device = action ? action->parent() : nullptr;
    if (!device) {
        qCCritical(lcApp) << objectName() << "Ne moze se ukluciti port monitor, nepoznat parent za akciju "
                          << (action ? action->objectName() : QString());
        return;
    }
    qCDebug(lcApp) << objectName() << "Ukljucen monitor za port " << device->objectName();
    auto *monitor = new IODeviceMonitorForm;
    monitor->assignIODevice(device);
    monitor->show();
}
