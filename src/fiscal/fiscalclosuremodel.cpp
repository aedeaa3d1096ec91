/*
 * Keeps the fiscal days for the views and sees to it that receipts have a day to belong to. load()
 * reads the table and adds an open day when the newest one is closed or there is none. After that
 * updateCurrent() changes the total in memory, closeCurrent() saves the day and adds its
 * successor, and currentId() hands out the id of row 0, retrying an insert that failed. rows holds
 * the display order and idMap finds a day by its id.
 */
#include "fiscalclosuremodel.h"

#include "core/clock.h"
#include "core/singleton.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "documents/fiscalclosuresource.h"
#include "fiscal/printerlog.h"
#include "registry/objectmodel.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSqlRecord>

FiscalClosureModel *FiscalClosureModel::one = nullptr;

FiscalClosureModel::FiscalClosureModel(QObject *parent)
    : SyncTableTemplate<FiscalClosure>(parent)
{
    setObjectName(QStringLiteral("FiscalClosureModel"));
    modelReadOnly = true;
}

FiscalClosureModel::~FiscalClosureModel()
{
    // Another instance may be the published one; deleting this one must not clear its pointer.
    if (one == this)
        one = nullptr;
}

FiscalClosureModel *FiscalClosureModel::instance()
{
    return appThreadSingleton(one, [](FiscalClosureModel *model) {
        model->load();
        // Loading comes first, so that nobody finds the model by name before its days have been
        // read.
        ObjectModel::instance()->registerObject(QStringLiteral("/fp-closure-model"), model);
        // Documents stamp their fiscal receipts with the current closure.
        FiscalClosureSource::instance()->setSource([] { return FiscalClosureModel::instance()->currentId(); });
    });
}

void FiscalClosureModel::load()
{
    qCDebug(lcPrinter) << objectName() << "Učitavanje fiskalnih izvjestaja...";
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT * FROM fiscal_closure ORDER BY id desc LIMIT 500"))) {
        qCCritical(lcPrinter) << objectName() << "Greska ucitavanja fiskalnih izvjestaja iz baze";
        return;
    }
    QMap<int, Record *> map;
    int highest = 0;
    while (query.next()) {
        auto *day = new FiscalClosure();
        day->loadRecord(query.record());
        // Should an id repeat, the later row wins and the earlier object is freed; deleting a null
        // pointer does nothing.
        delete map.value(day->id());
        map.insert(day->id(), day);
        highest = qMax(highest, day->id());
    }

    FiscalClosure *opened = nullptr;
    const char *failure = nullptr;
    if (map.isEmpty()) {
        opened = new FiscalClosure();
        opened->insert(QStringLiteral("closure"), 0);
        opened->insert(QStringLiteral("total"), 0);
        // A null of type DateTime: closed_at without a value is what marks the day as open.
        opened->insert(QStringLiteral("closed_at"), QVariant(QVariant::DateTime));
        opened->insert(QStringLiteral("started_at"), Clock::now());
        failure = "tekuci fiskalni izvjestaj nije sacuvan 1";
    } else {
        const auto *newest = static_cast<FiscalClosure *>(map.value(highest));
        if (newest->closedAt().isValid()) {
            opened = new FiscalClosure();
            opened->insert(QStringLiteral("closed_at"), QVariant(QVariant::DateTime));
            // The new day starts at the moment the last one ended, so that no time falls between
            // two days.
            opened->insert(QStringLiteral("started_at"), newest->value(QStringLiteral("closed_at")));
            opened->insert(QStringLiteral("closure"), 0);
            opened->insert(QStringLiteral("total"), 0);
            failure = "tekuci fiskalni izvjestaj nije sacuvan 2";
        }
    }
    // A day that could not be inserted keeps id 0 instead of a made-up one: a document that stored a made-up
    // id would break the foreign key; currentId() inserts the day later.
    if (opened && !opened->dbSave())
        qCCritical(lcPrinter) << objectName() << failure;

    // An unsaved day has no id to sort by and is put on top by hand. A saved one goes into the map
    // and takes its place by id.
    QList<Record *> ordered;
    if (opened && opened->id() == 0)
        ordered.append(opened);
    else if (opened)
        map.insert(opened->id(), opened);
    // QMap sorts by ascending id, so walking it backwards puts the newest day first.
    for (auto it = map.cend(); it != map.cbegin();) {
        --it;
        ordered.append(it.value());
    }

    qCDebug(lcPrinter) << objectName() << "Model Reset, oldSize/newsize" << rows.size() << ordered.size();
    beginResetModel();
    const QList<Record *> previous = rows;
    idMap = map;
    rows = ordered;
    maxId = highest;
    for (Record *day : qAsConst(rows))
        day->registerObserver(this);
    endResetModel();
    // The old days are released after the reset has ended, since views may ask for rows until
    // then.
    for (Record *day : previous)
        releaseShared(day, this);
}

bool FiscalClosureModel::saveOpenDay(FiscalClosure *day)
{
    if (day->dbState() != Record::NotInDatabase)
        return true;
    if (!day->dbSave())
        return false;
    // The day has its id only now that it is saved, so this is the first time it can be found by
    // it.
    idMap.insert(day->id(), day);
    emit dataChanged(index(0, 0), index(0, 5));
    return true;
}

void FiscalClosureModel::closeCurrent(double total, int number)
{
    FiscalClosure *day = rows.isEmpty() ? nullptr : static_cast<FiscalClosure *>(rows.first());
    if (!day)
        return;
    const QDateTime closedAt = Clock::now();
    day->insert(QStringLiteral("total"), total);
    day->insert(QStringLiteral("closure"), number);
    day->insert(QStringLiteral("closed_at"), closedAt);
    // Signalled before the save, so views show the closed values even if the database refuses
    // them.
    emit dataChanged(index(0, 0), index(0, 5));
    const int before = day->id();
    // On failure the day stays in row 0 and no next day opens, so a later call works on the same
    // row.
    if (!day->dbSave()) {
        qCCritical(lcPrinter) << objectName() << "Greska cuvanja fiskalnog izvjestaja";
        return;
    }
    // Saving a day that was never inserted changes its id, for example from 0 to 41. The old key
    // has to go, or one object would stand under two ids.
    if (before != day->id() && idMap.value(before) == day)
        idMap.remove(before);
    idMap.insert(day->id(), day);

    auto *next = new FiscalClosure();
    next->insert(QStringLiteral("started_at"), day->value(QStringLiteral("closed_at")));
    if (!next->dbSave())
        qCCritical(lcPrinter) << objectName() << "Greska cuvanja fiskalnog izvjestaja 3";
    // Added even when the save failed: currentId() tries the insert again while the day is not in
    // the database.
    add(next, true);
}

void FiscalClosureModel::updateCurrent(double amount)
{
    if (rows.isEmpty())
        return;
    rows.first()->insert(QStringLiteral("total"), amount);
    emit dataChanged(index(0, 0), index(0, 5));
}

int FiscalClosureModel::currentId()
{
    if (rows.isEmpty())
        return 0;
    auto *day = static_cast<FiscalClosure *>(rows.first());
    // Only an open day is inserted here; a closed one that failed to save waits for the next Z report.
    if (day->dbState() == Record::NotInDatabase && !day->closedAt().isValid())
        saveOpenDay(day);
    return day->id();
}

int FiscalClosureModel::columnCount(const QModelIndex &parent) const
{
    // A flat table has no children, hence 0 for a valid parent. The dataChanged() calls name
    // columns 0 to 5, so a new column has to widen them too.
    return parent.isValid() ? 0 : 6;
}

QVariant FiscalClosureModel::data(const QModelIndex &index, int role) const
{
    const FiscalClosure *day = at(index.row());
    if (!day || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    switch (index.column()) {
    case 0:
        return day->id();
    case 1:
        return day->name();
    case 2:
        return day->closure();
    case 3:
        return day->amount();
    case 4:
        return day->startedAt();
    case 5:
        return day->closedAt();
    default:
        return QVariant();
    }
}

QVariant FiscalClosureModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // The order of the titles has to follow the columns in data().
    switch (section) {
    case 0:
        return tr("id");
    case 1:
        return tr("opis");
    case 2:
        return tr("broj");
    case 3:
        return tr("iznos");
    case 4:
        return tr("od");
    case 5:
        return tr("do");
    default:
        return QVariant();
    }
}
