// Not a test: saves pictures of the pay desk with a loaded ticket and in the penalty state, and of the older
// parking forms (scripts/screenshot.sh).

#include "core/clock.h"
#include "parking/linkcardform.h"
#include "parking/naplatafr.h"
#include "parking/parkingaccesscontrol.h"
#include "parking/parkingpaymentform.h"
#include "parking/parkingposform.h"
#include "parking/tariff.h"
#include "parkingdatabase.h"
#include "registry/objectmodel.h"
#include "screenshot.h"
#include "testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The first argument names the output directory; without one the pictures go to "screenshots"
    // under the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    // If the database can't be opened or filled, the program ends with 1 before any form is built,
    // so no pictures are saved.
    TestDatabase database(QStringLiteral("QSQLITE"));
    if (!database.open() || !parkingdatabase::storePayDesk()
        || !TestDatabase::exec(QStringLiteral("INSERT INTO document (id, type, issue_date, receipt_date, supplier_id, "
                                              "status) VALUES (1042, 'parking', '2026-12-17 07:35:12', "
                                              "'2026-12-17 07:35:14', 1, 'open')")))
        return 1;
    // The clock stands still at 10:12:40, 2 h 37 min 28 s after the ticket's issue at 07:35:12, so
    // each run charges the same stay.
    Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(10, 12, 40)));

    // The tariffs and the exit controller are added under their paths first, because the desk's
    // settings below refer to them by those paths.
    auto *car = Screenshot::add<Tariff>(QStringLiteral("/tarifa-auto"), QStringLiteral("Automobil"));
    ObjectModel::instance()->init(car, QStringLiteral("itemId=2;itemId=1-07:00:00-20:00:00"));
    auto *penalty = Screenshot::add<Tariff>(QStringLiteral("/tarifa-auto-kazna"), QStringLiteral("Kazna za automobil"));
    ObjectModel::instance()->init(penalty, QStringLiteral("itemId=5;penalty=true"));
    auto *exit = Screenshot::add<ParkingAccessControl>(QStringLiteral("/pk-izlaz"),
                                                       QStringLiteral("Izlazni parking kontroler"));
    exit->setLeaveArea(1);

    ParkingPaymentForm desk;
    ObjectModel::instance()->init(
        &desk,
        QStringLiteral("homeId=1;tariffId=/tarifa-auto;tariffId=/tarifa-auto-kazna;parkingAccessControlId=/pk-izlaz"));
    desk.show();
    // Setting the text doesn't emit returnPressed, so the signal is sent by hand to enter the
    // ticket number as a cashier would.
    auto *id = desk.findChild<QLineEdit *>(QStringLiteral("id"));
    id->setText(QStringLiteral("1042"));
    emit id->returnPressed();
    Screenshot::settle();
    Screenshot::save(&desk, QDir(out).filePath(QStringLiteral("parking-pay-desk.png")));
    // The penalty tariff is the second tariffId in the desk's settings, hence index 1.
    desk.findChild<QComboBox *>(QStringLiteral("tariff"))->setCurrentIndex(1);
    Screenshot::settle();
    Screenshot::save(&desk, QDir(out).filePath(QStringLiteral("parking-pay-desk-penalty.png")));

    // The older forms get no settings and no ticket; all three are shown first and settled once
    // before their pictures are taken.
    NaplataFr panel;
    panel.show();
    LinkCardForm link;
    link.show();
    ParkingPOSForm table;
    table.show();
    Screenshot::settle();
    Screenshot::save(&panel, QDir(out).filePath(QStringLiteral("parking-naplata.png")));
    Screenshot::save(&link, QDir(out).filePath(QStringLiteral("parking-link-card.png")));
    Screenshot::save(&table, QDir(out).filePath(QStringLiteral("parking-pos-form.png")));
    return 0;
}
