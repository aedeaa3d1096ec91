/*
 * Follows doors from reported states and logs their openings in VrataLog. Dozvola notes a
 * permission and its time; NovoStanje compares a report with the previous state, inserts a row on
 * opening, completes it on closing and emits the signals. Time limits are checked only inside
 * NovoStanje, so an open door has to be reported repeatedly for its alarm to rise. DefinisiVrata
 * builds the doors from table Vrata and keeps them in the static mapa.
 */
#include "vrata.h"

#include "core/clock.h"
#include "database/sqlquery.h"
#include "legacy/definitionlog.h"
#include "legacylog.h"

#include <QSqlError>
#include <QVariant>

QMap<int, Vrata *> Vrata::mapa;

Vrata::Vrata() = default;

void Vrata::Dozvola(uint ime)
{
    // A newer permission replaces one not yet used.
    imeID = ime;
    dtDozvola = Clock::now();
    qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" - dozvola otvaranja ") + QString::number(ime);
}

void Vrata::AlarmMute(bool on)
{
    mute = on;
}

void Vrata::NovoStanje(bool open)
{
    const QDateTime now = Clock::now();
    if (open) {
        // otvorena still holds the previous state, so a repeated report neither restarts the time
        // nor logs again; it is updated only near the end.
        if (!otvorena) {
            dtOtvorena = now;
            dbLogOtvorena();
        }
        // Never given a permission: outside the window.
        if (dtDozvola.isNull() || dtDozvola.addSecs(SecDozvola) < dtOtvorena) {
            // The permission is compared with the opening time, not with now. With SecDozvola 15,
            // one given at 08:00:00 covers an opening at 08:00:10 however long the door stays
            // open, but not one at 08:00:16.
            emit OtvorenaRucno();
            qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" - otvorena bez prijave");
        }
        // With SecOtvorena 15, a door opened at 08:00:00 raises the alarm at the first report
        // after 08:00:15.
        if (dtOtvorena.addSecs(SecOtvorena) < now) {
            qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" - ostala otvorena");
            alarm = true;
        }
    } else {
        if (otvorena) {
            dtZatvorena = now;
            // Runs before alarm is cleared below, since the row stores whether the alarm was
            // raised.
            dbLogZatvorena();
        }
        alarm = false;
    }
    otvorena = open;
    emit Otvorena(open);
    // mute holds back the signal only; alarm itself stays set and still reaches the log row.
    emit Alarm(alarm && !mute);
}

void Vrata::dbLogOtvorena()
{
    const QDateTime now = Clock::now();
    SqlQuery query;
    query.prepare(QStringLiteral(
        "INSERT INTO VrataLog (VrataID, ImeId, Dozvola, Datum) values (:pVrata, :pIme, :pDozvola, NOW())"));
    query.bindValue(QStringLiteral(":pVrata"), ID);
    query.bindValue(QStringLiteral(":pIme"), imeID);
    // Seconds from permission to opening: 6 for 08:00:00 and 08:00:06, and 0 when imeID is 0.
    query.bindValue(QStringLiteral(":pDozvola"), imeID && dtDozvola.isValid() ? int(dtDozvola.secsTo(now)) : 0);
    if (query.exec()) {
        logID = query.lastInsertId().toUInt();
        qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" otvorena, log ID = ") + QString::number(logID);
    } else {
        // Zero marks an opening without a row, so closing logs an error instead of updating the
        // row of an earlier opening.
        logID = 0;
        qCCritical(lcLegacy).noquote() << Opis << query.lastError().text();
    }
    // A permission serves one opening.
    imeID = 0;
}

void Vrata::dbLogZatvorena()
{
    if (logID) {
        SqlQuery query;
        query.prepare(QStringLiteral("UPDATE VrataLog SET Trajanje = :pTrajanje , Alarm = :pAlarm WHERE ID = :pLog"));
        query.bindValue(QStringLiteral(":pLog"), logID);
        query.bindValue(QStringLiteral(":pTrajanje"), int(dtOtvorena.secsTo(Clock::now())));
        query.bindValue(QStringLiteral(":pAlarm"), alarm ? 1 : 0);
        if (query.exec())
            qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" zatvorena, log ID = ") + QString::number(logID);
        else
            qCCritical(lcLegacy).noquote() << Opis << query.lastError().text();
    } else {
        qCCritical(lcLegacy).noquote() << Opis + QStringLiteral(" zatvorena, nepoznat id otvaranja !!");
    }
    logID = 0;
}

void Vrata::NapraviTabele()
{
    SqlQuery query;
    if (!query.exec(QStringLiteral("CREATE TABLE Vrata (ID INTEGER PRIMARY KEY,VrstaID INTEGER DEFAULT 1,Opis "
                                   "VARCHAR(30),SecDozvola INTEGER DEFAULT 15,SecOtvorena INTEGER DEFAULT 15)")))
        qCWarning(lcLegacy).noquote() << query.lastError().text();
    if (!query.exec(QStringLiteral("CREATE TABLE VrataLog (ID BIGINT PRIMARY KEY AUTO_INCREMENT,VrataID "
                                   "INTEGER,ImeID INTEGER,Datum DATETIME,Dozvola INTEGER,Trajanje INTEGER,Alarm "
                                   "INTEGER)")))
        qCWarning(lcLegacy).noquote() << query.lastError().text();
}

void Vrata::DefinisiVrata()
{
    qCWarning(lcLegacy).noquote() << " - - Vrata - - ";
    SqlQuery query;
    query.exec(QStringLiteral("Select ID, VrstaID, Opis, SecOtvorena, SecDozvola FROM Vrata"));
    DefinitionLog::header(query);
    while (query.next()) {
        auto *vrata = new Vrata;
        vrata->ID = query.value(0).toInt();
        vrata->Opis = query.value(2).toString();
        vrata->setObjectName(vrata->Opis);
        vrata->SecOtvorena = query.value(3).toInt();
        vrata->SecDozvola = query.value(4).toInt();
        mapa.insert(vrata->ID, vrata);
        DefinitionLog::row(query);
    }
}
