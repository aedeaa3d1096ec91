/*
 * Shows whole documents in nine columns, fills the list from JSON, and keeps a static registry of
 * models by name. loadJson builds its records with createDocument and hands them to setMap in one
 * step, after which data reads them row by row. The registry is common to all instances and holds
 * plain pointers, so the destructor has to take the model out of it.
 */
#include "documentmodel.h"

#include "documents/documentitemmodel.h"
#include "documents/documentpaymentmodel.h"
#include "documents/documentslog.h"
#include "documents/installmentmodel.h"

#include <QStringList>

QMap<QString, DocumentModel *> DocumentModel::modelMap;

DocumentModel::DocumentModel(QObject *parent)
    : SyncTableTemplate<Document>(parent)
{
    setObjectName(QStringLiteral("DocumentModel"));
}

DocumentModel::~DocumentModel()
{
    // One model can be registered under several names, so the whole map is searched. erase returns
    // the next entry, which is why the iterator advances by hand just in the other branch.
    for (auto it = modelMap.begin(); it != modelMap.end();) {
        if (it.value() == this)
            it = modelMap.erase(it);
        else
            ++it;
    }
}

void DocumentModel::registerModel(const QString &name, DocumentModel *model)
{
    // A name already in use is pointed at the new model; the former one is not destroyed.
    modelMap.insert(name, model);
}

DocumentModel *DocumentModel::registeredModel(const QString &name)
{
    // An unknown name gives null.
    return modelMap.value(name);
}

void DocumentModel::unregisterModel(const QString &name)
{
    modelMap.remove(name);
}

Document *DocumentModel::createDocument() const
{
    return new Document();
}

int DocumentModel::columnCount(const QModelIndex &) const
{
    return 9;
}

QVariant DocumentModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const Document *document = at(index.row());
    if (!document)
        return QVariant();
    switch (index.column()) {
    case 0:
        return document->id();
    case 1:
        return document->code();
    case 2:
        return document->value(QStringLiteral("issue_date"));
    case 3:
        return document->anyDescription();
    case 4:
        // A document may lack its child models; the counts and the total then show as 0.
        return document->items ? document->items->rowCount() : 0;
    case 5:
        return document->payments ? document->payments->rowCount() : 0;
    case 6:
        return document->installments ? document->installments->rowCount() : 0;
    case 7:
        return document->value(QStringLiteral("status"));
    case 8:
        return document->items ? document->total() : 0.0;
    default:
        return QVariant();
    }
}

QVariant DocumentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order has to match the cases in data, and the number of captions the column count.
    static const QStringList headers = { QStringLiteral("id"),   QStringLiteral("sifra"),  QStringLiteral("datum"),
                                         QStringLiteral("opis"), QStringLiteral("stavke"), QStringLiteral("placanja"),
                                         QStringLiteral("rate"), QStringLiteral("status"), QStringLiteral("ukupno") };
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= headers.size())
        return QVariant();
    return headers.at(section);
}

void DocumentModel::loadJson(QJsonArray array)
{
    qCDebug(lcDocuments) << objectName() << "json update" << array.size();
    QMap<int, Record *> map;
    for (const QJsonValue &element : qAsConst(array)) {
        Document *document = createDocument();
        document->loadJsonObject(element.toObject());
        const int id = document->id();
        // Frees the earlier document of a repeated id before insert overwrites its pointer, which
        // would leak it. For a new id the value is null, and deleting null does nothing.
        delete map.value(id);
        map.insert(id, document);
    }
    setMap(map);
}
