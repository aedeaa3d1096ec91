/*
 * Multiplexes up to eight slave ports over one master port. A packet sent on a slave arrives
 * through the slot of its channel, gets a selector and goes out on the master; bytes received on
 * the master pass one by one through PrimiZnak, gather in the slaves' rxb buffers and are then
 * handed out. DefinisiKoncentratore looks ports up by ID, so the port map must be filled first,
 * and the ports are held by plain pointer, so they must outlive the concentrators bound to them.
 */
#include "koncentrator.h"

#include "database/sqlquery.h"
#include "legacy/cport.h"
#include "legacy/definitionlog.h"
#include "legacylog.h"

#include <QSqlError>
#include <QVariant>

QMap<int, Koncentrator *> Koncentrator::mapa;

namespace {

QString hexOf(char byte)
{
    return QString::fromLatin1(QByteArray(1, byte).toHex());
}

} // namespace

Koncentrator::Koncentrator() = default;

// A null port is refused and leaves the earlier binding in place.
void Koncentrator::setMasterPort(CPort *port)
{
    if (!port) {
        qCWarning(lcLegacy).noquote() << Opis << "dodijeljen nepostojeci port";
        return;
    }
    // Without this the former master's bytes would still be split here, and binding the same port
    // twice would deliver each packet twice.
    if (m_master)
        disconnect(m_master, &CPort::StigaoPaket, this, &Koncentrator::PrimiPaket);
    m_master = port;
    connect(port, &CPort::StigaoPaket, this, &Koncentrator::PrimiPaket);
}

void Koncentrator::setSlavePort(CPort *port, int channel)
{
    if (!port) {
        qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" dodijeljen nepostojeci port");
        return;
    }
    if (channel < 0 || channel >= channels) {
        qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" nepostojeci kanal za port ") + port->Opis;
        return;
    }
    using Slot = void (Koncentrator::*)(QByteArray);
    // PoslatPaket carries only the bytes, so the channel is encoded in which slot is connected;
    // the index in this table must equal the channel that slot passes on.
    static const Slot channelSlots[channels]
        = { &Koncentrator::PosaljiPaket0, &Koncentrator::PosaljiPaket1, &Koncentrator::PosaljiPaket2,
            &Koncentrator::PosaljiPaket3, &Koncentrator::PosaljiPaket4, &Koncentrator::PosaljiPaket5,
            &Koncentrator::PosaljiPaket6, &Koncentrator::PosaljiPaket7 };
    if (m_slaves[channel])
        disconnect(m_slaves[channel], &CPort::PoslatPaket, this, channelSlots[channel]);
    m_slaves[channel] = port;
    connect(port, &CPort::PoslatPaket, this, channelSlots[channel]);
}

void Koncentrator::deliver(char byte)
{
    if (!m_channel) {
        qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" nije odabran kanal za znak ") + hexOf(byte);
        return;
    }
    // The channel is kept as its digit character, '3' giving index 3, which leaves the value 0
    // free to mean that none is selected.
    CPort *port = m_slaves[m_channel - '0'];
    if (!port) {
        qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" neije definisan slave port ")
                + QString::number(int(m_channel));
        return;
    }
    port->rxb.append(byte);
}

// Escape and channel live in members, so a selector may be split between two packets and a channel
// stays selected until the next one. For example, "~2A~~B" selects channel 2 and delivers A, ~ and
// B to it. An unknown character after "~" deselects the channel, and the bytes that follow are
// dropped with a warning until a valid selector comes.
void Koncentrator::PrimiZnak(char znak)
{
    if (m_escape) {
        m_escape = 0;
        if (znak >= '0' && znak <= '7') {
            m_channel = znak;
        } else if (znak == '~') {
            deliver(znak);
        } else {
            m_channel = 0;
            qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" nepoznat kanal ") + hexOf(znak);
        }
        return;
    }
    if (znak == '~') {
        m_escape = '~';
        return;
    }
    deliver(znak);
}

void Koncentrator::PrimiPaket(QByteArray pkt)
{
    for (const char byte : qAsConst(pkt))
        PrimiZnak(byte);
    // Handing out waits until the whole packet is split, so a slave gets its bytes as one chunk
    // even when channels alternate within the packet.
    for (CPort *port : m_slaves) {
        if (port && !port->rxb.isEmpty())
            port->ObradiPaket();
    }
}

// The packet "A~B" on channel 3 leaves as "~3A~~B". A null packet sends the selector alone. The
// channel is not range-checked here; the slots pass 0 to 7.
void Koncentrator::PosaljiPaket(QByteArray *pkt, unsigned char kanal)
{
    if (!m_master) {
        qCWarning(lcLegacy).noquote() << Opis + QStringLiteral(" nema master port");
        return;
    }
    QByteArray framed = pkt ? *pkt : QByteArray();
    // Doubling has to come before the selector is prepended, or the selector's own "~" would be
    // doubled and read back as data.
    framed.replace('~', QByteArray("~~"));
    framed.prepend(char('0' + kanal));
    framed.prepend('~');
    m_master->PosaljiPaket(framed);
}

void Koncentrator::PosaljiPaket0(QByteArray pkt)
{
    PosaljiPaket(&pkt, 0);
}

void Koncentrator::PosaljiPaket1(QByteArray pkt)
{
    PosaljiPaket(&pkt, 1);
}

void Koncentrator::PosaljiPaket2(QByteArray pkt)
{
    PosaljiPaket(&pkt, 2);
}

void Koncentrator::PosaljiPaket3(QByteArray pkt)
{
    PosaljiPaket(&pkt, 3);
}

void Koncentrator::PosaljiPaket4(QByteArray pkt)
{
    PosaljiPaket(&pkt, 4);
}

void Koncentrator::PosaljiPaket5(QByteArray pkt)
{
    PosaljiPaket(&pkt, 5);
}

void Koncentrator::PosaljiPaket6(QByteArray pkt)
{
    PosaljiPaket(&pkt, 6);
}

void Koncentrator::PosaljiPaket7(QByteArray pkt)
{
    PosaljiPaket(&pkt, 7);
}

// If the table already exists the statement fails, which is only logged and leaves the table as it
// was.
void Koncentrator::NapraviTabele()
{
    SqlQuery query;
    if (!query.exec(QStringLiteral(
            "CREATE TABLE PortoviMux (ID INTEGER PRIMARY KEY,VrstaID INTEGER DEFAULT 1,Opis VARCHAR(30),MasterID "
            "INTEGER,Slave0ID INTEGER,Slave1ID INTEGER,Slave2ID INTEGER,Slave3ID INTEGER,Slave4ID INTEGER,Slave5ID "
            "INTEGER,Slave6ID INTEGER,Slave7ID INTEGER)")))
        qCWarning(lcLegacy).noquote() << query.lastError().text();
}

void Koncentrator::DefinisiKoncentratore()
{
    qCWarning(lcLegacy).noquote() << " - - Koncentratori - - ";
    SqlQuery query;
    query.exec(QStringLiteral("Select ID, VrstaID, Opis, MasterID,  Slave0ID, Slave1ID, Slave2ID, Slave3ID, Slave4ID, "
                              "Slave5ID, Slave6ID, Slave7ID FROM PortoviMux"));
    DefinitionLog::header(query);
    // A column left NULL binds no port, even where a port 0 is loaded.
    const auto portOf = [](const QString &opis, const QVariant &value) -> CPort * {
        const int id = value.isNull() ? 0 : value.toInt();
        CPort *port = value.isNull() ? nullptr : CPort::mapa.value(id);
        if (!port)
            qCCritical(lcLegacy).noquote() << opis + QStringLiteral(" Ne postoji port ID = ") + QString::number(id);
        return port;
    };
    while (query.next()) {
        auto *koncentrator = new Koncentrator;
        koncentrator->ID = query.value(0).toInt();
        koncentrator->Opis = query.value(2).toString();
        koncentrator->setObjectName(koncentrator->Opis);
        if (CPort *master = portOf(koncentrator->Opis, query.value(3)))
            koncentrator->setMasterPort(master);
        for (int channel = 0; channel < channels; ++channel) {
            // The slave columns start at index 4 of the SELECT, so Slave0ID is 4 and Slave7ID is
            // 11; their order there must not change.
            if (CPort *slave = portOf(koncentrator->Opis, query.value(4 + channel)))
                koncentrator->setSlavePort(slave, channel);
        }
        // A concentrator defined again replaces the old one, which would go on splitting the master's bytes.
        delete mapa.value(koncentrator->ID);
        mapa.insert(koncentrator->ID, koncentrator);
        DefinitionLog::row(query);
    }
}
