/*
 * Holds the payment terminals in memory for views and merges terminals sent as JSON. instance()
 * creates the shared model under a lock, moves it to the application's thread and loads it;
 * update() runs on that thread and passes the parsed records, keyed by id, to the inherited
 * updateMap.
 */
#include "paymentterminalmodel.h"

#include "pos/poslog.h"

#include <QCoreApplication>
#include <QIcon>
#include <QJsonObject>
#include <QMutex>
#include <QThread>

PaymentTerminalModel *PaymentTerminalModel::one = nullptr;

PaymentTerminalModel::PaymentTerminalModel(QObject *parent)
    : SyncTableTemplate<PaymentTerminal>(parent)
{
    setObjectName(QStringLiteral("PaymentTerminalModel"));
}

PaymentTerminalModel::~PaymentTerminalModel()
{
    if (one == this)
        one = nullptr;
}

PaymentTerminalModel *PaymentTerminalModel::instance()
{
    // Recursive, because load() runs with the lock held: a nested instance() call on the same
    // thread then gets the model, already stored in one, where a plain mutex would deadlock.
    static QRecursiveMutex creation;
    QMutexLocker lock(&creation);
    if (!one) {
        one = new PaymentTerminalModel();
        // Merges from worker threads are handed to this thread: it must be one that keeps running.
        if (QCoreApplication::instance() && one->thread() != QCoreApplication::instance()->thread())
            one->moveToThread(QCoreApplication::instance()->thread());
        one->load();
    }
    return one;
}

void PaymentTerminalModel::load()
{
    qCDebug(lcPos) << objectName() << "Učitavanje platnih terminala...";
    if (!loadRows(QStringLiteral("SELECT * FROM payment_terminal")))
        qCCritical(lcPos) << objectName() << "Greska ucitavanja platnih terminala iz baze";
}

void PaymentTerminalModel::update(QJsonArray array)
{
    // The thread check must come first: a blocking queued call to one's own thread deadlocks. From
    // elsewhere the caller waits for the merge, so the model's thread has to be running its event
    // loop.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, array]() { update(array); }, Qt::BlockingQueuedConnection);
        return;
    }
    qCDebug(lcPos) << objectName() << "json update" << array.size();
    QMap<int, Record *> map;
    for (const QJsonValue &element : qAsConst(array)) {
        auto *terminal = new PaymentTerminal();
        terminal->loadJsonObject(element.toObject());
        // When an id comes twice, the later element wins and the earlier record is freed; for a
        // new id value() gives null, which delete ignores.
        delete map.value(terminal->id());
        map.insert(terminal->id(), terminal);
    }
    updateMap(map);
}

int PaymentTerminalModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant PaymentTerminalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const PaymentTerminal *terminal = at(index.row());
    if (!terminal)
        return QVariant();
    if (role == Qt::DecorationRole)
        return QIcon(QStringLiteral(":/RES/Payment.png"));
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return terminal->id();
    case 1:
        return terminal->value(QStringLiteral("name"));
    case 2:
        return terminal->value(QStringLiteral("subject_id"));
    case 3:
        return terminal->value(QStringLiteral("deleted"));
    case 4:
        // toInt shows a missing version as 0.
        return terminal->value(QStringLiteral("version")).toInt();
    default:
        return QVariant();
    }
}
