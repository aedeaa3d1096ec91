/*
 * Wires a layer between the port below and the devices above, and by default passes bytes on
 * unchanged; a subclass adds its framing by overriding read and write. setMaster keeps masters and
 * checksumMarks under the same keys, and getMaster walks both to write the entries back.
 */
#include "protocollayer.h"
#include "io/iolog.h"

#include "registry/objectmodel.h"

#include <QDebug>
#include <QStringList>

ProtocolLayer::ProtocolLayer(QObject *parent)
    : CommandProcessor(parent)
{
}

void ProtocolLayer::read(QByteArray data)
{
    emit received(data);
}

void ProtocolLayer::write(QByteArray data)
{
    emit sent(data);
}

void ProtocolLayer::setSlave(QString path)
{
    QObject *port = ObjectModel::instance()->findObject(path);
    // Connected by name, as the port is known only as a QObject; it has to offer
    // received(QByteArray) and write(QByteArray).
    connect(port, SIGNAL(received(QByteArray)), this, SLOT(read(QByteArray)));
    connect(this, SIGNAL(sent(QByteArray)), port, SLOT(write(QByteArray)));
    slave = port;
}

QString ProtocolLayer::getSlave()
{
    if (!slave)
        return QStringLiteral("not set");
    return slave->property("id").toString();
}

void ProtocolLayer::setMaster(QString entry)
{
    const QStringList pieces = entry.split(QLatin1Char('~'), Qt::KeepEmptyParts);
    if (pieces.size() < 2) {
        qCCritical(lcIo) << objectName() << "Pogresna konfiguracija master uredjaja" << entry;
        return;
    }
    QObject *master = ObjectModel::instance()->findObject(pieces.at(0));
    if (!master) {
        qCCritical(lcIo) << objectName() << "Nije pronadjen master " << pieces.at(0);
        return;
    }
    connect(master, SIGNAL(sent(QByteArray)), this, SLOT(write(QByteArray)));
    // For "dev~05#" the address becomes "05" and the mark is set.
    QByteArray address = QByteArray::fromPercentEncoding(pieces.at(1).toUtf8());
    const bool mark = address.endsWith('#');
    if (mark)
        address.chop(1);
    checksumMarks.insert(address, mark);
    masters.insert(address, master);
}

QString ProtocolLayer::getMaster()
{
    // The entries as setMaster takes them, one per address, separated by ";".
    QStringList entries;
    for (auto it = masters.cbegin(); it != masters.cend(); ++it) {
        QString who;
        if (it.value()) {
            who = it.value()->property("path").toString();
            if (who.isEmpty())
                who = it.value()->objectName();
        }
        // A "~", "#" or ";" within an address comes out as %7E, %23 or %3B, so it cannot be taken
        // for a separator or the mark.
        QByteArray address = it.key().toPercentEncoding(QByteArray("!$&'()*+,/:=?@[]"), QByteArray("~"));
        if (checksumMarks.value(it.key()))
            address += '#';
        entries << who + QLatin1Char('~') + QString::fromLatin1(address);
    }
    return entries.join(QLatin1Char(';'));
}
