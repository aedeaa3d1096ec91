/*
 * Fills a shared list of cities from the database and serves it to views as two columns, id and
 * name. The first call of instance() creates the model and loads it; later calls return the same
 * one.
 */
#include "citymodel.h"

#include "core/singleton.h"
#include "documents/documentslog.h"
#include "gui/resourceicon.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMutex>

CityModel *CityModel::one = nullptr;

CityModel::CityModel(QObject *parent)
    : SyncTableTemplate<City>(parent)
{
}

CityModel::~CityModel()
{
    // A model other than the shared one leaves the pointer alone.
    if (one == this)
        one = nullptr;
}

CityModel *CityModel::instance()
{
    return appThreadSingleton(one, [](CityModel *model) { model->load(); });
}

void CityModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje gradova...";
    if (!loadRows(QStringLiteral("SELECT * FROM city")))
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja gradova iz baze";
}

int CityModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant CityModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const City *city = at(index.row());
    if (!city)
        return QVariant();
    // Answered before the column is looked at, so both columns carry the same icon.
    if (role == Qt::DecorationRole)
        return Gui::resourceIcon(QStringLiteral(":/RES/city.png"));
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return city->id();
    case 1:
        return city->value(QStringLiteral("name"));
    default:
        return QVariant();
    }
}
