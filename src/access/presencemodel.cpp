/*
 * Presents open presence documents as a six-column table in which most cells join two values, one
 * above the other, to match the two-line headers. createDocument supplies Presence objects as
 * rows, and data reads the driver, vehicle and trailer through them. The list of editable location
 * codes is shared by the first column, which tells whether the row's location is in it, and by the
 * icon of the location column.
 */
#include "presencemodel.h"

#include "access/accesslog.h"
#include "access/presence.h"
#include "access/presencecolumns.h"
#include "database/baza.h"
#include "database/subject.h"

#include <QIcon>

PresenceModel::PresenceModel(QObject *parent)
    : OpenDocumentModel(parent)
{
    setObjectName(QStringLiteral("PresenceModel"));
}

PresenceModel::~PresenceModel() = default;

Document *PresenceModel::createDocument() const
{
    return new Presence();
}

QString PresenceModel::editLocations() const
{
    return m_editLocations.join(QLatin1Char(','));
}

void PresenceModel::setEditLocations(const QString &codes)
{
    // The comparison is made on the joined text, so setting the same codes in another order counts
    // as a change and emits the signal.
    if (codes == editLocations())
        return;
    // Codes are matched whole and case-sensitively later on: "A1,B2" makes A1 and B2 editable, but
    // not A or b2.
    m_editLocations = codes.split(QLatin1Char(','));
    emit editLocationsChanged(editLocations());
}

void PresenceModel::load()
{
    // Runs before the base class reads the rows, so that columns just added are there for them. A
    // false result does not stop the load.
    PresenceColumns::ensure(Baza::instance()->threadConnection());
    OpenDocumentModel::load();
}

int PresenceModel::columnCount(const QModelIndex &) const
{
    return 6;
}

QVariant PresenceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return QStringLiteral("edit");
    case 1:
        return QStringLiteral("broj\nid");
    case 2:
        return QStringLiteral("*\nlokacija");
    case 3:
        return QStringLiteral("vrijeme\n(1h %)");
    case 4:
        return QStringLiteral("vozilo\nprikolica");
    case 5:
        return QStringLiteral("vozac\npreduzece");
    default:
        return QVariant();
    }
}

QVariant PresenceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Document *document = at(index.row());
    if (!document)
        return QVariant();
    // A row from a plain document model shows its document's own columns only.
    const auto *presence = qobject_cast<const Presence *>(document);
    // Puts the second value on its own line: number 12 with id 345 is shown as "12 \n345".
    const QString separator = QStringLiteral(" \n");

    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0:
            return m_editLocations.contains(document->locationCode());
        case 1:
            return document->value(QStringLiteral("number")).toString() + separator
                + document->value(QStringLiteral("id")).toString();
        case 2: {
            const Subject *location = document->location();
            if (!location)
                return QVariant();
            // Editing works with the id of the location while the display shows its code.
            return role == Qt::EditRole ? QVariant(location->id()) : QVariant(location->code());
        }
        case 3:
            return document->receiptDate();
        case 4:
            return presence ? presence->vehicleCode() + separator + presence->trailerCode() : separator;
        case 5:
            return (presence ? presence->driverName() : QString()) + separator + document->customerName();
        default:
            return QVariant();
        }
    }

    if (role == Qt::DecorationRole) {
        if (index.column() == 2) {
            const Subject *location = document->location();
            // A location with an empty property field gets no icon at all, not even the white
            // default.
            if (!location || location->value(QStringLiteral("property")).toString().isEmpty())
                return QVariant();
            const QString shape
                = m_editLocations.contains(location->code()) ? QStringLiteral("star") : QStringLiteral("box");
            const QString colour = location->jsonProperty(QStringLiteral("color"), QStringLiteral("white")).toString();
            // The resource name is built from shape and colour: an editable location with the
            // colour red gives :/color/star_red.png, any other red one :/color/box_red.png.
            return QIcon(QStringLiteral(":/color/%1_%2.png").arg(shape, colour));
        }
        // The home icon marks a visit whose customer is the document's own company.
        if (index.column() == 5 && document->customerId() == document->companyId())
            return QIcon(QStringLiteral(":/RES/home.png"));
    }
    return QVariant();
}
