/*
 * Fills a five-column table with the rows of table subject and lets a view rename them. instance()
 * hands out one shared model and loads it as part of creating it. Rows come either from the
 * database through loadTable() or from a JSON array through loadJson(), which turns the array into
 * records and merges them with updateMap(). data() and setData() then reach a row's record through
 * at().
 */
#include "subjectmodel.h"

#include "catalogue/cataloguelog.h"
#include "core/singleton.h"
#include "database/columncaptions.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMutex>
#include <QThread>

SubjectModel *SubjectModel::one = nullptr;

SubjectModel::SubjectModel(QObject *parent)
    : SyncTableTemplate<Subject>(parent)
{
    setObjectName(QStringLiteral("SubjectModel"));
}

SubjectModel::~SubjectModel()
{
    // Destroying some other SubjectModel leaves the shared pointer alone; only the shared model
    // itself clears it.
    if (one == this)
        one = nullptr;
}

SubjectModel *SubjectModel::instance()
{
    return appThreadSingleton(one, [](SubjectModel *model) { model->loadTable(); });
}

void SubjectModel::loadTable()
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje subjekata...";
    if (!loadRows(QStringLiteral("SELECT * FROM subject order by name ASC")))
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja subjekata iz baze";
}

void SubjectModel::loadJson(QJsonArray array)
{
    // True means the call was repeated on the model's own thread, so this one must stop or the
    // array would be merged twice.
    if (handedToOwnThread([this, array] { loadJson(array); }))
        return;
    qCDebug(lcCatalogue) << objectName() << "json update" << array.size();
    QMap<int, Record *> map = recordsFromJson(array);
    updateMap(map);
}

int SubjectModel::columnCount(const QModelIndex &) const
{
    // Has to agree with the cases in data() and the captions in headerData().
    return 5;
}

QVariant SubjectModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const Subject *subject = at(index.row());
    if (!subject)
        return QVariant();
    switch (index.column()) {
    case 0:
        return subject->id();
    case 1:
        return subject->name();
    case 2:
        return subject->type();
    case 3:
        return subject->code();
    case 4:
        return subject->version();
    default:
        return QVariant();
    }
}

QVariant SubjectModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ColumnCaptions::leftAlignedHeader(this, section, orientation, role,
                                             { "id", "naziv", "vrsta", "sifra", "verzija" });
}

bool SubjectModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the name can be edited; an edit of another column is refused before the record is
    // touched.
    if (!index.isValid() || role != Qt::EditRole || index.column() != 1)
        return false;
    Subject *subject = at(index.row());
    if (!subject)
        return false;
    subject->setName(value.toString());
    return subject->dbSave();
}
