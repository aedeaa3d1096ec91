/*
 * Fills a shared list of countries from the database and serves it to views as id, name and the
 * two ISO codes, with a flag as decoration. The first call of instance() creates the model and
 * loads it; later calls return the same one.
 */
#include "countrymodel.h"

#include "core/singleton.h"
#include "documents/documentslog.h"
#include "gui/resourceicon.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QMutex>

CountryModel *CountryModel::one = nullptr;

CountryModel::CountryModel(QObject *parent)
    : SyncTableTemplate<Country>(parent)
{
}

CountryModel::~CountryModel()
{
    // A model other than the shared one leaves the pointer alone.
    if (one == this)
        one = nullptr;
}

CountryModel *CountryModel::instance()
{
    return appThreadSingleton(one, [](CountryModel *model) { model->load(); });
}

void CountryModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje drzava...";
    if (!loadRows(QStringLiteral("SELECT * FROM country")))
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja drzava iz baze";
}

int CountryModel::columnCount(const QModelIndex &) const
{
    return 4;
}

QVariant CountryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Country *country = at(index.row());
    if (!country)
        return QVariant();
    if (role == Qt::DecorationRole) {
        // The flag files are looked up by the lower-case two-letter code: RS becomes
        // :/country/rs.svg. The column plays no part, so each cell of a row gets the same flag.
        const QString code = country->value(QStringLiteral("iso_alpha_2")).toString().toLower();
        const QString flag = QStringLiteral(":/country/") + code + QStringLiteral(".svg");
        // A flag the resources do not carry is an empty icon, not a warning of the image reader.
        return QFile::exists(flag) ? Gui::resourceIcon(flag) : QIcon();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return country->id();
    case 1:
        return country->value(QStringLiteral("name"));
    case 2:
        return country->value(QStringLiteral("iso_alpha_2"));
    case 3:
        return country->value(QStringLiteral("iso_alpha_3"));
    default:
        return QVariant();
    }
}
