/*
 * Keeps the payment terminals of the whole process in one table model. The shared instance loads
 * its rows from the database when it is created; later snapshots arrive through update, which
 * turns the JSON into records and merges them on the model's own thread.
 */
#include "paymentterminalmodel.h"

#include "core/singleton.h"
#include "documents/documentslog.h"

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
    // The constructor is public, so other instances may exist; destroying one of those must not
    // clear the shared pointer.
    if (one == this)
        one = nullptr;
}

PaymentTerminalModel *PaymentTerminalModel::instance()
{
    return appThreadSingleton(one, [](PaymentTerminalModel *model) { model->load(); });
}

void PaymentTerminalModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje platnih terminala...";
    if (!loadRows(QStringLiteral("SELECT * FROM payment_terminal")))
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja platnih terminala iz baze";
}

void PaymentTerminalModel::update(QJsonArray array)
{
    // From another thread the call is repeated on the model's thread, where this test is false and
    // the merge below runs. The array is captured by value, so the repeated call has its own copy.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcDocuments) << objectName() << "json update" << array.size();
    QMap<int, Record *> map = recordsFromJson(array);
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
    // The icon does not depend on the column, so a table view shows it in all five.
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
        // Converted to a number, so a NULL version shows as 0, while the name, partner and
        // deletion mark are passed on as stored.
        return terminal->value(QStringLiteral("version")).toInt();
    default:
        return QVariant();
    }
}
