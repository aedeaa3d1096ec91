/*
 * Seeds the two port tables and turns the rows of Portovi into CPort objects. On a new database
 * createTable has to come first, since loadTable only reads. A loaded port is entered twice, in
 * CPort::mapa under its number and in ObjectModel under a path, and both entries refer to the same
 * object. A failed CREATE TABLE is logged and doesn't stop the caller.
 */
#include "portfactory.h"

#include "database/sqlquery.h"
#include "legacy/cport.h"
#include "legacy/definitionlog.h"
#include "legacylog.h"
#include "registry/objectmodel.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>

namespace {

const char *const createPorts
    = "CREATE TABLE Portovi (ID INTEGER PRIMARY KEY,VrstaID INTEGER DEFAULT 1,Opis VARCHAR(30),Adresa "
      "VARCHAR(30),Port INTEGER DEFAULT 4001,Baud INTEGER DEFAULT 9600,DataBits INTEGER DEFAULT 8,Parity INTEGER "
      "DEFAULT 0,StopBits INTEGER DEFAULT 0,FlowControl INTEGER DEFAULT 0)";
const char *const createKinds = "CREATE TABLE PortoviVrste(ID INTEGER PRIMARY KEY,Vrsta VARCHAR(30))";

void insertPort(int id, int kind, const QString &opis, const QString &adresa, const QVariant &port)
{
    SqlQuery query;
    // A row without a port number keeps the column's default.
    query.prepare(port.isValid()
                      ? QStringLiteral("INSERT INTO Portovi (ID, VrstaID, Opis, Adresa, Port) VALUES (?, ?, ?, ?, ?)")
                      : QStringLiteral("INSERT INTO Portovi (ID, VrstaID, Opis, Adresa) VALUES (?, ?, ?, ?)"));
    query.addBindValue(id);
    query.addBindValue(kind);
    query.addBindValue(opis);
    query.addBindValue(adresa);
    // The port is bound last, matching the last placeholder, so the shorter statement simply
    // leaves it out.
    if (port.isValid())
        query.addBindValue(port);
    query.exec();
}

// Going through text, a NULL or non-numeric column becomes 0 instead of an error.
int number(const QVariant &value)
{
    return value.toString().toInt();
}

} // namespace

PortFactory::PortFactory() = default;

void PortFactory::createTable()
{
    SqlQuery query;
    // CREATE TABLE fails when the table exists, so the seed rows go in only with a fresh table and
    // edited rows survive.
    if (query.exec(QString::fromLatin1(createPorts))) {
        insertPort(0, CPort::KindTerminal, QStringLiteral("Terminal"), QStringLiteral("127.0.0.1"), 22);
        // The invalid QVariant picks the statement without Port, and the row gets 4001 from the
        // column default.
        insertPort(1, CPort::KindRS232, QStringLiteral("ttyS0-9600"), QStringLiteral("/dev/ttyS0"), QVariant());
        insertPort(2, CPort::KindTCPIP, QStringLiteral("TCP-201"), CPort::defaultAddress, 4201);
        insertPort(3, CPort::KindUDP, QStringLiteral("UDP-201"), CPort::defaultAddress, 4201);
    } else {
        qCWarning(lcLegacy).noquote() << query.lastError().text();
    }
    if (query.exec(QString::fromLatin1(createKinds))) {
        const QStringList kinds = { QStringLiteral("NULL"),   QStringLiteral("LPT"), QStringLiteral("RS232"),
                                    QStringLiteral("TCP-IP"), QStringLiteral("UDP"), QStringLiteral("Terminal") };
        // The list position is the stored ID, so RS232 gets 2 and Terminal 5; reordering the list
        // would give VrstaID values another meaning.
        for (int id = 0; id < kinds.size(); ++id) {
            SqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO PortoviVrste (ID, Vrsta) VALUES (?, ?)"));
            insert.addBindValue(id);
            insert.addBindValue(kinds.at(id));
            insert.exec();
        }
    } else {
        qCWarning(lcLegacy).noquote() << query.lastError().text();
    }
}

void PortFactory::loadTable()
{
    qCWarning(lcLegacy).noquote() << " - - Portovi - - ";
    SqlQuery query;
    query.exec(QStringLiteral("Select ID, VrstaID, Opis, Adresa, Port, Baud, DataBits, Parity, StopBits FROM Portovi"));
    DefinitionLog::header(query);
    while (query.next()) {
        auto *port = new CPort;
        // Values are read by position, so the column order of the SELECT and these indexes have to
        // change together.
        port->ID = number(query.value(0));
        port->VrstaID = number(query.value(1));
        port->Opis = query.value(2).toString();
        port->Adresa = query.value(3).toString();
        port->Port = quint32(number(query.value(4)));
        port->Baud = number(query.value(5));
        port->DataBits = number(query.value(6));
        port->Parity = number(query.value(7));
        port->StopBits = number(query.value(8));
        port->setObjectName(port->Opis);
        DefinitionLog::row(query);
        CPort::mapa.insert(port->ID, port);
        ObjectModel::instance()->registerObject(QStringLiteral("/Portovi/") + QString::number(port->ID), port);
    }
}
