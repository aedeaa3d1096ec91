#pragma once

#include "database/synctabletemplate.h"
#include "documents/document.h"

#include <QJsonArray>
#include <QMap>
#include <QString>

// A list of whole documents, filled from the database or from JSON; models can be shared under a name.
class DocumentModel : public SyncTableTemplate<Document>
{
    Q_OBJECT

public:
    explicit DocumentModel(QObject *parent = nullptr);
    ~DocumentModel() override;

    // Models shared by name; the map does not own them, and a destroyed model leaves it.
    static QMap<QString, DocumentModel *> modelMap;
    static void registerModel(const QString &name, DocumentModel *model);
    static DocumentModel *registeredModel(const QString &name);
    static void unregisterModel(const QString &name);

    // An empty document of the kind the model holds: every document it reads from the database or JSON is made
    // here, so a model of a document subclass holds that subclass.
    virtual Document *createDocument() const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public slots:
    // Replaces the documents by those of the array; a later object of an id takes the place of an earlier one.
    void loadJson(QJsonArray array);
};
