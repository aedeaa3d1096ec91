#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class FiscalPrinter;

// The status rows of a fiscal printer as a table: value (also as a check mark) and name.
class FiscalPrinterStateModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FiscalPrinterStateModel(FiscalPrinter *printer);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    void notifyStatusChanged();

private:
    QPointer<FiscalPrinter> m_printer;
    int m_rows = 0;
};
