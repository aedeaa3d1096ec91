#pragma once

#include "database/synctabletemplate.h"
#include "documents/paymentterminal.h"

#include <QJsonArray>

// The process-wide list of payment terminals, in id order, deleted ones included, merged with the server's
// snapshots.
class PaymentTerminalModel : public SyncTableTemplate<PaymentTerminal>
{
    Q_OBJECT

public:
    explicit PaymentTerminalModel(QObject *parent = nullptr);
    ~PaymentTerminalModel() override;

    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static PaymentTerminalModel *instance();
    static PaymentTerminalModel *one;

    // Reloads every row of table payment_terminal; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Merges the server's terminals and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void update(QJsonArray array);
};
