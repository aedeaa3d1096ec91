// Shows the access-control forms on a client fed with a site's data and saves a picture of each.
#include "access/accessclient.h"
#include "access/accessclientform.h"
#include "access/accesscontroladministrationform.h"
#include "access/accessmessage.h"
#include "access/accesspoint.h"
#include "access/accesspointform.h"
#include "access/displaycontrolform.h"
#include "access/gateinputform.h"
#include "access/locationform.h"
#include "access/presencemodel.h"
#include "access/subjectgraphmodel.h"
#include "access/sumbylocationform.h"
#include "accessfixture.h"
#include "core/clock.h"
#include "registry/objectmodel.h"

#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>

using Screenshot::save;
using Screenshot::settle;

namespace {

// An open visit as a clone's presence list carries it, with the subjects 10, 20, 30 and 31 each
// time. Both dates are the same moment, the given minutes before Clock::now(): 125 minutes make it
// 7500 seconds earlier.
QJsonObject visit(int id, int number, int location, int minutes, const QJsonArray &lines)
{
    const QString since = Clock::now().addSecs(-60 * minutes).toString(Qt::ISODate);
    return QJsonObject { { QStringLiteral("id"), id },
                         { QStringLiteral("number"), number },
                         { QStringLiteral("status"), QStringLiteral("open") },
                         { QStringLiteral("customer_id"), 10 },
                         { QStringLiteral("driver_id"), 20 },
                         { QStringLiteral("vehicle_id"), 30 },
                         { QStringLiteral("trailer_id"), 31 },
                         { QStringLiteral("location_id"), location },
                         { QStringLiteral("receipt_date"), since },
                         { QStringLiteral("location_date"), since },
                         { QStringLiteral("note"), QStringLiteral("Vaganje prije istovara") },
                         { QStringLiteral("documentItem"), lines } };
}

// One element of a visit's documentItem list; item_id refers to the items that main puts into the
// clone.
QJsonObject line(int item, double quantity)
{
    return QJsonObject { { QStringLiteral("item_id"), item }, { QStringLiteral("quantity"), quantity } };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // mkpath also makes missing parent folders and succeeds when the folder exists, so a second
    // run writes into the same place.
    QDir().mkpath(out);

    TestDatabase database(QStringLiteral("QSQLITE"));
    database.open();
    // The subjects are stored in SQLite as well as sent in the clone below; only the clone carries
    // their property, since storeSiteSubjects() writes id, type, name and code.
    storeSiteSubjects();

    // The client first, so that its replicas are the process's subject, item and graph models.
    auto *client = new AccessClient;
    client->setObjectName(QStringLiteral("acc"));
    client->presences()->setEditLocations(QStringLiteral("A1,D2"));
    // The forms are given this same name through setClient(), so the client is registered before
    // any of them is pointed at it.
    ObjectModel::instance()->registerObject(QStringLiteral("/acc"), client);
    const QJsonArray items {
        QJsonObject { { QStringLiteral("id"), 1 }, { QStringLiteral("name"), QStringLiteral("Cement") } },
        QJsonObject { { QStringLiteral("id"), 2 }, { QStringLiteral("name"), QStringLiteral("Pijesak") } },
        QJsonObject { { QStringLiteral("id"), 3 }, { QStringLiteral("name"), QStringLiteral("Šljunak") } }
    };
    // Builds one graph row for either layer. In layer route, parent and child are two locations;
    // in layer location, the parent is subject 1 and the name holds three numbers separated by
    // semicolons.
    const auto link = [](int id, const QString &layer, int parent, int child, const QString &name) {
        return QJsonObject { { QStringLiteral("id"), id },
                             { QStringLiteral("layer"), layer },
                             { QStringLiteral("parent_id"), parent },
                             { QStringLiteral("child_id"), child },
                             { QStringLiteral("name"), name },
                             { QStringLiteral("weight"), 1 } };
    };
    const QJsonArray route { link(1, QStringLiteral("route"), 40, 41, QStringLiteral("A-B")),
                             link(2, QStringLiteral("route"), 41, 43, QStringLiteral("B-D")) };
    const QJsonArray graph { link(3, QStringLiteral("location"), 1, 40, QStringLiteral("20;30;180")),
                             link(4, QStringLiteral("location"), 1, 41, QStringLiteral("55;35;90")),
                             link(5, QStringLiteral("location"), 1, 43, QStringLiteral("75;70;270")) };
    // One clone message goes through read() as if a centre had sent it. Its lists have to agree
    // with each other: the visits stand at locations 40 and 43, and their lines name items 1 to 3.
    client->read(AccessMessage::toText(QJsonObject {
        { QStringLiteral("command"), QStringLiteral("clone") },
        { QStringLiteral("status"), QJsonObject { { QStringLiteral("icon"), QStringLiteral("success") } } },
        { QStringLiteral("subject"), siteSubjects() },
        { QStringLiteral("item"), items },
        { QStringLiteral("route"), route },
        { QStringLiteral("graph"), graph },
        { QStringLiteral("presence"),
          QJsonArray { visit(7, 3, 40, 125, { line(1, 1), line(2, -1), line(3, 1) }), visit(8, 4, 40, 40, {}),
                       visit(9, 5, 43, 12, { line(2, 1) }) } } }));
    // No centre is connected, so the two states that the forms see are set by hand, after the data
    // is in.
    client->setIsConnected(true);
    client->setIsCloned(true);

    auto *presence = new AccessClientForm;
    presence->setDisplay(QStringLiteral("A1"));
    presence->setClient(QStringLiteral("/acc"));
    // The display's state is handed straight to the form; its code is the one given to
    // setDisplay() above.
    presence->onDisplayUpdated(QJsonObject { { QStringLiteral("code"), QStringLiteral("A1") },
                                             { QStringLiteral("text"), QStringLiteral("  3<<< #0F0#000") },
                                             { QStringLiteral("connected"), true } });
    presence->tableView()->selectRow(0);
    presence->show();
    settle();
    save(presence, out + QStringLiteral("/access-client-form.png"));

    auto *display = new DisplayControlForm;
    display->setDisplay(QStringLiteral("D2"));
    display->setText(QStringLiteral("*  STOP#F00#000"));
    display->setConnected(true);
    display->show();
    settle();
    save(display, out + QStringLiteral("/display-control-form.png"));

    auto *point = Screenshot::add<AccessPoint>(QStringLiteral("/ac-ulaz"), QStringLiteral("Ulaz rampa 1"));
    auto *pointForm = new AccessPointForm;
    pointForm->setViewee(QStringLiteral("/ac-ulaz"));
    // A signal reaches only the slots connected by the time it is emitted, so the form gets its
    // point first. Subject 20 is the driver.
    emit point->accessGranted(static_cast<Subject *>(SubjectModel::instance()->idMap.value(20)));
    pointForm->show();
    settle();
    save(pointForm, out + QStringLiteral("/access-point-form.png"));

    auto *gate = new GateInputForm;
    gate->setClient(QStringLiteral("/acc"));
    gate->setLocation(40);
    // Accepts customer 10, driver 20 and vehicle 30 in turn but no trailer; the code typed
    // afterwards differs from that of trailer 31, PG-T-9.
    gate->subjectAccepted(static_cast<Subject *>(SubjectModel::instance()->idMap.value(10)));
    gate->subjectAccepted(static_cast<Subject *>(SubjectModel::instance()->idMap.value(20)));
    gate->subjectAccepted(static_cast<Subject *>(SubjectModel::instance()->idMap.value(30)));
    gate->part<QLineEdit>(QStringLiteral("tCode"))->setText(QStringLiteral("PG-T-12"));
    gate->show();
    settle();
    save(gate, out + QStringLiteral("/gate-input-form.png"));

    QTemporaryDir folder;
    // A site plan of 1600 by 900 pixels is drawn here and saved in the temporary folder, which is
    // removed with its contents when main returns.
    QImage plan(1600, 900, QImage::Format_RGB32);
    plan.fill(QColor(226, 232, 220));
    {
        // The block ends the painter before the plan is saved, so all drawing is finished by then.
        QPainter painter(&plan);
        painter.setPen(QPen(Qt::darkGray, 6));
        painter.drawRect(60, 60, 1480, 780);
        painter.fillRect(200, 180, 300, 260, QColor(200, 200, 200));
        painter.fillRect(780, 220, 220, 180, QColor(190, 200, 210));
        painter.fillRect(1120, 560, 260, 180, QColor(210, 200, 190));
    }
    const QString planFile = folder.filePath(QStringLiteral("plan.png"));
    plan.save(planFile);
    auto *map = new LocationForm;
    map->resize(900, 540);
    map->setMap(planFile);
    // Subject 1 is the parent of the three links of layer location, whose children are 40, 41 and
    // 43; location 42 has no such link.
    map->setLocation(QStringLiteral("1"));
    map->show();
    settle();
    save(map, out + QStringLiteral("/location-map.png"));

    auto *administration = new AccessControlAdministrationForm;
    administration->show();
    administration->subjectView()->selectRow(1);
    settle();
    save(administration, out + QStringLiteral("/access-administration.png"));

    auto *reports = new SumByLocationForm;
    reports->show();
    settle();
    save(reports, out + QStringLiteral("/access-reports.png"));
    return 0;
}
