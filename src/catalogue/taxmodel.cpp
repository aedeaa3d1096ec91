/*
 * Holds the rows of table tax for display and derives from them fiscalMap, which gives the percent
 * for a fiscal group. load() reads the rows and then builds the map with generateFiscalMap(),
 * which needs the rows in place. update() merges taxes that arrive as JSON, completing each from
 * the record already held under its id.
 */
#include "taxmodel.h"

#include "catalogue/cataloguelog.h"
#include "core/singleton.h"
#include "database/baza.h"
#include "database/columncaptions.h"
#include "database/sqlquery.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMutex>
#include <QSqlRecord>
#include <QThread>

TaxModel *TaxModel::one = nullptr;

TaxModel::TaxModel(QObject *parent)
    : SyncTableTemplate<Tax>(parent)
{
    setObjectName(QStringLiteral("TaxModel"));
}

TaxModel::~TaxModel()
{
    fiscalMap.clear();
    if (one == this)
        one = nullptr;
}

TaxModel *TaxModel::instance()
{
    return appThreadSingleton(one, [](TaxModel *model) { model->load(); });
}

void TaxModel::load()
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje poreza...";
    if (!loadRows(QStringLiteral("SELECT * FROM tax"))) {
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja poreza iz baze";
        return;
    }
    // With no rows there is nothing to map, and an empty table is not reported as a wrong mapping.
    if (!rows.isEmpty() && !generateFiscalMap())
        qCCritical(lcCatalogue) << objectName() << "Porezi na racunaru nisu ispravno mapirani sa fiskalnim stopama";
}

void TaxModel::update(QJsonArray array)
{
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    QMap<int, Record *> map = recordsFromJson(array);
    for (Record *tax : qAsConst(map)) {
        // An incoming tax may carry only some of the fields. They are completed from the held
        // record before updateMap() gets the map, so that a field left out does not pass for a
        // changed one.
        if (Record *held = idMap.value(tax->id()))
            tax->addMissingFields(held);
    }
    updateMap(map);
}

bool TaxModel::generateFiscalMap()
{
    fiscalMap.clear();
    bool failed = false;
    for (Record *row : qAsConst(rows)) {
        const Tax *tax = static_cast<Tax *>(row);
        const int group = tax->fiscalId();
        // A tax without a group is left out of the map but does not make the mapping fail.
        if (group < 0) {
            qCDebug(lcCatalogue) << objectName() << tax->name() << "Nema mapiranu poresku stopu na fiskalnom";
            continue;
        }
        const auto held = fiscalMap.constFind(group);
        if (held == fiscalMap.constEnd()) {
            fiscalMap.insert(group, tax->percent());
            continue;
        }
        // Percents are compared as text with two decimals, so 21 and 21.001 agree as "21.00" and
        // the first one stays in the map, while 21 and 7 in one group conflict.
        if (QString::number(held.value(), 'f', 2) != QString::number(tax->percent(), 'f', 2)) {
            qCWarning(lcCatalogue)
                << objectName() << tax->name()
                << "Nije ispravna fiskalna grupa jer sa istom oznakom postoji druga vrijednost poreza";
            // The loop goes on after a conflict, so that each conflicting tax is logged in one
            // pass.
            failed = true;
        }
    }
    if (failed) {
        // One conflict empties the whole map, so no caller can work with a half-right one.
        fiscalMap.clear();
        return false;
    }
    return true;
}

int TaxModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant TaxModel::data(const QModelIndex &index, int role) const
{
    const Tax *tax = at(index.row());
    if (!tax)
        return QVariant();
    const int column = index.column();
    // Alignment is answered for the column alone: numbers to the right, the group letter centred,
    // text to the left.
    if (role == Qt::TextAlignmentRole) {
        switch (column) {
        case 0:
        case 2:
        case 4:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case 3:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case 0:
        return tax->id();
    case 1:
        return tax->name();
    case 2:
        return tax->value(QStringLiteral("percent"));
    case 3:
        // 65 is the code of the letter A, so group 0 shows as A and group 1 as B.
        return QString(QChar(65 + tax->fiscalId()));
    case 4:
        return tax->value(QStringLiteral("version"));
    default:
        return QVariant();
    }
}

QVariant TaxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ColumnCaptions::leftAlignedHeader(this, section, orientation, role,
                                             { "id", "porez", "procenat", "grupa", "verzija" });
}
