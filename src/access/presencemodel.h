#pragma once

#include "documents/opendocumentmodel.h"

#include <QString>
#include <QStringList>

// The open presence documents of the site: who is where, since when, with which vehicle; the locations the
// local operator may edit are starred.
class PresenceModel : public OpenDocumentModel
{
    Q_OBJECT
    Q_PROPERTY(QString editLocations READ editLocations WRITE setEditLocations NOTIFY editLocationsChanged)

public:
    explicit PresenceModel(QObject *parent = nullptr);
    ~PresenceModel() override;

    // Rows read from the database or from JSON are presence documents.
    Document *createDocument() const override;

    QString editLocations() const;

public slots:
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Location codes separated by ','.
    void setEditLocations(const QString &codes);
    // The open documents, once the database has the presence columns of table document.
    void load();

signals:
    void editLocationsChanged(const QString &codes);

private:
    QStringList m_editLocations;
};
