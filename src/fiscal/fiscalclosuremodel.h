#pragma once

#include "database/synctabletemplate.h"
#include "fiscal/fiscalclosure.h"

// The process-wide list of fiscal days, newest first: row 0 is the open day once load() has succeeded.
// X reports set its running total, a Z report closes it and opens the next day at once.
class FiscalClosureModel : public SyncTableTemplate<FiscalClosure>
{
    Q_OBJECT

public:
    explicit FiscalClosureModel(QObject *parent = nullptr);
    ~FiscalClosureModel() override;

    // Created, loaded and published as "/fp-closure-model" on first use; the service owner deletes it.
    static FiscalClosureModel *instance();
    static FiscalClosureModel *one;

    // Reads the 500 newest days and makes sure an open day heads them; a failed query changes nothing.
    void load();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // A completed Z report: the open day is closed with its total and number, and the next day opens.
    void closeCurrent(double total, int number);
    // An X report's running total, kept pending on the open day until it is saved.
    void updateCurrent(double amount);
    // The open day's id; 0 while it is not in the database, so documents store no closure.
    int currentId();

private:
    // Inserts an open day that never reached the database; true once it is there.
    bool saveOpenDay(FiscalClosure *day);
};
