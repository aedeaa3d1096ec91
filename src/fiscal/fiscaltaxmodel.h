#pragma once

#include <QAbstractTableModel>
#include <QList>

// The tax rates a fiscal printer reports, one row per tax group: number, letter and rate.
class FiscalTaxModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FiscalTaxModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QList<double> taxList() const { return m_taxes; }
    // Replaces the rates from any thread: in the model's own thread, at once when called there, else by a queued
    // call, so that a view never reads the list while it changes. The drivers hand their rates over here.
    void replace(const QList<double> &taxes);

public slots:
    void setTaxList(QList<double> taxes);
    void resetModel();

private:
    QList<double> m_taxes;
};
