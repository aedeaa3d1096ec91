#pragma once

#include "database/subject.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>

// The process-wide table of partners, persons, companies, stores and areas.
class SubjectModel : public SyncTableTemplate<Subject>
{
    Q_OBJECT

public:
    explicit SubjectModel(QObject *parent = nullptr);
    ~SubjectModel() override;

    // Created and loaded on first use, on the application's thread; a model another component installed in
    // one first is returned as it is. The service owner deletes it.
    static SubjectModel *instance();
    static SubjectModel *one;

    // Reloads every row of table subject; the rows stay in id order. A failed query changes nothing.
    void loadTable();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Renames a subject (column 1, edit role) and saves it at once; the result is the save's.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    // Merges the server's subjects and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void loadJson(QJsonArray array);
};
