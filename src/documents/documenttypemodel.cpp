#include "documenttypemodel.h"

#include "core/singleton.h"
#include "documents/documentslog.h"
#include "gui/resourceicon.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QMutex>

DocumentTypeModel *DocumentTypeModel::one = nullptr;

DocumentTypeModel::DocumentTypeModel(QObject *parent)
    : SyncTableTemplate<DocumentType>(parent)
{
    setObjectName(QStringLiteral("DocumentTypeModel"));
}

DocumentTypeModel::~DocumentTypeModel()
{
    if (one == this)
        one = nullptr;
}

DocumentTypeModel *DocumentTypeModel::instance()
{
    return appThreadSingleton(one, [](DocumentTypeModel *model) { model->load(); });
}

void DocumentTypeModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje vrsta dokumenata...";
    // The rows come in id order from the id map; the ORDER BY does not survive it.
    if (!loadRows(QStringLiteral("SELECT * FROM document_type where active > 0 ORDER BY active ASC")))
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja vrsta dokumenata iz baze";
}

int DocumentTypeModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant DocumentTypeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const DocumentType *type = at(index.row());
    if (!type)
        return QVariant();
    if (role == Qt::DecorationRole) {
        const QString own = QStringLiteral(":/RES/document/") + type->type() + QStringLiteral(".png");
        return Gui::resourceIcon(QFile::exists(own) ? own : QStringLiteral(":/RES/Invoice.png"));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return type->id();
    case 1:
        return type->name();
    default:
        return QVariant();
    }
}
