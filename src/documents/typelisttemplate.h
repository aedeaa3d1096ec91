#pragma once

#include "core/singleton.h"
#include "database/synctabletemplate.h"
#include "documents/documentslog.h"

#include <QIcon>
#include <QJsonArray>
#include <QModelIndex>
#include <QVariant>

// A process-wide list of the kinds one table names (delivery, document or payment types), in id order: made and
// loaded once on the application's thread, merged with the server's snapshot, and shown as the row's id and the
// columns and icon that Model gives it (static `shown` and `iconOf`; Model also holds the pointer `one`).
template<typename T, typename Model> class TypeListTemplate : public SyncTableTemplate<T>
{
public:
    // Created and loaded on first use, on the application's thread; the service owner deletes it.
    static Model *instance()
    {
        return appThreadSingleton(Model::one, [](Model *model) { model->load(); });
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid())
            return QVariant();
        const T *row = this->at(index.row());
        if (!row)
            return QVariant();
        if (role == Qt::DecorationRole)
            return Model::iconOf(*row);
        if (role != Qt::DisplayRole)
            return QVariant();
        return index.column() == 0 ? QVariant(row->id()) : Model::shown(*row, index.column());
    }

protected:
    TypeListTemplate(const QString &name, QObject *parent)
        : SyncTableTemplate<T>(parent)
    {
        this->setObjectName(name);
    }
    ~TypeListTemplate() override
    {
        // Compared as the base only: the list's own part is gone by now.
        const SyncTableModel *held = Model::one;
        if (held == this)
            Model::one = nullptr;
    }

    // Reads the rows the statement selects, with the list's own log texts; a failed query changes nothing.
    void loadList(const QString &statement, const char *loading, const char *failed)
    {
        qCDebug(lcDocuments) << this->objectName() << loading;
        if (!this->loadRows(statement))
            qCCritical(lcDocuments) << this->objectName() << failed;
    }

    // Merges the server's rows and queues their writes. Called from another thread it runs on the list's own
    // thread and returns when done, so that thread must not be waiting for the caller.
    void mergeSnapshot(const QJsonArray &array)
    {
        if (this->handedToOwnThread([this, array] { mergeSnapshot(array); }))
            return;
        qCDebug(lcDocuments) << this->objectName() << "json update" << array.size();
        this->updateMap(SyncTableTemplate<T>::recordsFromJson(array));
    }
};
