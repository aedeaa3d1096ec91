/*
 * Passes ticket operations to a Custom driver and a status request to a Camel driver. The drivers
 * are assigned from outside and held in QPointers, so a call without its driver does nothing and
 * reports nothing. NapraviTabele stands apart: it creates and seeds the printer tables without
 * touching a printer object.
 */
#include "stampac.h"

#include "database/sqlquery.h"
#include "legacylog.h"

#include <QSqlError>
#include <QVariant>

Stampac::Stampac() = default;

Stampac::Stampac(EVrstaStampaca kind)
    : vrsta(kind)
{
}

void Stampac::GetStatus()
{
    if (vrsta == StampacCAMEL && camel)
        camel->TestPort();
}

// Only bit 0x40 is read: 0x41 sets opstaGreska, 0x3F clears it. maloPapira keeps its value.
void Stampac::StatusStampaca(uchar status)
{
    opstaGreska = status & 0x40;
    zauzet = false;
    nemaPapira = false;
}

void Stampac::Init()
{
    if (custom)
        custom->Init();
}

void Stampac::Tekst(QString txt)
{
    if (custom)
        custom->Tekst(txt);
}

void Stampac::BarKod(QString txt)
{
    if (custom)
        custom->BarKod(txt);
}

void Stampac::FontNaslov()
{
    if (custom)
        custom->FontWideBold();
}

void Stampac::FontNormal()
{
    if (custom)
        custom->FontNormal();
}

void Stampac::FontSmall()
{
    if (custom)
        custom->FontSmall();
}

void Stampac::PotpunoRezanje()
{
    if (custom)
        custom->PotpunoRezanje();
}

void Stampac::DjelimicnoRezanje()
{
    if (custom)
        custom->DjelimicnoRezanje();
}

void Stampac::PotvrdiStampu()
{
    if (custom)
        custom->PotvrdiStampu();
}

void Stampac::NapraviTabele()
{
    SqlQuery query;
    // Rows are inserted only after a successful CREATE, so a table that already exists keeps its
    // content; the second table is tried even if the first failed.
    if (query.exec(QStringLiteral("CREATE TABLE StampaciVrste(ID INTEGER PRIMARY KEY,Vrsta VARCHAR(30))"))) {
        const char *const kinds[] = { "NULL", "CAMEL", "DATECS", "CUSTOM", "EPSON" };
        // The index is stored as the ID and has to match EVrstaStampaca, CUSTOM being 3 in both.
        for (int id = 0; id < 5; ++id) {
            SqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO StampaciVrste (ID, Vrsta) VALUES (?, ?)"));
            insert.addBindValue(id);
            insert.addBindValue(QString::fromLatin1(kinds[id]));
            insert.exec();
        }
    } else {
        qCWarning(lcLegacy).noquote() << query.lastError().text();
    }
    if (query.exec(QStringLiteral(
            "CREATE TABLE Stampaci(ID INTEGER PRIMARY KEY,VrstaID INTEGER DEFAULT 0,PortID INTEGER DEFAULT 0,Stampac "
            "VARCHAR(50))"))) {
        struct Row
        {
            int id;
            const char *name;
            int kind;
            int port;
        };
        // Fields are id, name, kind and port. VPort2 is kind 3, StampacCUSTOM, on port 2, which
        // PortFactory seeds as TCP-201.
        const Row rows[] = { { 0, "UStampac1", 3, 0 },
                             { 1, "VPort1", 3, 0 },
                             { 2, "Fiskalni", 2, 0 },
                             { 3, "UStampac2", 3, 0 },
                             { 4, "VPort2", 3, 2 } };
        for (const Row &row : rows) {
            SqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO Stampaci (ID, Stampac, VrstaID, PortID) VALUES (?, ?, ?, ?)"));
            insert.addBindValue(row.id);
            insert.addBindValue(QString::fromLatin1(row.name));
            insert.addBindValue(row.kind);
            insert.addBindValue(row.port);
            insert.exec();
        }
    } else {
        qCWarning(lcLegacy).noquote() << query.lastError().text();
    }
}
