#pragma once

#include <QAbstractListModel>

// The five fiscal payment kinds with their names and icons, one row per kind; process-wide.
class PaymentsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Created on first use and kept until the service owner deletes it.
    static PaymentsModel *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Any row outside the kinds, an invalid index's included, is the unknown kind.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    explicit PaymentsModel(QObject *parent = nullptr);

    static PaymentsModel *one;
};
