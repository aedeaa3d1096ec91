#pragma once

#include "database/subjectgraph.h"
#include "database/synctabletemplate.h"

#include <QJsonArray>
#include <QString>

// The links between subjects of one layer ("route", "location") or of all layers.
class SubjectGraphModel : public SyncTableTemplate<SubjectGraph>
{
    Q_OBJECT

public:
    explicit SubjectGraphModel(QObject *parent = nullptr);
    ~SubjectGraphModel() override;

    // Created on first use and loaded with every layer; a client that stored its replica in `one` first gets
    // that one back. The service owner deletes it.
    static SubjectGraphModel *instance();
    static SubjectGraphModel *one;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    // Replaces the rows by the layer's rows of the database; "%" alone means every layer. A failed query
    // changes nothing.
    void loadTable(const QString &layer);
    // Replaces the rows by those of the array; a later object of an id takes the place of an earlier one.
    void loadJson(QJsonArray array);
};
